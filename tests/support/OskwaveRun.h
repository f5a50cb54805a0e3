#pragma once
// oskwave run in the test's own process, as from a shell: its arguments, and
// what it wrote and answered.

#include "OskwaveCommands.h"

#include <sstream>
#include <string>
#include <vector>

namespace OskTest {

struct OskwaveResult {
    int code;
    std::string out;
    std::string err;
};

// `terminal`: the error stream is a terminal, so progress bars are drawn on it.
inline OskwaveResult oskwave(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), "oskwave");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    const Oskwave::Streams streams{in, out, err, false, terminal};
    const int code = Oskwave::run(static_cast<int>(argv.size()), argv.data(), streams);
    return {code, out.str(), err.str()};
}

}  // namespace OskTest
