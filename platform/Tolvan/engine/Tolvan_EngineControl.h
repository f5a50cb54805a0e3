#pragma once
// The replay engine and its own simulation control. The engine "simulates" a
// recorded design (the built-in sample, a result file or a VCD) by replaying
// its transitions in simulated time on a thread of its own, records them into
// a WdbWriter whose reader is the live reader of the run, and reports runs to
// the registered event handlers on that thread.
//
// Threads: control calls come from any thread. Everything that changes the
// simulation (runs, restart, dumps, quit) is carried out by the engine's
// thread: a call posts a task and waits for it, so handlers always hear of
// changes on the engine's thread. A run call waits until the run stops.

#include "engine/Tolvan_Replay.h"

#include <Tolvan/IEventHandler.h>
#include <Tolvan/ISimulationControl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tolvan {

class IReader;
class WdbWriter;

namespace Engine {

class VcdDump;
class VpiRun;
class VcdFollow;

// Where the engine's messages go: the console and the log of the run.
class Output {
public:
    virtual void print(const std::string& text) = 0;
    virtual void printError(const std::string& text) = 0;

protected:
    virtual ~Output() = default;
};

struct EngineOptions {
    std::string design;     // "sample", a ".wdb" or a ".vcd" path, or a compiled ".vvp" design
    std::string top;        // names the result of a simulator's run; empty: its first top scope
    bool follow = false;    // the ".vcd" is followed as a simulator writes it, not replayed
    std::string outputDir;  // folder of the run's result; empty: the working folder
    int64_t pace = 0;       // simulated femtoseconds per second of wall time; 0: full speed
    double timeout = 0;     // seconds of wall time a run may take; 0: no bound
};

class EngineControl : public ISimulationControl {
public:
    explicit EngineControl(Output& output);
    ~EngineControl() override;  // stops the engine
    EngineControl(const EngineControl&) = delete;
    EngineControl& operator=(const EngineControl&) = delete;

    // Loads the design, prepares the live result and starts the engine's
    // thread. False with the reason in `error` when it cannot.
    bool start(const EngineOptions& options, std::string& error);
    // Null before start().
    IReader* getLiveReader() const { return m_liveReader.load(); }
    // Ends the engine: a run in progress stops, waiting calls throw
    // Orvo::InterruptException, the result file is written and the thread
    // joined (unless called on it). Safe from any thread, more than once.
    void stop();
    // True once quit() ended the simulation, or stop() the engine.
    bool hasEnded() const;
    void setPace(int64_t femtosecondsPerSecond) { m_pace.store(femtosecondsPerSecond); }
    int64_t getPace() const { return m_pace.load(); }
    int64_t getTime() const { return m_time.load(); }
    // Memory held by the live result, in bytes; 0 before start().
    size_t getLiveMemoryBytes() const;
    // The live reader's object of that name; CommandErrorException when none.
    const IDataObj* findObject(const std::string& name) const;

    void registerEventHandler(IEventHandler* handler) override;
    void unregisterEventHandler(IEventHandler* handler) override;
    void trace(bool on) override;
    int addBreakpoint(const BreakPoint& breakpoint) const override;
    void deleteBreakpoint(int id) const override;
    void deleteAllBreakpoints() const override;
    void getBreakpoints(std::vector<BreakpointListEntry>& out) const override;
    const IBlock* getEngineScope() const override;
    void setEngineScope(const IBlock* scope) override;
    void setArraySizeLimit(int limit) const override;
    void setMaxTraceableSize(unsigned int size) const override;
    void registerValueInterest(const IDataObj* obj) const override;
    void unregisterValueInterest(const IDataObj* obj) const override;
    void updateRegisteredValues() const override;
    void getRegisteredValue(IDataObj* obj, String& out, Radix radix) const override;
    void getImmediateValue(IDataObj* obj, String& out, Radix radix) const override;
    void getImmediateBlockValues(IBlock* block, std::map<IDataObj*, String>& out,
                                 Radix radix) const override;
    void putImmediateValue(IDataObj* obj, const String& value, Radix radix) const override;
    void addForcedValue(IDataObj* obj, const ForceCriteria& criteria) const override;
    void deleteForcedValue(IDataObj* obj) const override;
    void setEngineRadix(Radix radix) override;
    Radix getEngineRadix() override;
    void getDrivers(IDataObj* obj, std::map<IObject*, std::vector<DriverInfo>>& out) const override;
    void getLoad(IDataObj* obj, std::map<IObject*, std::vector<LoadInfo>>& out) const override;
    void runRestart() const override;
    void runFor(int64_t time) const override;
    void runStepIn() const override;
    void runContinue() const override;
    void runBreak() const override;
    EngineStatus getStatus() override;
    void ntraceStart() const override;
    void ntraceStop() const override;
    void ntraceSelectBlock(IBlock* block, bool recursive, bool select) const override;
    void ntraceSelectObject(IDataObj* obj, bool select) const override;
    void ptraceStart() const override;
    void ptraceStop() const override;
    void ltraceStart() const override;
    void ltraceStop() const override;
    void sdfAnnotate(AnnotationType type, const String& file, IBlock* scope, bool warnings,
                     bool errors) const override;
    void specifyPathPulse(int64_t reject, int64_t error) const override;
    void specifyPulseStyle(PulseStyle style) const override;
    void specifyShowCancelled(bool show) const override;
    void vcdDumpFile(const String& path) const override;
    void vcdFlush() const override;
    void vcdSetDumpOn() const override;
    void vcdSetDumpOff() const override;
    void vcdSelectBlock(IBlock* block, int depth) const override;
    void vcdDumpAll() const override;
    void vcdSetDumpLimit(int64_t bytes) const override;
    void saifOpen(IBlock* scope, const String& file, bool internal, int depth) const override;
    void saifClose() const override;
    int addCondition(const Condition& condition) override;
    void deleteCondition(const std::string& label) override;
    void deleteCondition(int id) override;
    void deleteAllConditions() override;
    void getConditions(std::vector<ConditionListEntry>& out) const override;
    bool quit(bool force, bool wait) const override;
    void exit() const override;
    void resetConnection() override;
    void readVcd(const String& path) const override;
    void compareVcd(int64_t start, int64_t end) const override;
    void debugCommand(const String& command) const override;
    int getPrecision() const override;
    void addWave(const std::vector<const IObject*>& objects, const String& window,
                 bool newWindow) const override;
    void velktclInitDone() const override;

private:
    struct Task {
        std::function<void()> work;
        bool taken = false;
        bool done = false;
        std::exception_ptr error;
    };

    // Runs `work` on the engine's thread and waits for it.
    void onEngine(const std::function<void()>& work) const;
    void beginRun(int64_t length) const;
    void waitForRun(uint64_t run) const;
    void threadMain();
    bool stepLocked(std::unique_lock<std::mutex>& lock);
    void stepSimulatorLocked(std::unique_lock<std::mutex>& lock);
    void stepFollowLocked(std::unique_lock<std::mutex>& lock);
    bool startFollow(const EngineOptions& options, const std::string& dir, std::string& error);
    void refuseFollowed(const char* operation) const;
    bool startSimulator(const EngineOptions& options, const std::string& dir, std::string& error);
    void step();
    void endRun(int type, const char* detail);
    void send(int type, const std::string& text = std::string());
    void setStatus(int state, const char* status, const char* detail);
    void finishResult();
    [[noreturn]] void unsupported(const char* operation) const;
    void requireDump() const;  // CommandErrorException when there is no replay to dump

    Output& m_output;

    // This mutex protects the tasks, the run flags, the status texts and the
    // handlers; m_changed announces any change of them.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::deque<std::shared_ptr<Task>> m_tasks;
    std::vector<IEventHandler*> m_handlers;
    bool m_started = false;
    bool m_stopRequested = false;
    bool m_stopped = false;  // the thread no longer takes tasks
    bool m_running = false;
    mutable bool m_breakRequested = false;
    bool m_ended = false;         // quit: no more runs
    uint64_t m_runStarted = 0;    // number of runs begun
    uint64_t m_runCompleted = 0;  // number of runs ended
    int m_state = Event::Paused;
    std::string m_statusText = "Not started";
    std::string m_detailText;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};

    std::atomic<int64_t> m_time{0};  // simulated time reached
    std::atomic<int64_t> m_pace{0};
    double m_timeout = 0;  // set before the thread starts
    std::atomic<int> m_radix{RadixDefault};
    std::atomic<IReader*> m_liveReader{nullptr};
    int m_precision = 3;

    // The engine thread's own; set up by start() before the thread exists.
    std::shared_ptr<const Wdb::DataSource> m_source;
    std::unique_ptr<Replay> m_record;  // what is appended to the live result; never rewinds
    std::unique_ptr<VcdDump> m_vcd;
    std::unique_ptr<VpiRun> m_simulator;  // a real simulator instead of the replay
    bool m_breakSent = false;             // the simulator has been asked to break
    bool m_timedOut = false;              // the run is being broken off for its bound
    std::unique_ptr<VcdFollow> m_follow;  // a dump followed as it is written
    bool m_followEnded = false;           // the followed dump has ended
    std::unique_ptr<WdbWriter> m_writer;  // the live result
    std::vector<uint32_t> m_streamMap;    // source stream to live signal
    int64_t m_sim = 0;                    // simulated time (goes back to 0 on restart)
    int64_t m_frontier = 0;               // time up to which the live result holds data
    int64_t m_endTime = 0;                // the last time of the design's data
    int64_t m_runTarget = 0;
    int64_t m_stepSpan = 1000000;  // simulated time of one step, adapted as it goes
    int64_t m_runStartSim = 0;
    std::chrono::steady_clock::time_point m_runStartWall;
    bool m_finishedDesign = false;  // reached the end of the data
    bool m_resultWritten = false;
};

}  // namespace Engine
}  // namespace Tolvan
