#include "engine/Tolvan_EngineControl.h"

#include "engine/Tolvan_EngineTime.h"
#include "engine/Tolvan_VcdDump.h"
#include "sim/Tolvan_VcdFollow.h"
#include "sim/Tolvan_VpiRun.h"
#include "vpi/Tolvan_VpiProtocol.h"
#include "wdb/Tolvan_WdbBlocks.h"
#include "wdb/Tolvan_WdbFile.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/SampleData.h>
#include <Tolvan/VcdImport.h>
#include <Tolvan/WdbWriter.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace Tolvan {
namespace Engine {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Transitions appended per step: between steps the engine hears breaks and calls.
constexpr size_t kStepTransitions = 65536;
// How long a paced run sleeps between steps at most.
constexpr auto kPaceTick = std::chrono::milliseconds(2);

// A unique scratch path in `dir` for the source of the replay.
std::string scratchPath(const fs::path& dir, const std::string& stem) {
    static std::atomic<unsigned> counter{0};
    return (dir / ("." + stem + "_source_" + std::to_string(::getpid()) + "_" +
                   std::to_string(counter.fetch_add(1)) + ".wdb"))
        .string();
}

// Opens a finished scratch file and removes its name: the mapping keeps the data.
std::shared_ptr<Wdb::FileSource> openScratch(const std::string& path) {
    std::shared_ptr<Wdb::FileSource> source;
    try {
        source = Wdb::FileSource::open(path);
    } catch (...) {
        std::remove(path.c_str());
        throw;
    }
    std::remove(path.c_str());
    return source;
}

// Declares the source's hierarchy in the live writer; map[source stream] is
// the live signal that receives the stream's data.
class HierarchyCopy {
public:
    HierarchyCopy(const Wdb::Design& design, WdbWriter& writer, std::vector<uint32_t>& map)
        : m_design(design)
        , m_writer(writer)
        , m_map(map)
        , m_types(design.types.size(), Wdb::kNone) {
        m_map.assign(design.streams.size(), Wdb::kNone);
    }

    void copy() {
        m_writer.setPrecision(m_design.precision);
        for (uint32_t top : m_design.topScopes)
            scope(top);
    }

private:
    uint32_t type(uint32_t index) {
        if (m_types[index] != Wdb::kNone)
            return m_types[index];
        const Wdb::TypeDesc& t = m_design.types[index];
        uint32_t id = 0;
        switch (t.classId) {
        case kLogicTypeId:
            id = m_writer.logicType(t.name);
            break;
        case kArrayTypeId:
            if (m_design.types[t.element].classId == kLogicTypeId)
                id = m_writer.vectorType(t.left, t.right, t.name, t.isSigned);
            else
                id = m_writer.arrayType(type(t.element), t.left, t.right, t.name);
            break;
        case kRecordTypeId: {
            std::vector<WdbWriter::TypeId> fields;
            for (uint32_t f : t.fieldTypes)
                fields.push_back(type(f));
            id = m_writer.recordType(t.name, t.names, fields);
            break;
        }
        case kIntTypeId:
            id = m_writer.integerType(t.bitWidth, t.name);
            break;
        case kFloatTypeId:
            id = m_writer.realType(t.name);
            break;
        case kStringTypeId:
            id = m_writer.stringType(t.name);
            break;
        case kEnumTypeId:
            id = m_writer.enumType(t.name, t.names);
            break;
        case kPhysicalTypeId:
            id = m_writer.physicalType(t.name, t.unit);
            break;
        case kNullTypeId:
            id = m_writer.nullType(t.name);
            break;
        default:
            throw std::runtime_error("the design has a type of unknown class");
        }
        m_types[index] = id;
        return id;
    }

    void leaves(uint32_t var, std::vector<uint32_t>& out) const {
        const Wdb::VarDesc& v = m_design.vars[var];
        if (v.stream != Wdb::kNone) {
            out.push_back(v.stream);
            return;
        }
        for (uint32_t child : v.children)
            leaves(child, out);
    }

    void scope(uint32_t index) {
        const Wdb::ScopeDesc& s = m_design.scopes[index];
        m_writer.beginScope(s.name, s.kind);
        for (uint32_t var : s.signals) {
            const Wdb::VarDesc& v = m_design.vars[var];
            std::vector<uint32_t> streams;
            leaves(var, streams);
            const uint32_t t = type(v.type);
            if (!streams.empty() && m_map[streams[0]] != Wdb::kNone) {
                m_writer.addAlias(v.name, t, m_map[streams[0]]);
                continue;
            }
            const uint32_t first = m_writer.addSignal(v.name, t);
            for (size_t k = 0; k < streams.size(); ++k)
                if (m_map[streams[k]] == Wdb::kNone)
                    m_map[streams[k]] = first + static_cast<uint32_t>(k);
        }
        for (uint32_t child : s.scopes)
            scope(child);
        m_writer.endScope();
    }

    const Wdb::Design& m_design;
    WdbWriter& m_writer;
    std::vector<uint32_t>& m_map;
    std::vector<uint32_t> m_types;  // source type to live type
};

// The last time with data in the source: its latest time, or the last transition.
int64_t endTimeOf(const Wdb::DataSource& source) {
    int64_t end = source.latestTime();
    for (uint32_t s = 0; s < source.design().streams.size(); ++s) {
        size_t count = 0;
        const Wdb::BlockInfo* blocks = source.blocks(s, count);
        if (count)
            end = std::max(end, blocks[count - 1].last);
    }
    return end;
}

}  // namespace

EngineControl::EngineControl(Output& output)
    : m_output(output) {
}

EngineControl::~EngineControl() {
    stop();
}

bool EngineControl::start(const EngineOptions& options, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started || m_stopRequested) {
            error = "the engine has already been started";
            return false;
        }
    }
    try {
        fs::path dir = options.outputDir.empty() ? fs::current_path() : fs::path(options.outputDir);
        dir = fs::absolute(dir);
        if (!fs::is_directory(dir)) {
            error = "the folder " + dir.string() + " does not exist";
            return false;
        }
        const std::string& design = options.design;
        const fs::path designPath(design);
        if (designPath.extension() == ".vvp" || design.compare(0, 5, "ghdl:") == 0)
            return startSimulator(options, dir.string(), error);
        if (options.follow)
            return startFollow(options, dir.string(), error);
        std::string stem;
        std::shared_ptr<const Wdb::DataSource> source;
        if (design == "sample") {
            stem = "sample";
            const std::string scratch = scratchPath(dir, stem);
            {
                WdbWriter sample(scratch, false);
                writeSampleData(sample);
                sample.finish();
            }
            source = openScratch(scratch);
        } else if (designPath.extension() == ".wdb") {
            stem = designPath.stem().string();
            source = Wdb::FileSource::open(design);
        } else if (designPath.extension() == ".vcd") {
            stem = designPath.stem().string();
            const std::string scratch = scratchPath(dir, stem);
            importVcd(design, scratch);
            source = openScratch(scratch);
        } else {
            error = "cannot simulate \"" + design +
                    "\": name \"sample\", a result file (.wdb), a value change dump (.vcd) or a "
                    "design compiled by iverilog (.vvp)";
            return false;
        }
        const std::string resultPath = (dir / (stem + "_live.wdb")).string();
        auto writer = std::make_unique<WdbWriter>(resultPath, true);
        HierarchyCopy(source->design(), *writer, m_streamMap).copy();
        IReader* reader = writer->getReader();

        m_source = source;
        m_record = std::make_unique<Replay>(source);
        m_vcd = std::make_unique<VcdDump>(source);
        m_writer = std::move(writer);
        m_endTime = endTimeOf(*source);
        m_pace.store(options.pace);
        m_timeout = options.timeout;
        m_liveReader.store(reader);
    } catch (const Orvo::OpenException& e) {
        error = e.getReason();
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_started = true;
    m_precision = m_source->design().precision;
    m_statusText = "Paused";
    m_detailText = "ready at time 0";
    m_thread = std::thread([this] { threadMain(); });
    m_threadId.store(m_thread.get_id());
    return true;
}

// A dump that a simulator writes while the run follows it.
bool EngineControl::startFollow(const EngineOptions& options, const std::string& dir,
                                std::string& error) {
    try {
        const std::string stem = fs::path(options.design).stem().string();
        auto follow = std::make_unique<VcdFollow>();
        std::unique_ptr<WdbWriter> writer =
            follow->start(options.design, (fs::path(dir) / (stem + "_live.wdb")).string(),
                          std::chrono::seconds(60));
        IReader* reader = writer->getReader();
        m_follow = std::move(follow);
        m_writer = std::move(writer);
        m_liveReader.store(reader);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_started = true;
    m_precision = m_follow->precision();
    m_state = Event::Running;
    m_statusText = "Following";
    m_detailText = "following " + options.design + " as it is written";
    m_thread = std::thread([this] { threadMain(); });
    m_threadId.store(m_thread.get_id());
    return true;
}

// A compiled design run by Icarus Verilog's vvp with our VPI module loaded,
// or a VHDL unit by GHDL ("ghdl:<unit>"), in the current folder as the
// simulator would run it.
bool EngineControl::startSimulator(const EngineOptions& options, const std::string& dir,
                                   std::string& error) {
    try {
        std::vector<std::string> argv;
        if (options.design.compare(0, 5, "ghdl:") == 0) {
            // An elaborated VHDL unit of the work library in the current folder.
            argv = {"ghdl", "-r", options.design.substr(5), "--vpi=" + VpiRun::modulePath()};
        } else {
            if (!fs::is_regular_file(options.design)) {
                error = "cannot simulate \"" + options.design + "\": no such file";
                return false;
            }
            argv = {"vvp", "-M", VpiRun::moduleDir(), "-m", "osk_live", options.design};
        }
        auto simulator = std::make_unique<VpiRun>(m_output);
        std::unique_ptr<WdbWriter> writer = simulator->start(argv, dir, options.top);
        IReader* reader = writer->getReader();
        m_simulator = std::move(simulator);
        m_writer = std::move(writer);
        m_timeout = options.timeout;
        m_liveReader.store(reader);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_started = true;
    m_precision = m_simulator->precision();
    m_statusText = "Paused";
    m_detailText = "ready at time 0";
    m_thread = std::thread([this] { threadMain(); });
    m_threadId.store(m_thread.get_id());
    return true;
}

void EngineControl::stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
        m_changed.notify_all();
        if (m_thread.joinable() && std::this_thread::get_id() != m_threadId.load())
            thread = std::move(m_thread);
    }
    if (thread.joinable())
        thread.join();
}

size_t EngineControl::getLiveMemoryBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started && m_writer ? m_writer->memoryBytes() : 0;
}

bool EngineControl::hasEnded() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended || m_stopRequested;
}

const IDataObj* EngineControl::findObject(const std::string& name) const {
    IReader* reader = m_liveReader.load();
    if (!reader)
        throw CommandErrorException("the engine has not started");
    const IDataObj* obj = reader->findDataObject(name);
    const IType* type = obj ? obj->getType() : nullptr;
    if (!type || type->isInstanceOf(kAbsentTypeId))
        throw CommandErrorException("no object named " + name + " in this simulation");
    return obj;
}

// ---------------------------------------------------------------------------
// The engine's thread.

void EngineControl::onEngine(const std::function<void()>& work) const {
    if (std::this_thread::get_id() == m_threadId.load()) {
        work();  // a handler calling back: already on the engine's thread
        return;
    }
    auto task = std::make_shared<Task>();
    task->work = work;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stopRequested)
        throw Orvo::InterruptException("the engine has been shut down");
    if (!m_started)
        throw CommandErrorException("the engine has not started");
    m_tasks.push_back(task);
    m_changed.notify_all();
    // A task that the thread has taken is always completed: `work` refers to
    // our caller's data, so we may not leave before it is done.
    m_changed.wait(lock, [&] { return task->done || (m_stopped && !task->taken); });
    if (!task->done)
        throw Orvo::InterruptException("the engine has been shut down");
    if (task->error)
        std::rethrow_exception(task->error);
}

void EngineControl::threadMain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopRequested)
            break;
        if (!m_tasks.empty()) {
            std::shared_ptr<Task> task = m_tasks.front();
            m_tasks.pop_front();
            task->taken = true;
            lock.unlock();
            try {
                task->work();
            } catch (...) {
                task->error = std::current_exception();
            }
            lock.lock();
            task->done = true;
            m_changed.notify_all();
            continue;
        }
        if (m_running && m_simulator) {
            stepSimulatorLocked(lock);
            continue;
        }
        if (m_follow && !m_followEnded) {
            stepFollowLocked(lock);
            continue;
        }
        if (m_running) {
            if (stepLocked(lock))
                m_changed.wait_for(lock, kPaceTick);
            continue;
        }
        m_changed.wait(lock, [this] { return m_stopRequested || !m_tasks.empty() || m_running; });
    }
    // Waiting callers leave with an interruption; tasks not taken are dropped.
    m_stopped = true;
    m_tasks.clear();
    const bool wasRunning = m_running;
    m_running = false;
    m_runCompleted = m_runStarted;
    m_statusText = "Stopped";
    m_detailText = "the engine has been shut down";
    m_changed.notify_all();
    lock.unlock();
    (void)wasRunning;
    finishResult();
}

// One step of a run; true when a paced run must wait for the wall clock.
bool EngineControl::stepLocked(std::unique_lock<std::mutex>& lock) {
    if (m_breakRequested) {
        lock.unlock();
        endRun(Event::Paused, "stopped by a break");
        lock.lock();
        return false;
    }
    if (m_timeout > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_runStartWall).count() >
            m_timeout) {
        // The run did not end in time: it is broken off and reported as such.
        lock.unlock();
        send(Event::Timeout, "the run took longer than its bound");
        endRun(Event::Paused, "stopped: the run took longer than its bound");
        lock.lock();
        return false;
    }
    int64_t limit = m_runTarget;
    const int64_t pace = m_pace.load();
    if (pace > 0) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_runStartWall)
                .count();
        const double reached =
            static_cast<double>(m_runStartSim) + static_cast<double>(pace) * seconds;
        if (reached < static_cast<double>(limit))
            limit = static_cast<int64_t>(reached);
        if (limit <= m_sim)
            return true;
    }
    // A step spans a stretch of simulated time sized to hold about
    // kStepTransitions: between steps the engine hears breaks and calls.
    if (m_sim < limit && limit - m_sim > m_stepSpan)
        limit = m_sim + m_stepSpan;
    lock.unlock();
    {
        WdbWriter::Batch batch(*m_writer);
        const auto& streams = m_source->design().streams;
        const size_t appended = m_record->drain(limit, [&](const ReplayItem& item) {
            const uint32_t signal = m_streamMap[item.stream];
            if (signal == Wdb::kNone)
                return;
            switch (streams[item.stream].encoding) {
            case Wdb::Encoding::Bits:
                m_writer->appendPackedLogic(signal, item.time, item.data);
                break;
            case Wdb::Encoding::Real: {
                const uint64_t bits = Wdb::getU64(item.data);
                double value;
                std::memcpy(&value, &bits, sizeof value);
                m_writer->appendReal(signal, item.time, value);
                break;
            }
            case Wdb::Encoding::Word:
                m_writer->appendPhysical(signal, item.time,
                                         static_cast<int64_t>(Wdb::getU64(item.data)));
                break;
            case Wdb::Encoding::Text:
                m_writer->appendText(
                    signal, item.time,
                    std::string(reinterpret_cast<const char*>(item.data), item.size));
                break;
            }
        });
        if (appended > 4 * kStepTransitions && m_stepSpan > 1)
            m_stepSpan /= 2;
        else if (appended < kStepTransitions / 4 && m_stepSpan < kMax / 4)
            m_stepSpan *= 2;
        m_sim = limit;
        if (limit > m_frontier) {
            m_frontier = limit;
            m_writer->setLatestTime(m_frontier);
        }
    }
    try {
        m_vcd->advance(m_sim);
    } catch (const std::exception& e) {
        m_output.printError("ERROR: the dump file could not be written: " + std::string(e.what()));
    }
    m_time.store(m_sim);
    if (m_sim >= m_runTarget) {
        if (m_sim >= m_endTime) {
            m_finishedDesign = true;
            endRun(Event::Finished, "the design has nothing more to simulate");
        } else {
            endRun(Event::Paused, "the run reached its time");
        }
    }
    lock.lock();
    return false;
}

// One step of a simulator's run: records what it sent and hears how it stopped.
void EngineControl::stepSimulatorLocked(std::unique_lock<std::mutex>& lock) {
    const bool breakNow = m_breakRequested && !m_breakSent;
    m_breakSent = m_breakSent || breakNow;
    lock.unlock();
    if (breakNow)
        m_simulator->requestBreak();
    if (m_timeout > 0 && !m_timedOut &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_runStartWall).count() >
            m_timeout) {
        // The run did not end in time: it is broken off and reported as such.
        m_timedOut = true;
        m_simulator->requestBreak();
    }
    VpiRun::Stop stop;
    bool stopped = false;
    try {
        stopped = m_simulator->pump(std::chrono::milliseconds(10), stop);
    } catch (const std::exception& e) {
        m_output.printError("ERROR: " + std::string(e.what()) + "\n");
        m_simulator->finish();
        stop.kind = VpiRun::Stop::Ended;
        stop.where = "sent data that cannot be read";
        stopped = true;
    }
    m_sim = m_simulator->time();
    m_time.store(m_sim);
    if (stopped) {
        if (stop.kind == VpiRun::Stop::Finished) {
            m_finishedDesign = true;
            endRun(Event::Finished, "the simulation has finished");
        } else if (stop.kind == VpiRun::Stop::Ended) {
            m_finishedDesign = true;
            m_output.printError("ERROR: the simulator " + stop.where + " at " + formatTime(m_sim) +
                                "; what it sent is kept\n");
            endRun(Event::Finished, "the simulator ended unexpectedly");
        } else if (m_timedOut) {
            send(Event::Timeout, "the run took longer than its bound");
            endRun(Event::Paused, "stopped: the run took longer than its bound");
        } else if (stop.reason == OSK_VPI_STOP_TASK) {
            const std::string detail = "stopped by $stop at " + stop.where;
            m_output.print("Stopped by $stop at " + stop.where + ", time " + formatTime(m_sim) +
                           "\n");
            endRun(Event::Paused, detail.c_str());
        } else if (stop.reason == OSK_VPI_STOP_BREAK) {
            endRun(Event::Paused, "stopped by a break");
        } else {
            endRun(Event::Paused, "the run reached its time");
        }
    }
    lock.lock();
}

// Records what the followed dump holds by now; hears its end.
void EngineControl::stepFollowLocked(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    bool more = true;
    try {
        more = m_follow->pump(std::chrono::milliseconds(20));
    } catch (const std::exception& e) {
        m_output.printError("ERROR: " + std::string(e.what()) + "; what was read is kept\n");
        more = false;
    }
    m_sim = m_follow->time();
    m_time.store(m_sim);
    if (!more) {
        m_followEnded = true;
        m_finishedDesign = true;
        m_output.print("The followed dump has ended at " + formatTime(m_sim) + "\n");
        setStatus(Event::Finished, "Finished", "the followed dump has ended");
        send(Event::Finished, formatTime(m_sim));
    }
    lock.lock();
}

void EngineControl::refuseFollowed(const char* operation) const {
    if (m_follow)
        throw CommandErrorException(std::string(operation) +
                                    " is not available for a followed VCD: the simulator "
                                    "writing it runs on its own");
}

void EngineControl::endRun(int type, const char* detail) {
    uint64_t run;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return;
        m_running = false;
        m_breakRequested = false;
        m_state = type;
        m_statusText = type == Event::Finished ? "Finished" : "Paused";
        m_detailText = detail;
        run = m_runStarted;
    }
    // Handlers hear of the end before the run call returns.
    send(type, formatTime(m_sim));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runCompleted = std::max(m_runCompleted, run);
    m_changed.notify_all();
}

void EngineControl::send(int type, const std::string& text) {
    std::vector<IEventHandler*> handlers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handlers = m_handlers;
    }
    const Event event(type, m_time.load(), text);
    for (IEventHandler* handler : handlers)
        handler->handleEvent(event);
}

void EngineControl::setStatus(int state, const char* status, const char* detail) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
    m_statusText = status;
    m_detailText = detail;
}

void EngineControl::finishResult() {
    if (m_resultWritten || !m_writer)
        return;
    m_resultWritten = true;
    if (m_vcd)
        m_vcd->close();
    if (m_simulator)
        m_simulator->finish();  // what it sends before it ends is recorded
    if (m_follow && !m_followEnded) {
        try {
            m_follow->pump(std::chrono::milliseconds(0));  // what is there by now
        } catch (const std::exception& e) {
            m_output.printError("ERROR: " + std::string(e.what()) + "; what was read is kept\n");
        }
    }
    m_followEnded = true;
    try {
        m_writer->finish();
    } catch (const std::exception& e) {
        m_output.printError(
            "ERROR: the result of the run could not be written: " + std::string(e.what()) + "\n");
    }
}

void EngineControl::requireDump() const {
    refuseFollowed("vcd");
    if (m_simulator)
        throw CommandErrorException(
            "vcd is not supported for a simulator's run: the design's own $dumpvars writes a VCD");
}

[[noreturn]] void EngineControl::unsupported(const char* operation) const {
    throw CommandErrorException(std::string(operation) + " is not supported by this engine");
}

// ---------------------------------------------------------------------------
// Runs.

void EngineControl::beginRun(int64_t length) const {
    uint64_t run = 0;
    onEngine([&] {
        auto* self = const_cast<EngineControl*>(this);
        if (self->hasEnded())
            throw CommandErrorException("the simulation has ended");
        if (self->m_finishedDesign)
            throw CommandErrorException(
                "the design has nothing more to simulate; use restart to run it again");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_running)
                throw CommandErrorException("a run is already in progress");
        }
        const bool all = length >= kMax - m_sim;
        if (m_simulator)
            self->m_runTarget = all ? kMax : m_sim + length;
        else
            self->m_runTarget = all ? m_endTime : std::min(m_sim + length, m_endTime);
        self->m_runStartSim = m_sim;
        self->m_runStartWall = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            self->m_running = true;
            self->m_breakRequested = false;
            self->m_state = Event::Running;
            self->m_statusText = "Running";
            self->m_detailText = m_runTarget == kMax ? std::string("running until the end")
                                                     : "running to " + formatTime(m_runTarget);
            self->m_breakSent = false;
            self->m_timedOut = false;
            run = ++self->m_runStarted;
        }
        if (m_simulator) {
            if (all)
                m_simulator->runAll();
            else
                m_simulator->runFor(length);
        }
        self->send(Event::Running, formatTime(m_runTarget == kMax ? m_sim : m_runTarget));
    });
    if (std::this_thread::get_id() != m_threadId.load())
        waitForRun(run);
}

void EngineControl::waitForRun(uint64_t run) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_runCompleted >= run || m_stopped || m_stopRequested; });
    if (m_runCompleted < run)
        throw Orvo::InterruptException("the run was interrupted by the shut-down of the engine");
}

void EngineControl::runFor(int64_t time) const {
    refuseFollowed("run");
    if (time < 0)
        throw CommandErrorException("cannot run for a negative time");
    beginRun(time);
}

void EngineControl::runContinue() const {
    refuseFollowed("run");
    beginRun(kMax);
}

void EngineControl::runBreak() const {
    refuseFollowed("break");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running) {
        m_breakRequested = true;
        m_changed.notify_all();
    }
}

void EngineControl::runRestart() const {
    refuseFollowed("restart");
    onEngine([this] {
        auto* self = const_cast<EngineControl*>(this);
        if (self->hasEnded())
            throw CommandErrorException("the simulation has ended");
        self->endRun(Event::Paused, "stopped for a restart");
        if (self->m_simulator) {
            try {
                self->m_simulator->restart();
            } catch (const std::exception& e) {
                self->m_finishedDesign = true;
                throw CommandErrorException(e.what());
            }
        }
        // The replay is the same every time: the live result keeps what it
        // holds and grows again once the new run passes the time it reached.
        self->m_sim = 0;
        self->m_finishedDesign = false;
        self->m_time.store(0);
        if (self->m_vcd)
            self->m_vcd->close();
        self->setStatus(Event::Restarted, "Paused", "restarted at time 0");
        self->send(Event::Restarted, formatTime(0));
        self->setStatus(Event::Paused, "Paused", "restarted at time 0");
        self->send(Event::Paused, formatTime(0));
    });
}

EngineStatus EngineControl::getStatus() {
    std::lock_guard<std::mutex> lock(m_mutex);
    EngineStatus status;
    status.time = m_time.load();
    status.state = m_state;
    status.statusText = m_statusText;
    status.detailText = m_detailText;
    return status;
}

bool EngineControl::quit(bool, bool wait) const {
    auto* self = const_cast<EngineControl*>(this);
    auto work = [self] {
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (self->m_ended)
                return;
        }
        self->endRun(Event::Paused, "stopped by quit");
        self->finishResult();
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_ended = true;
            self->m_state = Event::Finished;
            self->m_statusText = "Finished";
            self->m_detailText = "the simulation has ended";
        }
        self->send(Event::Finished, formatTime(self->m_sim));
    };
    if (wait || std::this_thread::get_id() == m_threadId.load()) {
        onEngine(work);
        return true;
    }
    // Without waiting: the engine ends the run and reports it on its thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopRequested)
        throw Orvo::InterruptException("the engine has been shut down");
    if (!m_started)
        throw CommandErrorException("the engine has not started");
    auto task = std::make_shared<Task>();
    task->work = work;
    m_tasks.push_back(task);
    m_changed.notify_all();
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
    if (!handler)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IEventHandler* h : m_handlers)
        if (h == handler)
            return;
    m_handlers.push_back(handler);
}

void EngineControl::unregisterEventHandler(IEventHandler* handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        if (*it == handler) {
            m_handlers.erase(it);
            return;
        }
    }
}

void EngineControl::setEngineRadix(Radix radix) {
    m_radix.store(radix);
}

Radix EngineControl::getEngineRadix() {
    return static_cast<Radix>(m_radix.load());
}

int EngineControl::getPrecision() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_precision;
}

void EngineControl::getImmediateValue(IDataObj* obj, String& out, Radix radix) const {
    if (!obj)
        throw CommandErrorException("no object given");
    const IDataObj* live = findObject(obj->getFullName().str());
    Value value;
    m_liveReader.load()->getValue(live, m_time.load(), ValueFormat(radix, 0, false), value);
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
    if (!m_liveReader.load())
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

void EngineControl::vcdDumpFile(const String& path) const {
    requireDump();
    onEngine([&] { m_vcd->setPath(path.str()); });
}

void EngineControl::vcdFlush() const {
    requireDump();
    onEngine([&] { m_vcd->flush(); });
}

void EngineControl::vcdSetDumpOn() const {
    requireDump();
    onEngine([&] { m_vcd->dumpOn(m_sim); });
}

void EngineControl::vcdSetDumpOff() const {
    requireDump();
    onEngine([&] { m_vcd->dumpOff(m_sim); });
}

void EngineControl::vcdSelectBlock(IBlock* block, int) const {
    requireDump();
    if (block)
        unsupported("Dumping a single block");
    onEngine([&] { m_vcd->start(m_sim); });
}

void EngineControl::vcdDumpAll() const {
    requireDump();
    onEngine([&] { m_vcd->dumpAll(m_sim); });
}

void EngineControl::vcdSetDumpLimit(int64_t bytes) const {
    requireDump();
    onEngine([&] { m_vcd->setLimit(bytes); });
}

void EngineControl::velktclInitDone() const {
    // Nothing waits for the interpreter's start-up in this engine.
}

// ---------------------------------------------------------------------------
// What a replay cannot do.

void EngineControl::trace(bool) {
    unsupported("trace");
}
int EngineControl::addBreakpoint(const BreakPoint&) const {
    unsupported("addBreakpoint");
}
void EngineControl::deleteBreakpoint(int) const {
    unsupported("deleteBreakpoint");
}
void EngineControl::deleteAllBreakpoints() const {
    unsupported("deleteAllBreakpoints");
}
void EngineControl::getBreakpoints(std::vector<BreakpointListEntry>&) const {
    unsupported("getBreakpoints");
}
const IBlock* EngineControl::getEngineScope() const {
    unsupported("getEngineScope");
}
void EngineControl::setEngineScope(const IBlock*) {
    unsupported("setEngineScope");
}
void EngineControl::setArraySizeLimit(int) const {
    unsupported("setArraySizeLimit");
}
void EngineControl::setMaxTraceableSize(unsigned int) const {
    unsupported("setMaxTraceableSize");
}
void EngineControl::registerValueInterest(const IDataObj*) const {
    unsupported("registerValueInterest");
}
void EngineControl::unregisterValueInterest(const IDataObj*) const {
    unsupported("unregisterValueInterest");
}
void EngineControl::updateRegisteredValues() const {
    unsupported("updateRegisteredValues");
}
void EngineControl::getRegisteredValue(IDataObj*, String&, Radix) const {
    unsupported("getRegisteredValue");
}
void EngineControl::getImmediateBlockValues(IBlock*, std::map<IDataObj*, String>&, Radix) const {
    unsupported("getImmediateBlockValues");
}
void EngineControl::putImmediateValue(IDataObj*, const String&, Radix) const {
    unsupported("putImmediateValue");
}
void EngineControl::addForcedValue(IDataObj*, const ForceCriteria&) const {
    unsupported("addForcedValue");
}
void EngineControl::deleteForcedValue(IDataObj*) const {
    unsupported("deleteForcedValue");
}
void EngineControl::getDrivers(IDataObj*, std::map<IObject*, std::vector<DriverInfo>>&) const {
    unsupported("getDrivers");
}
void EngineControl::getLoad(IDataObj*, std::map<IObject*, std::vector<LoadInfo>>&) const {
    unsupported("getLoad");
}
void EngineControl::runStepIn() const {
    unsupported("runStepIn");
}
void EngineControl::ntraceStop() const {
    unsupported("ntraceStop");
}
void EngineControl::ntraceSelectBlock(IBlock*, bool, bool) const {
    unsupported("ntraceSelectBlock");
}
void EngineControl::ptraceStart() const {
    unsupported("ptraceStart");
}
void EngineControl::ptraceStop() const {
    unsupported("ptraceStop");
}
void EngineControl::ltraceStart() const {
    unsupported("ltraceStart");
}
void EngineControl::ltraceStop() const {
    unsupported("ltraceStop");
}
void EngineControl::sdfAnnotate(AnnotationType, const String&, IBlock*, bool, bool) const {
    unsupported("sdfAnnotate");
}
void EngineControl::specifyPathPulse(int64_t, int64_t) const {
    unsupported("specifyPathPulse");
}
void EngineControl::specifyPulseStyle(PulseStyle) const {
    unsupported("specifyPulseStyle");
}
void EngineControl::specifyShowCancelled(bool) const {
    unsupported("specifyShowCancelled");
}
void EngineControl::saifOpen(IBlock*, const String&, bool, int) const {
    unsupported("saifOpen");
}
void EngineControl::saifClose() const {
    unsupported("saifClose");
}
int EngineControl::addCondition(const Condition&) {
    unsupported("addCondition");
}
void EngineControl::deleteCondition(const std::string&) {
    unsupported("deleteCondition");
}
void EngineControl::deleteCondition(int) {
    unsupported("deleteCondition");
}
void EngineControl::deleteAllConditions() {
    unsupported("deleteAllConditions");
}
void EngineControl::getConditions(std::vector<ConditionListEntry>&) const {
    unsupported("getConditions");
}
void EngineControl::readVcd(const String&) const {
    unsupported("readVcd");
}
void EngineControl::compareVcd(int64_t, int64_t) const {
    unsupported("compareVcd");
}
void EngineControl::debugCommand(const String&) const {
    unsupported("debugCommand");
}
void EngineControl::addWave(const std::vector<const IObject*>&, const String&, bool) const {
    unsupported("addWave");
}

}  // namespace Engine
}  // namespace Tolvan
