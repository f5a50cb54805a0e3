#pragma once
// The engine's thread and everything it owns: the back end it drives, the
// live result it records into, the runs and the status. Work that changes
// the simulation is posted to the thread (post()), so that handlers always
// hear of changes on it; the status changes in one place (setStatus()).
//
// Threads: post(), requestBreak(), stop(), the status and the handlers are
// for any thread; the methods marked "engine thread" are called from posted
// work only.

#include "engine/Tolvan_Backend.h"

#include <Osk_Common/ThreadSafety.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/SimulationTypes.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Tolvan {

class IReader;
class WdbWriter;

namespace Engine {

class Output;

// Where a run stops and how fast it may go: its target in simulated time,
// its bound in wall time and its pace.
class RunPlan {
public:
    // A run from `now` for `length`, ending at `end` at the latest.
    void begin(int64_t now, int64_t length, int64_t end, double timeout);
    int64_t target() const { return m_target; }
    // The run took longer than its bound in wall time.
    bool timedOut() const;
    // How far a run paced at `pace` (femtoseconds per second; 0: full speed)
    // may go now: the target, or less.
    int64_t limit(int64_t pace) const;

private:
    int64_t m_target = 0;
    int64_t m_startSim = 0;
    double m_timeout = 0;  // seconds of wall time; 0: no bound
    std::chrono::steady_clock::time_point m_startWall;
};

class EngineThread {
public:
    explicit EngineThread(Output& output);
    ~EngineThread();  // stops the thread
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Takes the back end and the live result (the back end's hierarchy
    // declared in it) and starts the thread.
    void start(std::unique_ptr<Backend> backend, std::unique_ptr<WdbWriter> live, int precision,
               double timeout);
    // A run in progress stops, waiting posts throw Orvo::InterruptException,
    // the result file is written and the thread joined (unless called on it).
    // Safe from any thread, more than once.
    void stop();
    // True once start() or stop() was called: the engine cannot start (again).
    bool isStarted() const;
    // True once quit() ended the simulation, or stop() the engine.
    bool hasEnded() const;

    // The one way to have work done on the engine's thread: runs `work`
    // there (at once when called on it) and, with `wait`, waits for it and
    // rethrows what it threw. Throws CommandErrorException before start(),
    // Orvo::InterruptException once stopped.
    void post(const std::function<void()>& work, bool wait = true);
    // The one way to change the status.
    void setStatus(int state, const std::string& status, const std::string& detail);
    EngineStatus getStatus() const;

    void registerEventHandler(IEventHandler* handler);
    void unregisterEventHandler(IEventHandler* handler);

    // Engine thread: begins a run for `length` and returns its number.
    uint64_t beginRun(int64_t length);
    // Waits until that run has ended; Orvo::InterruptException when the
    // engine stopped first.
    void waitForRun(uint64_t run);
    // Any thread: the run in progress stops at its next step.
    void requestBreak();
    // Engine thread: back to time 0.
    void restart();
    // Engine thread: ends the run in progress and the simulation, and writes
    // the result.
    void quit();

    bool onThread() const { return std::this_thread::get_id() == m_threadId.load(); }
    Backend& backend() { return *m_backend; }  // engine thread
    int64_t now() const { return m_sim; }      // engine thread
    int64_t getTime() const { return m_time.load(); }
    void setPace(int64_t femtosecondsPerSecond) { m_pace.store(femtosecondsPerSecond); }
    int64_t getPace() const { return m_pace.load(); }
    int getPrecision() const;
    IReader* getLiveReader() const { return m_liveReader.load(); }
    size_t getLiveMemoryBytes() const;

private:
    struct Task {
        std::function<void()> work;
        bool taken = false;
        bool done = false;
        std::exception_ptr error;
    };

    void threadMain();
    // One step of a run; true when a paced run must wait for the wall clock.
    bool step(bool breakRequested);
    void pause();
    // Advances the live result to `limit` (or less, as the back end goes).
    void record(int64_t limit);
    void dump();
    void endRun(int type, const std::string& detail);
    // The status text of a run that ended with the event `type`.
    const char* statusName(int type) const;
    void send(int type, const std::string& text = std::string());
    void setStatusLocked(int state, const std::string& status, const std::string& detail)
        OSK_REQUIRES(m_mutex);
    void finishResult();

    Output& m_output;

    // This mutex protects the tasks, the run flags, the status texts and the
    // handlers; m_changed announces any change of them.
    mutable Osk_Common::Mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Task>> m_tasks OSK_GUARDED_BY(m_mutex);
    std::vector<IEventHandler*> m_handlers OSK_GUARDED_BY(m_mutex);
    bool m_started OSK_GUARDED_BY(m_mutex) = false;
    bool m_stopRequested OSK_GUARDED_BY(m_mutex) = false;
    bool m_stopped OSK_GUARDED_BY(m_mutex) = false;  // the thread no longer takes tasks
    bool m_running OSK_GUARDED_BY(m_mutex) = false;
    bool m_breakRequested OSK_GUARDED_BY(m_mutex) = false;
    bool m_ended OSK_GUARDED_BY(m_mutex) = false;         // quit: no more runs
    uint64_t m_runStarted OSK_GUARDED_BY(m_mutex) = 0;    // number of runs begun
    uint64_t m_runCompleted OSK_GUARDED_BY(m_mutex) = 0;  // number of runs ended
    int m_state OSK_GUARDED_BY(m_mutex) = Event::Paused;
    std::string m_statusText OSK_GUARDED_BY(m_mutex) = "Not started";
    std::string m_detailText OSK_GUARDED_BY(m_mutex);
    int m_precision OSK_GUARDED_BY(m_mutex) = 3;
    std::thread m_thread OSK_GUARDED_BY(m_mutex);
    Backend* m_interruptible OSK_GUARDED_BY(m_mutex) = nullptr;  // m_backend once started
    std::atomic<std::thread::id> m_threadId{};

    std::atomic<int64_t> m_time{0};  // simulated time reached
    std::atomic<int64_t> m_pace{0};
    std::atomic<IReader*> m_liveReader{nullptr};

    // The engine thread's own; set by start() before the thread exists.
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<WdbWriter> m_writer;  // the live result
    double m_timeout = 0;
    RunPlan m_run;
    int64_t m_sim = 0;              // simulated time (goes back to 0 on restart)
    int64_t m_frontier = 0;         // time up to which the live result holds data
    bool m_finishedDesign = false;  // a run reached the end of the design
    bool m_resultWritten = false;
};

}  // namespace Engine
}  // namespace Tolvan
