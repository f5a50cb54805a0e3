#pragma once
// Converts a GHDL waveform (".ghw", written by `ghdl -r design --wave=run.ghw`)
// into a result file, with the VHDL types of its signals.

#include <Tolvan/Export.h>
#include <Tolvan/ImportError.h>
#include <Tolvan/ImportHooks.h>

#include <cstdint>
#include <string>

namespace Tolvan {

// A GHW that cannot be converted: the message names the file, the byte where
// the fault lies and the fault, "run.ghw: byte 120: unknown type kind 99".
class TOLVAN_API GhwImportError : public ImportError {
public:
    GhwImportError(const std::string& message, uint64_t offset)
        : ImportError(message, offset, Unit::Byte) {}
    uint64_t getOffset() const { return getPosition(); }  // of the fault in the file
};

using GhwImportResult = ImportCounts;

using GhwProgress = ImportProgress;

// Reads the GHW as a stream (memory stays bounded whatever its length) and
// writes the result file under a temporary name beside wdbPath, renamed when
// complete; on any failure nothing is left at wdbPath and an existing file
// there is untouched. Enumerations keep their literals (std_ulogic and bit
// become logic), arrays of them become vectors, other arrays and records stay
// compound. Throws GhwImportError for malformed input and std::runtime_error
// when a file cannot be read or written.
TOLVAN_API GhwImportResult importGhw(const std::string& ghwPath, const std::string& wdbPath,
                                     const GhwProgress& progress = GhwProgress(),
                                     const ImportHooks& hooks = ImportHooks());

}  // namespace Tolvan
