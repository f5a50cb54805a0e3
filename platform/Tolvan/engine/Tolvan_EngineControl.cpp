/*
 * Turns the simulation-control calls into work for the engine's thread. start() makes the output
 * folder, picks a back end (the factory's when it takes the design, the replay otherwise), opens
 * the live result writer and hands both to EngineThread. Reads such as time, pace, status and the
 * live reader go straight to the thread object. Runs, restarts, quits and dump operations are
 * posted as tasks for the engine's thread. Names are resolved in the live reader, and once start()
 * finds a back end that runs on its own, run, break and restart are refused.
 */
#include "engine/Tolvan_EngineControl.h"

#include "engine/Tolvan_EngineThread.h"
#include "engine/Tolvan_ReplayBackend.h"
#include "engine/Tolvan_VcdDump.h"

#include <Tolvan/BackendFactory.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/NameLookup.h>
#include <Tolvan/WdbWriter.h>

#include <filesystem>
#include <limits>

namespace Tolvan {
namespace Engine {

namespace fs = std::filesystem;

EngineControl::EngineControl(Output& output, const BackendFactory* simulators)
    : m_output(output)
    , m_simulators(simulators)
    , m_engine(std::make_unique<EngineThread>(output)) {
}

EngineControl::~EngineControl() {
    stop();
}

// Refused once the thread object has been started or stopped. A start that throws before
// m_engine->start() leaves it unstarted, and both exception kinds end as a false return with the
// message in `error`.
bool EngineControl::start(const EngineOptions& options, std::string& error) {
    if (m_engine->isStarted()) {
        error = "the engine has already been started";
        return false;
    }
    try {
        fs::path dir = options.outputDir.empty() ? fs::current_path() : fs::path(options.outputDir);
        dir = fs::absolute(dir);
        // Made when missing, as any tool writing results does.
        std::error_code made;
        // The error code keeps create_directories from throwing. Success is judged by is_directory
        // afterwards, so an existing folder passes, and the code's message is added only when one
        // was set.
        fs::create_directories(dir, made);
        if (!fs::is_directory(dir)) {
            error = "cannot make the folder " + dir.string() +
                    (made ? ": " + made.message() : std::string());
            return false;
        }
        std::string stem;
        int precision = 0;
        // openBackend fills `stem`, which names the live file (stem "top" gives
        // "<dir>/top_live.wdb"), and `precision`, which is handed to the thread.
        std::unique_ptr<Backend> backend = openBackend(options, dir.string(), stem, precision);
        m_followed.store(backend->runsOnItsOwn());
        auto live = std::make_unique<WdbWriter>((dir / (stem + "_live.wdb")).string(), true);
        // The hierarchy must be in the live result before the thread's first advance(), so it is
        // declared before the thread starts.
        backend->declare(*live);
        m_engine->setPace(options.pace);
        m_engine->start(std::move(backend), std::move(live), precision, options.timeout);
        if (m_followed.load()) {
            // The simulator writing the dump runs on its own: the run goes on until it ends.
            EngineThread& engine = *m_engine;
            const std::string detail = "following " + options.design + " as it is written";
            // Not waited for. The task copies `detail` and refers only to the EngineThread, which
            // lives as long as this object. beginRun with the largest length targets the back
            // end's end time, and the status set after it replaces "Running" with "Following".
            engine.post(
                [&engine, detail] {
                    engine.beginRun(std::numeric_limits<int64_t>::max());
                    engine.setStatus(Event::Running, "Following", detail);
                },
                false);
        }
    } catch (const Orvo::OpenException& e) {
        error = e.getReason();
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

std::unique_ptr<Backend> EngineControl::openBackend(const EngineOptions& options,
                                                    const std::string& dir, std::string& stem,
                                                    int& precision) const {
    // A factory that returns null leaves the design to the replay. Following is refused outright
    // only when no factory was given.
    if (m_simulators) {
        if (std::unique_ptr<Backend> backend =
                m_simulators->open(options, m_output, stem, precision))
            return backend;
    } else if (options.follow) {
        throw std::runtime_error("cannot follow \"" + options.design +
                                 "\": this engine was given no simulators' back ends");
    }
    std::unique_ptr<ReplayBackend> replay = ReplayBackend::open(options.design, dir, stem);
    // The message lists what the replay accepts, adding .vvp only when a factory was given.
    if (!replay)
        throw std::runtime_error(
            "cannot simulate \"" + options.design +
            "\": name \"sample\", a result file (.wdb), a value change dump (.vcd)" +
            (m_simulators ? " or a design compiled by iverilog (.vvp)"
                          : "; this engine was given no simulators' back ends"));
    precision = replay->precision();
    return replay;
}

void EngineControl::refuseFollowed(const char* operation) const {
    // m_followed is atomic because commands arrive from any thread while start() sets it.
    if (m_followed.load())
        throw CommandErrorException(std::string(operation) +
                                    " is not available for a followed VCD: the simulator "
                                    "writing it runs on its own");
}

IReader* EngineControl::getLiveReader() const {
    return m_engine->getLiveReader();
}

void EngineControl::stop() {
    m_engine->stop();
}

bool EngineControl::hasEnded() const {
    return m_engine->hasEnded();
}

void EngineControl::setPace(int64_t femtosecondsPerSecond) {
    m_engine->setPace(femtosecondsPerSecond);
}

int64_t EngineControl::getPace() const {
    return m_engine->getPace();
}

int64_t EngineControl::getTime() const {
    return m_engine->getTime();
}

size_t EngineControl::getLiveMemoryBytes() const {
    return m_engine->getLiveMemoryBytes();
}

const IDataObj* EngineControl::findObject(const std::string& name) const {
    // findObjects throws for an unmatched pattern and for a name that is not Found. Here only a
    // pattern matching several objects is refused, and the first entry is returned.
    const std::vector<const IDataObj*> found = findObjects(name);
    if (found.size() > 1)
        throw CommandErrorException("the pattern " + name + " matches more than one object");
    return found[0];
}

std::vector<const IDataObj*> EngineControl::findObjects(const std::string& name) const {
    IReader* reader = m_engine->getLiveReader();
    if (!reader)
        throw CommandErrorException("the engine has not started");
    // A pattern is refused only when it matches nothing. A plain name must resolve to one object;
    // an Ambiguous lookup names its first two candidates, adding ", ..." when there are more.
    if (isNamePattern(name)) {
        std::vector<const IDataObj*> found = lookUpPattern(*reader, name);
        if (found.empty())
            throw CommandErrorException("no object matches " + name + " in this simulation");
        return found;
    }
    const NameLookup found = lookUpName(*reader, name);
    if (found.result == NameLookup::Ambiguous)
        throw CommandErrorException(
            "the name " + name + " is ambiguous: " + found.objects[0]->getFullName().str() + ", " +
            found.objects[1]->getFullName().str() + (found.objects.size() > 2 ? ", ..." : ""));
    if (found.result != NameLookup::Found)
        throw CommandErrorException("no object named " + name + " in this simulation");
    return found.objects;
}

// ---------------------------------------------------------------------------
// Runs.

void EngineControl::run(int64_t length) const {
    // The task stores the run's number in `run` before waitForRun waits on it. On the engine's own
    // thread (a handler calling back), post() ran the task inline and the call returns at once:
    // only that thread advances the run, so waiting there would never end.
    EngineThread& engine = *m_engine;
    uint64_t run = 0;
    engine.post([&] { run = engine.beginRun(length); });
    if (!engine.onThread())
        engine.waitForRun(run);
}

void EngineControl::runFor(int64_t time) const {
    refuseFollowed("run");
    // Zero is allowed: the target is then the current time, and the run ends on its first step.
    if (time < 0)
        throw CommandErrorException("cannot run for a negative time");
    run(time);
}

void EngineControl::runContinue() const {
    refuseFollowed("run");
    // The largest length makes RunPlan::begin take the back end's end time as the target without
    // adding it to the current time.
    run(std::numeric_limits<int64_t>::max());
}

void EngineControl::runBreak() const {
    refuseFollowed("break");
    // Only sets a flag that the engine's thread reads between steps. It neither posts nor waits.
    m_engine->requestBreak();
}

void EngineControl::runRestart() const {
    refuseFollowed("restart");
    EngineThread& engine = *m_engine;
    engine.post([&engine] { engine.restart(); });
}

EngineStatus EngineControl::getStatus() {
    return m_engine->getStatus();
}

// `force` is not used. With `wait`, the caller returns only after the task ended the run and wrote
// the result file.
bool EngineControl::quit(bool, bool wait) const {
    // Without waiting, the engine ends the run and reports it on its thread.
    EngineThread& engine = *m_engine;
    engine.post([&engine] { engine.quit(); }, wait);
    return true;
}

void EngineControl::exit() const {
    quit(true, false);
}

void EngineControl::resetConnection() {
    // Shuts the engine down for good: isStarted() then reports true, so start() refuses.
    stop();
}

// ---------------------------------------------------------------------------
// Handlers, values, recording.

void EngineControl::registerEventHandler(IEventHandler* handler) {
    m_engine->registerEventHandler(handler);
}

void EngineControl::unregisterEventHandler(IEventHandler* handler) {
    m_engine->unregisterEventHandler(handler);
}

void EngineControl::setEngineRadix(Radix radix) {
    // Kept for getEngineRadix only; getImmediateValue formats with the radix it is given.
    m_radix.store(radix);
}

Radix EngineControl::getEngineRadix() {
    return static_cast<Radix>(m_radix.load());
}

int EngineControl::getPrecision() const {
    return m_engine->getPrecision();
}

void EngineControl::getImmediateValue(IDataObj* obj, String& out, Radix radix) const {
    if (!obj)
        throw CommandErrorException("no object given");
    // The object may come from another reader, so its full name is looked up again in the live
    // reader before the value at the engine's current time is read.
    const IDataObj* live = findObject(obj->getFullName().str());
    Value value;
    m_engine->getLiveReader()->getValue(live, m_engine->getTime(), ValueFormat(radix, 0, false),
                                        value);
    switch (value.getKind()) {
    case Value::Logic:
        out = std::string(1, value.getLogic());
        break;
    case Value::None:
        out = "";
        break;
    default:
        out = value.getString();
        break;
    }
}

void EngineControl::ntraceStart() const {
    if (!m_engine->getLiveReader())
        throw CommandErrorException("the engine has not started");
    // Every object of the design is recorded from time 0: there is nothing to switch on.
}

void EngineControl::ntraceSelectObject(IDataObj* obj, bool select) const {
    if (!obj)
        throw CommandErrorException("no object given");
    // Called only for its exceptions: an unknown or ambiguous name fails before `select` is looked
    // at.
    findObject(obj->getFullName().str());
    if (!select)
        throw CommandErrorException(
            "deselecting an object is not supported by this engine: every object is recorded");
}

void EngineControl::withDump(const char* operation,
                             const std::function<void(VcdDump&, int64_t now)>& work) const {
    EngineThread& engine = *m_engine;
    // Runs on the engine's thread, so the dump is touched only there and between steps. A back end
    // without a dump is refused inside the task, and the refusal becomes the task's error.
    engine.post([&] {
        VcdDump* dump = engine.backend().vcdDump();
        if (!dump)
            refuse(operation);
        work(*dump, engine.now());
    });
}

void EngineControl::vcdDumpFile(const String& path) const {
    withDump("vcdDumpFile", [&](VcdDump& dump, int64_t) { dump.setPath(path.str()); });
}

void EngineControl::vcdFlush() const {
    withDump("vcdFlush", [](VcdDump& dump, int64_t) { dump.flush(); });
}

void EngineControl::vcdSetDumpOn() const {
    withDump("vcdSetDumpOn", [](VcdDump& dump, int64_t now) { dump.dumpOn(now); });
}

void EngineControl::vcdSetDumpOff() const {
    withDump("vcdSetDumpOff", [](VcdDump& dump, int64_t now) { dump.dumpOff(now); });
}

void EngineControl::vcdSelectBlock(IBlock* block, int) const {
    // Only the whole design can be dumped: a null block starts the dump at the current time, and
    // the depth is ignored.
    if (block)
        throw CommandErrorException("Dumping a single block is not supported by this engine");
    withDump("vcdSelectBlock", [](VcdDump& dump, int64_t now) { dump.start(now); });
}

void EngineControl::vcdDumpAll() const {
    withDump("vcdDumpAll", [](VcdDump& dump, int64_t now) { dump.dumpAll(now); });
}

void EngineControl::vcdSetDumpLimit(int64_t bytes) const {
    withDump("vcdSetDumpLimit", [=](VcdDump& dump, int64_t) { dump.setLimit(bytes); });
}

void EngineControl::velktclInitDone() const {
    // Nothing waits for the interpreter's start-up in this engine.
}

}  // namespace Engine
}  // namespace Tolvan
