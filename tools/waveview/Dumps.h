#pragma once
// Simulation dumps into result files, the same in both programs: VCD, FST
// (vcd2fst, Verilator's --trace-fst) and GHW (GHDL's --wave=).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace Waveview {

enum class DumpFormat { Vcd, Fst, Ghw };

// The format of a dump by its content, whatever its name: a GHW starts with
// its magic text (or is gzip-compressed, as GHDL may write it), an FST with
// its header block or, compressed whole, with a wrapper around a gzip stream.
// Else by its name (".ghw", ".ghw.gz", ".fst"); VCD by default.
DumpFormat dumpFormatOf(const std::string& path);
// True when the content alone says FST or GHW.
bool isFstOrGhwByContent(const std::string& path);

// Why a dump could not be imported: the importer's message, which names the
// file and the line or byte of the fault, or "cannot import F: why".
struct DumpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using DumpProgress = std::function<void(uint64_t done, uint64_t total)>;

// Imports a dump of any of the three formats into a result file (written
// whole or not at all). DumpError on failure; what the progress callback
// throws goes through.
void importDump(const std::string& dump, const std::string& wdb, const DumpProgress& progress);

}  // namespace Waveview
