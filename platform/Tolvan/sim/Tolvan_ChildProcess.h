#pragma once
// A simulator run as a child process: started without a shell, with its
// output on pipes and channels of its own, and killed and reaped when it is
// no longer wanted, so that no zombie and no orphan is left.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace Tolvan {
namespace Sim {

class ChildProcess {
public:
    struct Channel {
        int parentFd = -1;  // our end
        int childFd = -1;   // the number it has in the child
    };

    ChildProcess() = default;
    ~ChildProcess();  // kills and reaps a child still running; closes every pipe
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up in PATH) in the current folder, in a process
    // group of its own (a Ctrl-C on the terminal is the viewer's, not the
    // simulator's), with its input on /dev/null and its output on pipes.
    // `toChild` and `fromChild` count the extra pipes the child writes to or
    // reads from; their child ends get the numbers 3, 4, ... in that order,
    // fromChild first. Those the child reads from are stream sockets: write to
    // them with send(MSG_NOSIGNAL), so that a child gone is an error, not a
    // SIGPIPE. `env` entries ("NAME=value") are added to ours.
    // Throws std::runtime_error naming what failed; a program that cannot be
    // run is reported as "cannot run <program>: <reason>".
    void start(const std::vector<std::string>& argv, int fromChild, int toChild,
               const std::vector<std::string>& env);

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0; }
    // Our ends of the child's standard output and error, and of the extra
    // channels; -1 once closed with closeFd().
    int& out() { return m_out; }
    int& err() { return m_err; }
    std::vector<Channel>& channels() { return m_channels; }
    void closeFd(int& fd);

    // Sends a signal to the child while it runs.
    void signal(int sig) const;
    // Reaps the child if it has ended; true then, with its status text.
    bool tryReap();
    // Waits up to `bound` for the child to end by itself, then kills it; reaps it.
    void endWithin(std::chrono::milliseconds bound);
    // "exited with status 3", "was killed by signal 11 (Segmentation fault)".
    const std::string& exitText() const { return m_exitText; }
    bool exitedCleanly() const { return m_cleanExit; }

private:
    void closeAll();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::vector<Channel> m_channels;
    std::string m_exitText;
    bool m_cleanExit = false;
};

// Runs a tool (a compiler) to its end, within `bound` (then it is killed):
// true when it exited cleanly; `messages` gets what it printed on both
// streams, as it printed them, or why it could not be run or did not end.
bool runTool(const std::vector<std::string>& argv, std::string& messages,
             std::chrono::milliseconds bound);

}  // namespace Sim
}  // namespace Tolvan
