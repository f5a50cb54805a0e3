#include "engine/Tolvan_EngineControl.h"

#include "engine/Tolvan_EngineThread.h"
#include "engine/Tolvan_ReplayBackend.h"
#include "engine/Tolvan_VcdDump.h"
#include "sim/Tolvan_VcdFollow.h"
#include "sim/Tolvan_VpiRun.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/GhdlCompile.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/NameLookup.h>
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
        // Made when missing, as any tool writing results does.
        std::error_code made;
        fs::create_directories(dir, made);
        if (!fs::is_directory(dir)) {
            error = "cannot make the folder " + dir.string() +
                    (made ? ": " + made.message() : std::string());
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
    const bool vhdl = design.compare(0, 5, "ghdl:") == 0;
    if (!vhdl &&
        (!options.vhdlStandard.empty() || !options.workdir.empty() || !options.generics.empty()))
        throw std::runtime_error("the VHDL options (standard, work folder, generics) are for "
                                 "a VHDL unit, ghdl:UNIT");
    if (vhdl) {
        const std::string unit = design.substr(5);
        if (unit.empty() || unit[0] == '-')
            throw std::runtime_error("cannot simulate \"" + design + "\": name a VHDL unit");
        if (!options.vhdlStandard.empty() && !isGhdlStandard(options.vhdlStandard))
            throw std::runtime_error("unknown VHDL standard \"" + options.vhdlStandard +
                                     "\": 87, 93, 93c, 00, 02 or 08");
        GhdlOptions ghdl;
        ghdl.standard = options.vhdlStandard;
        ghdl.workdir = options.workdir;
        argv = {"ghdl", "-r"};
        for (std::string& a : ghdlArguments(ghdl))
            argv.push_back(std::move(a));
        argv.push_back(unit);
        for (const std::string& generic : options.generics)
            argv.push_back("-g" + generic);
        argv.push_back("--vpi=" + VpiRun::modulePath());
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
    const std::vector<const IDataObj*> found = findObjects(name);
    if (found.size() > 1)
        throw CommandErrorException("the pattern " + name + " matches more than one object");
    return found[0];
}

std::vector<const IDataObj*> EngineControl::findObjects(const std::string& name) const {
    IReader* reader = m_engine->getLiveReader();
    if (!reader)
        throw CommandErrorException("the engine has not started");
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
