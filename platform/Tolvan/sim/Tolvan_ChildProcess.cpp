/*
 * Runs an external program through posix_spawnp. Its stdin reads /dev/null, its stdout and stderr
 * go to pipes, and any extra pipes or socket pairs sit at descriptors 3 and up. start() builds
 * every pipe, keeps our ends in m_out, m_err and m_channels, and closes the child's ends once the
 * spawn has copied them. tryReap() checks for exit without blocking. endWithin() polls every 2 ms
 * until a deadline, then kills the whole process group and waits for it. runTool() uses all of
 * these: it starts a tool with no extra channels, drains both streams, then reaps it and reports.
 */
#include "sim/Tolvan_ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Tolvan {
namespace Sim {

namespace {

// Pipe ends start at this number or above, so that placing them at 3, 4, ...
// in the child never overwrites another of them.
constexpr int kFirstHighFd = 16;
// The size asked for pipes that bring data from the child.
constexpr int kDataPipeBytes = 1 << 20;

struct Pipe {
    int read = -1;
    int write = -1;
};

int highFd(int fd) {
    // The duplicate is the lowest free descriptor at or above kFirstHighFd, with close-on-exec
    // set. The original is closed whether or not this worked, so errno is saved before close() can
    // change it.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstHighFd);
    const int saved = errno;
    ::close(fd);
    if (high < 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(saved));
    return high;
}

// A pipe, or with `socket` a stream socket pair: writing to a socket whose
// reader has gone fails with EPIPE under MSG_NOSIGNAL instead of a SIGPIPE.
Pipe makePipe(bool socket = false) {
    int fds[2];
    const int rc = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds)
                          : ::pipe2(fds, O_CLOEXEC);
    if (rc != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    Pipe p;
    p.read = fds[0];
    p.write = fds[1];
    // If moving the read end fails, highFd has already closed it, so only the write end is left to
    // close.
    try {
        p.read = highFd(p.read);
    } catch (...) {
        ::close(p.write);
        throw;
    }
    // Here p.read already holds its high number and must be closed; the old write end was closed
    // by highFd.
    try {
        p.write = highFd(p.write);
    } catch (...) {
        ::close(p.read);
        throw;
    }
    return p;
}

// Resetting to -1 makes a second call on the same descriptor do nothing.
void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Owns what posix_spawn needs, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::string statusText(int status) {
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = ::strsignal(sig);
        return "was killed by signal " + std::to_string(sig) +
               (name ? " (" + std::string(name) + ")" : std::string());
    }
    return "ended";
}

}  // namespace

// A bound of zero means one non-blocking reap attempt, then SIGKILL to the group and a blocking
// wait.
ChildProcess::~ChildProcess() {
    if (m_pid > 0)
        endWithin(std::chrono::milliseconds(0));
    closeAll();
}

void ChildProcess::closeAll() {
    closeIfOpen(m_out);
    closeIfOpen(m_err);
    for (Channel& c : m_channels)
        closeIfOpen(c.parentFd);
    m_channels.clear();
}

void ChildProcess::closeFd(int& fd) {
    closeIfOpen(fd);
}

void ChildProcess::start(const std::vector<std::string>& argv, int fromChild, int toChild,
                         const std::vector<std::string>& env) {
    if (m_pid > 0)
        throw std::logic_error("the child process is already running");
    if (argv.empty())
        throw std::invalid_argument("no program to run");
    // Descriptors left from an earlier run are dropped here, so one ChildProcess can be started
    // again after its child was reaped.
    closeAll();
    m_exitText.clear();
    m_cleanExit = false;

    // Every pipe end of the child is closed here once it has been handed over.
    std::vector<int> childEnds;
    auto closeChildEnds = [&childEnds] {
        for (int& fd : childEnds)
            closeIfOpen(fd);
    };
    SpawnSetup setup;
    try {
        const Pipe out = makePipe();
        m_out = out.read;
        childEnds.push_back(out.write);
        const Pipe err = makePipe();
        m_err = err.read;
        childEnds.push_back(err.write);
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, out.write, 1);
        posix_spawn_file_actions_adddup2(&setup.actions, err.write, 2);
        int next = 3;
        // Example: fromChild 2 and toChild 1 give pipes at child descriptors 3 and 4, which the
        // child writes, and a socket at 5, which the child reads.
        for (int i = 0; i < fromChild + toChild; ++i) {
            const bool childWrites = i < fromChild;
            const Pipe p = makePipe(!childWrites);
            if (childWrites)
                ::fcntl(p.read, F_SETPIPE_SZ, kDataPipeBytes);  // fewer, larger reads
            Channel c;
            c.parentFd = childWrites ? p.read : p.write;
            c.childFd = next++;
            m_channels.push_back(c);
            childEnds.push_back(childWrites ? p.write : p.read);
            posix_spawn_file_actions_adddup2(&setup.actions, childEnds.back(), c.childFd);
        }
    } catch (...) {
        closeChildEnds();
        closeAll();
        throw;
    }
    // A process group of 0 makes the child lead a new group whose id is its pid, which is what
    // kill(-m_pid) in endWithin relies on.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    // Signals our program ignores or catches start with their default action.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGUSR1, SIGCHLD, SIGHUP})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                    POSIX_SPAWN_SETSIGDEF);

    // Our entries whose name appears in env are dropped, then env is appended. With FOO=1 here and
    // "FOO=2" in env, the child sees only FOO=2. Because the match includes the '=', "FOOBAR=x"
    // does not replace FOO.
    std::vector<std::string> envStrings;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : env)
            replaced = replaced || extra.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> envp, args;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawnp takes non-const char pointers, so the arguments are copied. envStrings and
    // argStrings must outlive the call, since envp and args point into them.
    std::vector<std::string> argStrings(argv);
    for (std::string& a : argStrings)
        args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp reports failure through its return value, not errno, so rc is what goes to
    // strerror.
    const int rc =
        ::posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), envp.data());
    // The child's ends are closed on success as well. Only then does a read on our end see end of
    // file once the child closes its copies.
    closeChildEnds();
    if (rc != 0) {
        closeAll();
        throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(rc));
    }
    m_pid = pid;
}

void ChildProcess::signal(int sig) const {
    if (m_pid > 0)
        ::kill(m_pid, sig);
}

bool ChildProcess::tryReap() {
    if (m_pid <= 0)
        return true;
    int status = 0;
    // A result of -1 (no such child to wait for) falls to the else branch, and the child is
    // treated as ended.
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return false;
    if (r == m_pid) {
        m_exitText = statusText(status);
        m_cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        m_exitText = "ended";  // reaped elsewhere
    }
    m_pid = -1;
    return true;
}

void ChildProcess::endWithin(std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!tryReap()) {
        if (std::chrono::steady_clock::now() >= end) {
            // The whole group: whatever the simulator started goes with it.
            ::kill(-m_pid, SIGKILL);
            ::kill(m_pid, SIGKILL);
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_exitText = statusText(status);
            m_cleanExit = false;
            m_pid = -1;
            return;
        }
        // The 2 ms sleep stops the loop from spinning while the child is still alive.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool runTool(const std::vector<std::string>& argv, std::string& messages,
             std::chrono::milliseconds bound) {
    messages.clear();
    ChildProcess child;
    try {
        child.start(argv, 0, 0, {});
    } catch (const std::exception& e) {
        messages = e.what();
        return false;
    }
    // Both streams are read as they come, so that the tool never blocks on a full pipe.
    const auto end = std::chrono::steady_clock::now() + bound;
    bool late = false;
    for (;;) {
        pollfd fds[2] = {{child.out(), POLLIN, 0}, {child.err(), POLLIN, 0}};
        if (fds[0].fd < 0 && fds[1].fd < 0)
            break;
        if (std::chrono::steady_clock::now() >= end) {
            late = true;
            break;
        }
        // The 100 ms timeout means the deadline is checked at least that often, even when the tool
        // prints nothing.
        if (::poll(fds, 2, 100) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // revents can also be POLLHUP or POLLERR. The read then returns 0 or fails, and that
            // stream is closed, which is what ends the loop.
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
    // When the streams closed in time, the child gets a fresh full bound to exit. With a bound of
    // 60 s and streams closing at 10 s, the wait can last until 70 s.
    child.endWithin(late ? std::chrono::milliseconds(0) : bound);
    if (late)
        messages +=
            argv[0] + " did not end within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
            " s and was stopped\n";
    else if (!child.exitedCleanly() && messages.empty())
        messages = argv[0] + " " + child.exitText();
    return !late && child.exitedCleanly();
}

}  // namespace Sim
}  // namespace Tolvan
