#pragma once
// Converts a value change dump (VCD, IEEE 1364, four-state) into a result file.

#include <Tolvan/Export.h>
#include <Tolvan/ImportError.h>
#include <Tolvan/ImportHooks.h>

#include <cstdint>
#include <string>

namespace Tolvan {

// A VCD that cannot be converted: the message names the line and the fault,
// "file.vcd:12: unknown identifier code '%q'".
class TOLVAN_API VcdImportError : public ImportError {
public:
    VcdImportError(const std::string& message, uint64_t line)
        : ImportError(message, line, Unit::Line) {}
    uint64_t getLine() const { return getPosition(); }  // 0 when no line is concerned
};

using VcdImportResult = ImportCounts;

using VcdProgress = ImportProgress;

// Reads the VCD as a stream (memory stays bounded whatever its size) and writes
// the result file under a temporary name beside wdbPath, renamed when
// complete; on any failure nothing is left at wdbPath and an existing file
// there is untouched. Throws VcdImportError for malformed input and
// std::runtime_error when a file cannot be read or written. The value changes
// are parsed on `threads` threads (0: one per core); the result file is the
// same whatever their number, and whatever the hooks do.
TOLVAN_API VcdImportResult importVcd(const std::string& vcdPath, const std::string& wdbPath,
                                     const VcdProgress& progress = VcdProgress(),
                                     unsigned threads = 0,
                                     const ImportHooks& hooks = ImportHooks());

}  // namespace Tolvan
