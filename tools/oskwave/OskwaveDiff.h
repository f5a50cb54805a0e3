#pragma once
// oskwave diff: compares two runs (result files or dumps of any format) and
// prints where each signal first differs, in order of time.

#include "OskwaveStreams.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace Oskwave {

struct DiffArgs {
    std::string a, b, from, to;
    std::vector<std::string> maps, signals;
    std::string radix = "hex";
    bool xMatchesAnything = false;
};

// Adds the command to the command line, filling `args` when it is given.
CLI::App* addDiffCommand(CLI::App& app, DiffArgs& args);

// The exit code, as diff and cmp give it: 0 when the runs agree, 1 when they
// differ, 2 on trouble (one line on the error stream).
int diff(const DiffArgs& args, const Streams& s);

}  // namespace Oskwave
