// oskwave: the command-line waveform viewer on the model library.

#include "OskwaveCommands.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv) {
    const Oskwave::Streams streams{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0,
                                   isatty(STDERR_FILENO) != 0};
    return Oskwave::run(argc, argv, streams);
}
