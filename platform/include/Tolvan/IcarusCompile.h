#pragma once
// Compiles a Verilog design with Icarus Verilog's iverilog, for a live run of
// the result by vvp.

#include <Tolvan/Export.h>

#include <string>
#include <vector>

namespace Tolvan {

struct IcarusCompileOptions {
    std::vector<std::string> sources;      // the design's files
    std::vector<std::string> includeDirs;  // -I
    std::vector<std::string> defines;      // -D, "MACRO" or "MACRO=value"
    std::string generation;                // -g, "2012"; empty: iverilog's default
    std::string top;                       // -s; empty: iverilog finds the top modules
};

// Runs iverilog (without a shell; the arguments as given) to write the
// compiled design to `output`. True when it succeeded; `messages` gets what
// iverilog printed, as it printed it, or why it could not be run.
TOLVAN_API bool compileVerilog(const IcarusCompileOptions& options, const std::string& output,
                               std::string& messages);

}  // namespace Tolvan
