#pragma once
// Runs a function on a new thread; join waits a bounded time.

#include <Tolvan/Export.h>

#include <functional>
#include <memory>

namespace Tolvan {

class TOLVAN_API TimedThread {
public:
    explicit TimedThread(std::function<void()> function);
    // Waits for the function only when it has finished; a thread still running
    // is left to end by itself.
    ~TimedThread();
    TimedThread(const TimedThread&) = delete;
    TimedThread& operator=(const TimedThread&) = delete;

    // Waits at most `seconds` for the function to return; true when it has.
    bool join(double seconds);
    bool isFinished() const;

private:
    struct State;
    std::shared_ptr<State> m_state;  // shared with the thread
};

}  // namespace Tolvan
