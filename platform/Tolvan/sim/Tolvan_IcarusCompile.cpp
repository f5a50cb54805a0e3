/*
 * Builds an iverilog command that compiles the sources into `output` and runs it through
 * Sim::runTool with a 60 second bound. The options become -g, -s, -I and -D flags placed before
 * the sources. A source starting with '-' is given with a leading "./".
 */
#include <Tolvan/IcarusCompile.h>

#include "sim/Tolvan_ChildProcess.h"

namespace Tolvan {

bool compileVerilog(const IcarusCompileOptions& options, const std::string& output,
                    std::string& messages) {
    std::vector<std::string> argv = {"iverilog", "-o", output};
    if (!options.generation.empty())
        argv.push_back("-g" + options.generation);
    if (!options.top.empty()) {
        argv.push_back("-s");
        argv.push_back(options.top);
    }
    for (const std::string& dir : options.includeDirs)
        argv.push_back("-I" + dir);
    for (const std::string& define : options.defines)
        argv.push_back("-D" + define);
    // A source named like an option is still a source.
    for (const std::string& source : options.sources)
        argv.push_back(!source.empty() && source[0] == '-' ? "./" + source : source);

    return Sim::runTool(argv, messages, std::chrono::seconds(60));
}

}  // namespace Tolvan
