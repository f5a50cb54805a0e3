/*
 * Builds GHDL command lines that analyse VHDL sources, find the design's top unit and elaborate a
 * unit, and runs each through Sim::runTool with a five-minute bound. ghdlArguments turns the
 * standard and work folder into flags, and command puts them right after the GHDL action word, so
 * every step uses the same library settings. GHDL's analysis fills the work library that
 * --find-top and -e read, so analysis comes first.
 */
#include <Tolvan/GhdlCompile.h>

#include "sim/Tolvan_ChildProcess.h"

#include <chrono>

namespace Tolvan {

namespace {

// Analysing a large design takes a while; this bound only keeps a hung GHDL from hanging the run.
constexpr auto kBound = std::chrono::minutes(5);

// A file or unit named like an option is still a file or unit.
std::string operand(const std::string& word) {
    // For example "-top.vhd" becomes "./-top.vhd"; an empty word stays empty.
    return !word.empty() && word[0] == '-' ? "./" + word : word;
}

// Gives {"ghdl", what, flags...}; the caller appends the operands after these.
std::vector<std::string> command(const char* what, const GhdlOptions& options) {
    std::vector<std::string> argv = {"ghdl", what};
    for (std::string& a : ghdlArguments(options))
        argv.push_back(std::move(a));
    return argv;
}

}  // namespace

// The match is exact, so "2008" or "93C" is refused.
bool isGhdlStandard(const std::string& standard) {
    return standard == "87" || standard == "93" || standard == "93c" || standard == "00" ||
           standard == "02" || standard == "08";
}

std::vector<std::string> ghdlArguments(const GhdlOptions& options) {
    std::vector<std::string> args;
    // An empty standard or work folder adds no flag, so GHDL's own default applies.
    if (!options.standard.empty())
        args.push_back("--std=" + options.standard);
    if (!options.workdir.empty())
        args.push_back("--workdir=" + options.workdir);
    return args;
}

bool analyseVhdl(const GhdlOptions& options, const std::vector<std::string>& sources,
                 std::string& messages) {
    std::vector<std::string> argv = command("-a", options);
    for (const std::string& source : sources)
        argv.push_back(operand(source));
    return Sim::runTool(argv, messages, kBound);
}

// Returns the one word GHDL prints, or empty with GHDL's output in messages when the run fails or
// prints anything else.
std::string findVhdlTop(const GhdlOptions& options, std::string& messages) {
    std::string found;
    if (!Sim::runTool(command("--find-top", options), found, kBound)) {
        messages = found;
        return std::string();
    }
    // Trailing line ends are stripped, e.g. "tb_top\r\n" gives "tb_top".
    while (!found.empty() && (found.back() == '\n' || found.back() == '\r'))
        found.pop_back();
    // A space or inner newline means GHDL printed something other than one unit name.
    if (found.empty() || found.find_first_of(" \n") != std::string::npos) {
        messages = found;
        return std::string();
    }
    return found;
}

bool elaborateVhdl(const GhdlOptions& options, const std::string& unit, std::string& messages) {
    std::vector<std::string> argv = command("-e", options);
    argv.push_back(operand(unit));
    return Sim::runTool(argv, messages, kBound);
}

}  // namespace Tolvan
