#pragma once
// Analyses and elaborates a VHDL design with GHDL, for a live run of it.

#include <Tolvan/Export.h>

#include <string>
#include <vector>

namespace Tolvan {

struct GhdlOptions {
    std::string standard;  // --std: "87", "93", "93c", "02" or "08"; empty: GHDL's default
    std::string workdir;   // --workdir: the work library's folder; empty: the current one
};

// Whether `standard` is one GHDL knows.
TOLVAN_API bool isGhdlStandard(const std::string& standard);

// GHDL's options for `options` ("--std=08", "--workdir=DIR"), for every command.
TOLVAN_API std::vector<std::string> ghdlArguments(const GhdlOptions& options);

// Analyses `sources` into the work library, in the order given, with one
// "ghdl -a" (without a shell; the arguments as given). True when it
// succeeded; `messages` gets what GHDL printed, or why it could not be run.
TOLVAN_API bool analyseVhdl(const GhdlOptions& options, const std::vector<std::string>& sources,
                            std::string& messages);

// The top unit of the work library as GHDL finds it ("ghdl --find-top");
// empty when there is none or more than one, with GHDL's messages.
TOLVAN_API std::string findVhdlTop(const GhdlOptions& options, std::string& messages);

// Elaborates `unit` ("ghdl -e"): the design is complete and can run.
TOLVAN_API bool elaborateVhdl(const GhdlOptions& options, const std::string& unit,
                              std::string& messages);

}  // namespace Tolvan
