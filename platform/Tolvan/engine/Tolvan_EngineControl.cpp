#include "engine/Tolvan_EngineControl.h"

#include "engine/Tolvan_EngineThread.h"
#include "engine/Tolvan_ReplayBackend.h"
#include "engine/Tolvan_VcdDump.h"
#include "sim/Tolvan_VcdFollow.h"
#include "sim/Tolvan_VpiRun.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <filesystem>
#include <limits>

namespace Tolvan {
namespace Engine {

namespace fs = std::filesystem;

EngineControl::EngineControl(Output& output)
    : m_output(output)
    , m_engine(std::make_unique<EngineThread>(output)) {
}

EngineControl::~EngineControl() {
    stop();
}

bool EngineControl::start(const EngineOptions& options, std::string& error) {
    if (m_engine->isStarted()) {
        error = "the engine has already been started";
        return false;
    }
    try {
        fs::path dir = options.outputDir.empty() ? fs::current_path() : fs::path(options.outputDir);
        dir = fs::absolute(dir);
        if (!fs::is_directory(dir)) {
            error = "the folder " + dir.string() + " does not exist";
            return false;
        }
        std::string stem;
        int precision = 0;
        std::unique_ptr<Backend> backend = openSimulator(options, dir.string(), stem, precision);
        if (!backend) {
            std::unique_ptr<ReplayBackend> replay =
                ReplayBackend::open(options.design, dir.string(), stem);
            if (!replay) {
                error = "cannot simulate \"" + options.design +
                        "\": name \"sample\", a result file (.wdb), a value change dump (.vcd) "
                        "or a design compiled by iverilog (.vvp)";
                return false;
            }
            precision = replay->precision();
            backend = std::move(replay);
        }
        auto live = std::make_unique<WdbWriter>((dir / (stem + "_live.wdb")).string(), true);
        backend->declare(*live);
        m_engine->setPace(options.pace);
        m_engine->start(std::move(backend), std::move(live), precision, options.timeout);
        if (m_followed.load()) {
            // The simulator writing the dump runs on its own: the run goes on until it ends.
            EngineThread& engine = *m_engine;
            const std::string detail = "following " + options.design + " as it is written";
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

std::unique_ptr<Backend> EngineControl::openSimulator(const EngineOptions& options,
                                                      const std::string& dir, std::string& stem,
                                                      int& precision) {
    const std::string& design = options.design;
    if (options.follow) {
        auto follow = std::make_unique<VcdFollow>(m_output);
        follow->open(design, std::chrono::seconds(60));
        stem = fs::path(design).stem().string();
        precision = follow->precision();
        m_followed.store(true);
        return follow;
    }
    // A compiled design run by Icarus Verilog's vvp with our VPI module
    // loaded, or a VHDL unit by GHDL, in the current folder as the simulator
    // would run it.
    std::vector<std::string> argv;
    if (design.compare(0, 5, "ghdl:") == 0) {
        argv = {"ghdl", "-r", design.substr(5), "--vpi=" + VpiRun::modulePath()};
    } else if (fs::path(design).extension() == ".vvp") {
        if (!fs::is_regular_file(design))
            throw std::runtime_error("cannot simulate \"" + design + "\": no such file");
        argv = {"vvp", "-M", VpiRun::moduleDir(), "-m", "osk_live", design};
    } else {
        return nullptr;
    }
    (void)dir;
    auto simulator = std::make_unique<VpiRun>(m_output);
    simulator->open(argv);
    stem = options.top.empty() ? simulator->topName() : options.top;
    precision = simulator->precision();
    return simulator;
}

void EngineControl::refuseFollowed(const char* operation) const {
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
    IReader* reader = m_engine->getLiveReader();
    if (!reader)
        throw CommandErrorException("the engine has not started");
    const IDataObj* obj = reader->findDataObject(name);
    const IType* type = obj ? obj->getType() : nullptr;
    if (!type || type->isInstanceOf(kAbsentTypeId))
        throw CommandErrorException("no object named " + name + " in this simulation");
    return obj;
}

// ---------------------------------------------------------------------------
// Runs.

void EngineControl::run(int64_t length) const {
    EngineThread& engine = *m_engine;
    uint64_t run = 0;
    engine.post([&] { run = engine.beginRun(length); });
    if (!engine.onThread())
        engine.waitForRun(run);
}

void EngineControl::runFor(int64_t time) const {
    refuseFollowed("run");
    if (time < 0)
        throw CommandErrorException("cannot run for a negative time");
    run(time);
}

void EngineControl::runContinue() const {
    refuseFollowed("run");
    run(std::numeric_limits<int64_t>::max());
}

void EngineControl::runBreak() const {
    refuseFollowed("break");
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
    findObject(obj->getFullName().str());
    if (!select)
        throw CommandErrorException(
            "deselecting an object is not supported by this engine: every object is recorded");
}

void EngineControl::withDump(const char* operation,
                             const std::function<void(VcdDump&, int64_t now)>& work) const {
    EngineThread& engine = *m_engine;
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
