#pragma once
// The built-in engine's simulation control. The engine simulates a design on
// a thread of its own (EngineThread) by driving a back end: its own replay of
// a recorded design (the built-in sample, a result file or a VCD) in
// simulated time, or one the BackendFactory it is given makes (a real
// simulator, a followed dump). It records into a WdbWriter whose reader is the live reader
// of the run, and reports runs to the registered event handlers on its thread.
//
// Threads: control calls come from any thread. Everything that changes the
// simulation (runs, restart, dumps, quit) is carried out by the engine's
// thread: a call posts a task and waits for it, so handlers always hear of
// changes on the engine's thread. A run call waits until the run stops.
// Operations the engine does not serve throw CommandErrorException
// "<operation> is not supported by this engine".

#include "engine/Tolvan_Backend.h"

#include <Tolvan/RefusingSimulationControl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tolvan {

class BackendFactory;
class IReader;

namespace Engine {

class EngineThread;
class VcdDump;

class EngineControl : public RefusingSimulationControl {
public:
    // `simulators` makes the back ends of the designs the engine does not
    // replay itself (not owned; outlives the engine); null: the engine
    // replays recordings only.
    EngineControl(Output& output, const BackendFactory* simulators);
    ~EngineControl() override;  // stops the engine
    EngineControl(const EngineControl&) = delete;
    EngineControl& operator=(const EngineControl&) = delete;

    // Loads the design, prepares the live result and starts the engine's
    // thread. False with the reason in `error` when it cannot.
    bool start(const EngineOptions& options, std::string& error);
    // Null before start().
    IReader* getLiveReader() const;
    // Ends the engine: a run in progress stops, waiting calls throw
    // Orvo::InterruptException, the result file is written and the thread
    // joined (unless called on it). Safe from any thread, more than once.
    void stop();
    // True once quit() ended the simulation, or stop() the engine.
    bool hasEnded() const;
    void setPace(int64_t femtosecondsPerSecond);
    int64_t getPace() const;
    int64_t getTime() const;
    // Memory held by the live result, in bytes; 0 before start().
    size_t getLiveMemoryBytes() const;
    // The live reader's object of that name: a full name, a last name (the
    // one nearest the top), an element or a field of either; a pattern with
    // "*" must match one object. CommandErrorException when none.
    const IDataObj* findObject(const std::string& name) const;
    // The same, with every object a pattern matches, in hierarchy order.
    std::vector<const IDataObj*> findObjects(const std::string& name) const;

    // What the engine serves; the rest it refuses.
    void registerEventHandler(IEventHandler* handler) override;
    void unregisterEventHandler(IEventHandler* handler) override;
    void getImmediateValue(IDataObj* obj, String& out, Radix radix) const override;
    void setEngineRadix(Radix radix) override;
    Radix getEngineRadix() override;
    void runRestart() const override;
    void runFor(int64_t time) const override;
    void runContinue() const override;
    void runBreak() const override;
    EngineStatus getStatus() override;
    void ntraceStart() const override;
    void ntraceSelectObject(IDataObj* obj, bool select) const override;
    void vcdDumpFile(const String& path) const override;
    void vcdFlush() const override;
    void vcdSetDumpOn() const override;
    void vcdSetDumpOff() const override;
    void vcdSelectBlock(IBlock* block, int depth) const override;
    void vcdDumpAll() const override;
    void vcdSetDumpLimit(int64_t bytes) const override;
    bool quit(bool force, bool wait) const override;
    void exit() const override;
    void resetConnection() override;
    int getPrecision() const override;
    void velktclInitDone() const override;

private:
    void run(int64_t length) const;
    // Runs `work` with the back end's value change dump on the engine's thread.
    void withDump(const char* operation,
                  const std::function<void(VcdDump&, int64_t now)>& work) const;

    // The back end of `options`: the simulators' when they take the design,
    // the replay otherwise. Throws std::runtime_error when none can be made.
    std::unique_ptr<Backend> openBackend(const EngineOptions& options, const std::string& dir,
                                         std::string& stem, int& precision) const;
    // CommandErrorException for run control of a followed dump.
    void refuseFollowed(const char* operation) const;

    Output& m_output;
    const BackendFactory* const m_simulators;  // may be null
    std::unique_ptr<EngineThread> m_engine;    // never null
    std::atomic<int> m_radix{RadixDefault};
    std::atomic<bool> m_followed{false};  // set by start()
};

}  // namespace Engine
}  // namespace Tolvan
