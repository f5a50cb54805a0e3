#pragma once
// Converts a fast signal trace (".fst", as written by vcd2fst and Verilator's
// --trace-fst) into a result file.

#include <Tolvan/Export.h>
#include <Tolvan/ImportError.h>
#include <Tolvan/ImportHooks.h>

#include <cstdint>
#include <string>

namespace Tolvan {

// An FST that cannot be converted: the message names the file, the byte where
// the fault lies and the fault, "dump.fst: byte 329: geometry larger than the file".
class TOLVAN_API FstImportError : public ImportError {
public:
    FstImportError(const std::string& message, uint64_t offset)
        : ImportError(message, offset, Unit::Byte) {}
    uint64_t getOffset() const { return getPosition(); }  // of the fault in the file
};

struct FstImportResult : ImportCounts {
    uint64_t blocks = 0;  // value change blocks read
};

using FstProgress = ImportProgress;

// Reads the FST one value change block at a time (memory stays bounded by the
// largest block whatever the size of the file) and writes the result file
// under a temporary name beside wdbPath, renamed when complete; on any failure
// nothing is left at wdbPath and an existing file there is untouched. Throws
// FstImportError for malformed input and std::runtime_error when a file cannot
// be read or written.
TOLVAN_API FstImportResult importFst(const std::string& fstPath, const std::string& wdbPath,
                                     const FstProgress& progress = FstProgress(),
                                     const ImportHooks& hooks = ImportHooks());

}  // namespace Tolvan
