#pragma once
// oskwave's commands: render, import, list, value, edges, save, live and diff, parsed with
// CLI11. The program's main only hands over its arguments and streams.

#include "OskwaveStreams.h"

#include <string>

namespace Oskwave {

// Runs one command line; the exit code: 0 on success, 1 on any failure (one
// line on the error stream), 2 for a command line that does not parse. diff
// says 1 for runs that differ and 2 for any trouble.
int run(int argc, const char* const* argv, const Streams& streams);

}  // namespace Oskwave
