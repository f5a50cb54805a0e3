#include <Tolvan/IcarusCompile.h>

#include "sim/Tolvan_ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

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

    messages.clear();
    Engine::ChildProcess child;
    try {
        child.start(argv, 0, 0, {});
    } catch (const std::exception& e) {
        messages = e.what();
        return false;
    }
    // Both streams are read as they come, so that iverilog never blocks on a full pipe.
    for (;;) {
        pollfd fds[2] = {{child.out(), POLLIN, 0}, {child.err(), POLLIN, 0}};
        if (fds[0].fd < 0 && fds[1].fd < 0)
            break;
        if (::poll(fds, 2, 1000) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            char buffer[4096];
            int& fd = i == 0 ? child.out() : child.err();
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                messages.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                child.closeFd(fd);
        }
    }
    child.endWithin(std::chrono::seconds(60));
    if (!child.exitedCleanly() && messages.empty())
        messages = "iverilog " + child.exitText();
    return child.exitedCleanly();
}

}  // namespace Tolvan
