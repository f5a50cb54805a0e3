#pragma once
// Runs work in a child process whose files may grow to at most `bytes`: a
// write beyond that kills it with SIGXFSZ, as a full disk or kill -9 halfway
// through a save would stop it. False when the child cannot be made or waited
// for; `status` is its wait status.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>

inline bool runWithFileSizeLimit(uint64_t bytes, const std::function<void()>& work, int& status) {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
        work();
        ::_exit(0);
    }
    return ::waitpid(child, &status, 0) == child;
}
