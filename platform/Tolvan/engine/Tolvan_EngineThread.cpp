/*
 * Runs the simulation on one worker thread that alternates between queued tasks and steps of the
 * current run. post() queues a Task and can block until the thread has carried it out, rethrowing
 * its exception. A run starts in beginRun, advances in step(), which records the back end's
 * transitions into the live WdbWriter inside batches, and ends in endRun, which tells the handlers
 * and wakes waitForRun. RunPlan turns a run's length, pace and timeout into each step's limit.
 * Shared state sits under m_mutex and is signalled through m_changed; stop() ends the loop, and
 * the result file is then written once.
 */
#include "engine/Tolvan_EngineThread.h"

#include "engine/Tolvan_Backend.h"
#include "engine/Tolvan_EngineTime.h"
#include "engine/Tolvan_VcdDump.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/WdbWriter.h>

#include <algorithm>
#include <limits>

namespace Tolvan {
namespace Engine {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// How long a paced run sleeps between steps at most.
constexpr auto kPaceTick = std::chrono::milliseconds(2);

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// ---------------------------------------------------------------------------
// The plan of a run.

void RunPlan::begin(int64_t now, int64_t length, int64_t end, double timeout) {
    // The first test keeps now + length from overflowing, so a length of kMax - now or more runs
    // to the end. Otherwise the target is capped at the end: now 100, length 50 and end 120 give
    // 120, and an end of kNoEnd gives 150.
    m_target = length >= kMax - now ? end : std::min(now + length, end);
    m_startSim = now;
    m_timeout = timeout;
    m_startWall = std::chrono::steady_clock::now();
}

bool RunPlan::timedOut() const {
    return m_timeout > 0 && secondsSince(m_startWall) > m_timeout;
}

int64_t RunPlan::limit(int64_t pace) const {
    if (pace <= 0)
        return m_target;
    // A paced run reaches only as far as wall time allows. At 1000000 fs/s, 0.5 s after a start at
    // 0, the limit is 500000, never past the target. Doubles keep pace times seconds from
    // overflowing.
    const double reached =
        static_cast<double>(m_startSim) + static_cast<double>(pace) * secondsSince(m_startWall);
    return reached < static_cast<double>(m_target) ? static_cast<int64_t>(reached) : m_target;
}

// ---------------------------------------------------------------------------
// Start and stop.

EngineThread::EngineThread(Output& output)
    : m_output(output) {
}

EngineThread::~EngineThread() {
    stop();
}

void EngineThread::start(std::unique_ptr<Backend> backend, std::unique_ptr<WdbWriter> live,
                         int precision, double timeout) {
    m_backend = std::move(backend);
    m_writer = std::move(live);
    m_timeout = timeout;
    m_liveReader.store(m_writer->getReader());
    // The lock is held until return, so the new thread cannot take a task before m_threadId is
    // stored and onThread() answers correctly.
    Osk_Common::LockGuard lock(m_mutex);
    m_started = true;
    m_interruptible = m_backend.get();
    m_precision = precision;
    setStatusLocked(Event::Paused, "Paused", "ready at time 0");
    m_thread = std::thread([this] { threadMain(); });
    m_threadId.store(m_thread.get_id());
}

void EngineThread::stop() {
    std::thread thread;
    Backend* backend = nullptr;
    {
        Osk_Common::LockGuard lock(m_mutex);
        m_stopRequested = true;
        m_changed.notify_all();
        // The thread is moved out only by a caller that can join it. A handler on the engine's
        // thread cannot join itself, and a second stop() finds nothing left to join.
        if (m_thread.joinable() && !onThread())
            thread = std::move(m_thread);
        backend = m_interruptible;
    }
    // Called outside the lock: interrupt() lets an advance() waiting on a simulator return, so the
    // thread sees the request before the join.
    if (backend)
        backend->interrupt();
    if (thread.joinable())
        thread.join();
}

bool EngineThread::isStarted() const {
    Osk_Common::LockGuard lock(m_mutex);
    // Stays true after a stop, so a stopped engine is not started again.
    return m_started || m_stopRequested;
}

bool EngineThread::hasEnded() const {
    Osk_Common::LockGuard lock(m_mutex);
    return m_ended || m_stopRequested;
}

int EngineThread::getPrecision() const {
    Osk_Common::LockGuard lock(m_mutex);
    return m_precision;
}

size_t EngineThread::getLiveMemoryBytes() const {
    Osk_Common::LockGuard lock(m_mutex);
    return m_started && m_writer ? m_writer->memoryBytes() : 0;
}

// ---------------------------------------------------------------------------
// Posting work, the status, the handlers.

void EngineThread::post(const std::function<void()>& work, bool wait) {
    // Running the work inline matters here: on the engine's thread, queueing and waiting would
    // wait on the thread itself. The work's exceptions then propagate directly.
    if (onThread()) {
        work();  // a handler calling back: already on the engine's thread
        return;
    }
    auto task = std::make_shared<Task>();
    task->work = work;
    Osk_Common::UniqueLock lock(m_mutex);
    // Checked under the lock that guards the queue, so no task is queued after the thread has
    // cleared it.
    if (m_stopRequested)
        throw Orvo::InterruptException("the engine has been shut down");
    if (!m_started)
        throw CommandErrorException("the engine has not started");
    m_tasks.push_back(task);
    m_changed.notify_all();
    if (!wait)
        return;
    // A task that the thread has taken is always completed: `work` refers to
    // our caller's data, so we may not leave before it is done.
    lock.wait(m_changed,
              [&]() OSK_REQUIRES(m_mutex) { return task->done || (m_stopped && !task->taken); });
    // The task is not done only when the thread stopped before taking it. Taken tasks run to
    // completion, since the loop checks for a stop only between tasks.
    if (!task->done)
        throw Orvo::InterruptException("the engine has been shut down");
    if (task->error)
        std::rethrow_exception(task->error);
}

void EngineThread::setStatus(int state, const std::string& status, const std::string& detail) {
    Osk_Common::LockGuard lock(m_mutex);
    setStatusLocked(state, status, detail);
}

void EngineThread::setStatusLocked(int state, const std::string& status,
                                   const std::string& detail) {
    m_state = state;
    m_statusText = status;
    m_detailText = detail;
}

EngineStatus EngineThread::getStatus() const {
    Osk_Common::LockGuard lock(m_mutex);
    EngineStatus status;
    status.time = m_time.load();
    status.state = m_state;
    status.statusText = m_statusText;
    status.detailText = m_detailText;
    return status;
}

void EngineThread::registerEventHandler(IEventHandler* handler) {
    if (!handler)
        return;
    Osk_Common::LockGuard lock(m_mutex);
    for (IEventHandler* h : m_handlers)
        if (h == handler)
            return;
    m_handlers.push_back(handler);
}

void EngineThread::unregisterEventHandler(IEventHandler* handler) {
    Osk_Common::LockGuard lock(m_mutex);
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        if (*it == handler) {
            m_handlers.erase(it);
            return;
        }
    }
}

void EngineThread::send(int type, const std::string& text) {
    std::vector<IEventHandler*> handlers;
    {
        Osk_Common::LockGuard lock(m_mutex);
        // Copied under the lock and called without it, so a handler may register, unregister or
        // post (inline) without deadlock.
        handlers = m_handlers;
    }
    const Event event(type, m_time.load(), text);
    for (IEventHandler* handler : handlers)
        handler->handleEvent(event);
}

// ---------------------------------------------------------------------------
// The thread.

void EngineThread::threadMain() {
    // Set when step() had nothing to do until the wall clock catches up; the next wait is then
    // bounded by kPaceTick.
    bool pacing = false;  // the last step waits for the wall clock
    for (;;) {
        std::shared_ptr<Task> task;
        bool breakRequested = false;
        {
            Osk_Common::UniqueLock lock(m_mutex);
            if (pacing) {
                lock.waitFor(m_changed, kPaceTick, [this]() OSK_REQUIRES(m_mutex) {
                    return m_stopRequested || !m_tasks.empty() || m_breakRequested;
                });
            } else {
                // An idle engine sleeps until a task arrives or a run starts. With a run in
                // progress it falls straight through to the next step.
                lock.wait(m_changed, [this]() OSK_REQUIRES(m_mutex) {
                    return m_stopRequested || !m_tasks.empty() || m_running;
                });
            }
            if (m_stopRequested)
                break;
            // Queued tasks come before the next step, so commands are served between the steps of
            // a long run.
            if (!m_tasks.empty()) {
                task = m_tasks.front();
                m_tasks.pop_front();
                task->taken = true;
            } else if (!m_running) {
                pacing = false;
                continue;
            }
            breakRequested = m_breakRequested;
        }
        if (task) {
            try {
                task->work();
            } catch (...) {
                task->error = std::current_exception();
            }
            Osk_Common::LockGuard lock(m_mutex);
            task->done = true;
            m_changed.notify_all();
            // Let go of it under the lock: the caller that waits for it may
            // be the other holder of its exception.
            task.reset();
            // A task may have started or ended a run, so the next pass re-evaluates instead of
            // sleeping for the pace.
            pacing = false;
            continue;
        }
        pacing = step(breakRequested);
    }
    {
        // Waiting callers leave with an interruption; tasks not taken are dropped.
        Osk_Common::LockGuard lock(m_mutex);
        m_stopped = true;
        m_tasks.clear();
        m_running = false;
        // waitForRun callers that check after this point find their run completed.
        m_runCompleted = m_runStarted;
        setStatusLocked(m_state, "Stopped", "the engine has been shut down");
        m_changed.notify_all();
    }
    // Written last, on this thread and outside the lock, unless quit() already wrote it.
    finishResult();
}

bool EngineThread::step(bool breakRequested) {
    if (breakRequested) {
        pause();
        endRun(Event::Paused, "stopped by a break");
        return false;
    }
    if (m_run.timedOut()) {
        pause();
        // The run did not end in time: it is broken off and reported as such.
        send(Event::Timeout, "the run took longer than its bound");
        endRun(Event::Paused, "stopped: the run took longer than its bound");
        return false;
    }
    const int64_t pace = m_pace.load();
    const int64_t limit = m_run.limit(pace);
    // A paced run whose wall-clock limit has not passed the simulated time has nothing to do yet.
    // Returning true makes the thread sleep up to kPaceTick.
    if (pace > 0 && limit <= m_sim)
        return true;
    m_backend->awaitData();
    record(limit);
    dump();
    m_time.store(m_sim);
    // The end of the design is tested first, so a design ending exactly at the target reports
    // Finished, not Paused. When none of the three applies, the run goes on at the next pass.
    if (m_backend->atEnd()) {
        m_finishedDesign = true;
        const std::string failure = m_backend->failure();
        endRun(Event::Finished,
               failure.empty() ? "the design has nothing more to simulate" : failure);
    } else if (m_sim >= m_run.target()) {
        endRun(Event::Paused, "the run reached its time");
    } else if (std::string detail; m_backend->stoppedByDesign(detail)) {
        endRun(Event::Paused, detail);
    }
    return false;
}

// A simulator that runs on its own is brought to a stop before the run ends.
void EngineThread::pause() {
    {
        WdbWriter::Batch batch(*m_writer);
        m_sim = m_backend->pause(m_sim, *m_writer);
        // m_frontier is the latest time ever reached, so the writer's latest time only moves
        // forward.
        if (m_sim > m_frontier) {
            m_frontier = m_sim;
            m_writer->setLatestTime(m_frontier);
        }
    }
    m_time.store(m_sim);
}

void EngineThread::record(int64_t limit) {
    WdbWriter::Batch batch(*m_writer);
    m_sim = m_backend->advance(limit, *m_writer);
    if (m_sim > m_frontier) {
        m_frontier = m_sim;
        m_writer->setLatestTime(m_frontier);
    }
}

void EngineThread::dump() {
    VcdDump* vcd = m_backend->vcdDump();
    if (!vcd)
        return;
    try {
        vcd->advance(m_sim);
    } catch (const std::exception& e) {
        m_output.printError("ERROR: the dump file could not be written: " + std::string(e.what()));
    }
}

// "Failed" instead of "Finished" once the simulator died: what the run
// recorded is kept, and the user is told that it ended early.
const char* EngineThread::statusName(int type) const {
    if (type != Event::Finished)
        return "Paused";
    return m_backend && !m_backend->failure().empty() ? "Failed" : "Finished";
}

void EngineThread::endRun(int type, const std::string& detail) {
    uint64_t run;
    {
        Osk_Common::LockGuard lock(m_mutex);
        // With no run in progress, restart() and quit() send no end event.
        if (!m_running)
            return;
        m_running = false;
        m_breakRequested = false;
        setStatusLocked(type, statusName(type), detail);
        run = m_runStarted;
    }
    // Handlers hear of the end before the run call returns.
    send(type, formatTime(m_sim));
    Osk_Common::LockGuard lock(m_mutex);
    m_runCompleted = std::max(m_runCompleted, run);
    m_changed.notify_all();
}

void EngineThread::finishResult() {
    // Runs once: both quit() and the shut-down call it. Before start() there is no writer.
    if (m_resultWritten || !m_writer)
        return;
    m_resultWritten = true;
    if (VcdDump* vcd = m_backend->vcdDump())
        vcd->close();
    {
        WdbWriter::Batch batch(*m_writer);
        m_backend->end(*m_writer);
    }
    try {
        m_writer->finish();
    } catch (const std::exception& e) {
        m_output.printError(
            "ERROR: the result of the run could not be written: " + std::string(e.what()) + "\n");
    }
}

// ---------------------------------------------------------------------------
// Runs.

uint64_t EngineThread::beginRun(int64_t length) {
    if (hasEnded())
        throw CommandErrorException("the simulation has ended");
    if (m_finishedDesign)
        throw CommandErrorException(
            "the design has nothing more to simulate; use restart to run it again");
    {
        Osk_Common::LockGuard lock(m_mutex);
        if (m_running)
            throw CommandErrorException("a run is already in progress");
    }
    // A simulator stops only at its own ticks: a run to a time between two
    // stops at the next one, and the user is told so.
    const int64_t tick = m_backend->tick();
    // A simulator stops only at multiples of its tick. With tick 1000 at time 0, a run of 1500
    // rounds up to 2000. The bound on length keeps m_sim + length from overflowing and leaves
    // continue runs alone.
    if (tick > 1 && length < Backend::kNoEnd - m_sim && (m_sim + length) % tick != 0) {
        const int64_t target = m_sim + length;
        const int64_t rounded = (target / tick + 1) * tick;
        m_output.printError("WARNING: " + formatTime(target) +
                            " is not a multiple of the design's precision of " + formatTime(tick) +
                            ": the run stops at " + formatTime(rounded) + "\n");
        length = rounded - m_sim;
    }
    m_run.begin(m_sim, length, m_backend->endTime(), m_timeout);
    uint64_t run;
    {
        Osk_Common::LockGuard lock(m_mutex);
        m_running = true;
        m_breakRequested = false;
        setStatusLocked(Event::Running, "Running",
                        m_run.target() == Backend::kNoEnd
                            ? std::string("running until the design ends")
                            : "running to " + formatTime(m_run.target()));
        // Numbers the run so that waitForRun waits for this one.
        run = ++m_runStarted;
    }
    send(Event::Running, formatTime(m_run.target() == Backend::kNoEnd ? m_sim : m_run.target()));
    return run;
}

void EngineThread::waitForRun(uint64_t run) {
    Osk_Common::UniqueLock lock(m_mutex);
    lock.wait(m_changed, [&]() OSK_REQUIRES(m_mutex) {
        return m_runCompleted >= run || m_stopped || m_stopRequested;
    });
    if (m_runCompleted < run)
        throw Orvo::InterruptException("the run was interrupted by the shut-down of the engine");
}

void EngineThread::requestBreak() {
    Osk_Common::LockGuard lock(m_mutex);
    // Set only while running, so a break given between runs does not stop the next one.
    if (m_running) {
        m_breakRequested = true;
        m_changed.notify_all();
    }
}

void EngineThread::restart() {
    if (hasEnded())
        throw CommandErrorException("the simulation has ended");
    endRun(Event::Paused, "stopped for a restart");
    // A fresh start: the data of the old run leave the live result (its
    // readers stay, and show nothing until the new run records again).
    m_backend->restart(*m_writer);
    m_sim = 0;
    m_frontier = 0;
    m_finishedDesign = false;
    m_time.store(0);
    if (VcdDump* vcd = m_backend->vcdDump())
        vcd->close();
    // Handlers hear Restarted and then Paused, with the status moving to each in turn.
    setStatus(Event::Restarted, "Paused", "restarted at time 0");
    send(Event::Restarted, formatTime(0));
    setStatus(Event::Paused, "Paused", "restarted at time 0");
    send(Event::Paused, formatTime(0));
}

void EngineThread::quit() {
    {
        Osk_Common::LockGuard lock(m_mutex);
        if (m_ended)
            return;
    }
    // Ends a run in progress and writes the result before marking the simulation ended, after
    // which beginRun refuses further runs.
    endRun(Event::Paused, "stopped by quit");
    finishResult();
    {
        Osk_Common::LockGuard lock(m_mutex);
        m_ended = true;
        const std::string failure = m_backend->failure();
        setStatusLocked(Event::Finished, statusName(Event::Finished),
                        failure.empty() ? "the simulation has ended"
                                        : "the simulation has ended: " + failure);
    }
    send(Event::Finished, formatTime(m_sim));
}

}  // namespace Engine
}  // namespace Tolvan
