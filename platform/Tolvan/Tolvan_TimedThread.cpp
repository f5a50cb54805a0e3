/*
 * Runs a function on a thread of its own and lets the owner wait for it with a time bound. The
 * object and the thread share a State, so the thread can still report after the object is gone.
 * The thread sets `finished` when the function returns or throws, and prints any exception to
 * stderr instead of letting it escape. join(seconds) joins only once that flag is set, and the
 * destructor detaches a thread that is still running.
 */
#include <Tolvan/TimedThread.h>

#include <Osk_Common/ThreadSafety.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <thread>

namespace Tolvan {

struct TimedThread::State {
    Osk_Common::Mutex mutex;  // protects finished
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

TimedThread::TimedThread(std::function<void()> function)
    : m_state(std::make_shared<State>()) {
    std::shared_ptr<State> state = m_state;
    // The thread keeps the state alive, so a thread that outlives this object
    // still has somewhere to report.
    m_state->thread = std::thread([state, fn = std::move(function)]() {
        try {
            if (fn)
                fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "thread ended by an exception: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "thread ended by an unknown exception\n");
        }
        // Set and notified under the mutex, so a join() between its check and its wait cannot miss
        // the wakeup.
        Osk_Common::LockGuard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
}

TimedThread::~TimedThread() {
    if (!m_state->thread.joinable())
        return;
    // A thread cannot join itself, so a destructor that runs on the thread detaches it instead.
    if (isFinished() && m_state->thread.get_id() != std::this_thread::get_id())
        m_state->thread.join();
    else
        m_state->thread.detach();
}

bool TimedThread::join(double seconds) {
    {
        Osk_Common::UniqueLock lock(m_state->mutex);
        const auto bound = std::chrono::duration<double>(seconds < 0 ? 0 : seconds);
        if (!lock.waitFor(m_state->done, bound, [this] { return m_state->finished; }))
            return false;
    }
    if (m_state->thread.joinable() && m_state->thread.get_id() != std::this_thread::get_id())
        m_state->thread.join();
    return true;
}

bool TimedThread::isFinished() const {
    Osk_Common::LockGuard lock(m_state->mutex);
    return m_state->finished;
}

}  // namespace Tolvan
