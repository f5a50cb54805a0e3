#pragma once
// The one way into a result file from a simulator's dump, whatever its format:
// VCD, FST (vcd2fst, Verilator's --trace-fst) or GHW (GHDL's --wave=). The
// format is told by the content; where the result goes and whether an earlier
// import can serve again are decided here too, so every viewer does the same.

#include <Tolvan/Export.h>
#include <Tolvan/ImportError.h>
#include <Tolvan/ImportHooks.h>

#include <cstdint>
#include <string>

namespace Tolvan {

enum class DumpFormat { Vcd, Fst, Ghw };

// "VCD", "FST" or "GHW".
TOLVAN_API const char* dumpFormatName(DumpFormat format);

// The format the first bytes of the file say: a GHW starts with its magic text,
// an FST with its header block or, compressed whole, with a wrapper around a
// gzip stream. False when they say neither (a VCD is plain text and says
// nothing), or when the file cannot be read or is not a regular file (a pipe
// that a simulator writes is told by its name).
TOLVAN_API bool dumpFormatByContent(const std::string& path, DumpFormat& format);

// The format by the content, else by the name (".ghw", ".ghw.gz", ".fst", in
// any case); VCD by default.
TOLVAN_API DumpFormat dumpFormatOf(const std::string& path);

// Whether the file is a dump to import rather than a result file to open: a
// ".vcd", ".fst", ".ghw" or ".ghw.gz" name (in any case), or an FST or GHW
// content under any name but ".wdb".
TOLVAN_API bool isDump(const std::string& path);

struct ImportResult : ImportCounts {
    DumpFormat format = DumpFormat::Vcd;
};

// Imports a dump of any of the three formats into a result file, written whole
// or not at all. Throws ImportError for malformed input (the message names the
// file and the line or byte of the fault) and for a file that cannot be read
// or written ("cannot import run.vcd: why", position 0).
// The hooks let the caller read the data while they are written (the same
// result whatever they do), or stop early with `stopAfter`.
TOLVAN_API ImportResult importDump(const std::string& dump, const std::string& wdb,
                                   const ImportProgress& progress = ImportProgress(),
                                   const ImportHooks& hooks = ImportHooks());

// The name of a dump's result: "run.wdb" for "run.vcd", "run.fst.wdb" for
// "run.fst" and "run.ghw.wdb" for "run.ghw", so that the dumps of one run in
// two formats do not take each other's results.
TOLVAN_API std::string importedResultName(const std::string& dump);

// Where a dump's result goes: beside the dump when its folder can be written,
// else in `cacheDir` (made when missing) under a name that also holds a hash of
// the dump's absolute path, so that dumps of one name in two folders keep
// apart. Empty when neither can be written.
TOLVAN_API std::string importedResultPath(const std::string& dump, const std::string& cacheDir);

// Whether the result of an earlier import of the dump can serve again: it
// exists and was written after the dump last changed.
TOLVAN_API bool isImportCurrent(const std::string& dump, const std::string& wdb);

}  // namespace Tolvan
