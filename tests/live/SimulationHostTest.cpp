// The simulation host with the real engine: whole runs across the viewer's
// thread, the run thread and the engine's thread, the hand-over of the live
// database, the dialogs, clean-up and conversion to static.

#include <Osk_Model/SimulationHost.h>

#include "../platform/Tolvan/EngineTestSupport.h"
#include "ViewerFakes.h"

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/SimControlProxy.h>
#include <Osk_Model/VelkTclFactory.h>
#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/VelkTcl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include <poll.h>
#include <unistd.h>

using namespace Osk_Model;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Times count in units where kNs is one nanosecond, so kSampleEnd, 5000 * kNs, is the sample's end
// at 5 us, which the console reports as "5 us".
constexpr int64_t kNs = 1000000;
constexpr int64_t kSampleEnd = 5000 * kNs;
// Longest any wait in these tests blocks before it counts as failed.
constexpr auto kBound = std::chrono::seconds(20);

using Console = livetest::ScriptedConsole<Osk_Model::IConsole>;

// Every transition of every leaf signal, as text.
void dumpObject(const Tolvan::IReader& reader, const Tolvan::IDataObj* obj, int64_t end,
                std::ostringstream& out) {
    // Compound objects have no transitions of their own, so the walk recurses into each child and
    // prints only leaves.
    if (const auto* compound = dynamic_cast<const Tolvan::ICompoundDataObj*>(obj)) {
        for (int i = 0; i < compound->getNumChildren(); ++i)
            dumpObject(reader, compound->getChild(i), end, out);
        return;
    }
    std::vector<Tolvan::Transition> transitions;
    // Reads every transition from 0 up to end in binary, then prints one line per leaf as "name:
    // time=logicstring ...".
    reader.getTransitions(obj, 0, end, 0, Tolvan::ValueFormat(Tolvan::RadixBinary, 0, false),
                          transitions);
    out << obj->getFullName().str() << ":";
    for (const Tolvan::Transition& t : transitions)
        out << " " << t.time << "=" << t.value.getLogic() << t.value.getString();
    out << "\n";
}

// Walks the scope tree depth first, signals before child scopes, so two readers with the same
// hierarchy and data give identical text.
std::string dumpReader(const Tolvan::IReader& reader, int64_t end) {
    std::ostringstream out;
    std::function<void(const Tolvan::IScope*)> walk = [&](const Tolvan::IScope* scope) {
        for (int i = 0; i < scope->getNumSignals(); ++i)
            dumpObject(reader, scope->getSignal(i), end, out);
        for (int i = 0; i < scope->getNumChildren(); ++i)
            walk(scope->getChild(i));
    };
    walk(reader.getTopScope());
    return out.str();
}

const char* eventName(const Osk_Common::Event* event) {
    if (auto* e = dynamic_cast<const SimulationHost::StateChangedEvent*>(event)) {
        static const char* const kNames[] = {"Idle", "Starting", "Paused", "Running", "Finished"};
        // The names are indexed by the state's value, so their order must follow the host's
        // states.
        return kNames[e->getState()];
    }
    if (dynamic_cast<const SimulationHost::SetStateEvent*>(event))
        return "SetState";
    if (dynamic_cast<const SimulationHost::ElaborateStartedEvent*>(event))
        return "ElaborateStarted";
    if (dynamic_cast<const SimulationHost::ElaborateDoneEvent*>(event))
        return "ElaborateDone";
    if (dynamic_cast<const SimulationHost::TimeoutEvent*>(event))
        return "Timeout";
    return "other";
}

// The viewer's side of the host: records its events and puts the host into
// the states the engine asks for, on whichever thread the request comes.
class HostViewer : public Osk_Common::Observer {
public:
    explicit HostViewer(SimulationHost& host)
        : m_host(host) {
        m_host.attach(this);
    }
    ~HostViewer() override { m_host.detach(this); }

    bool update(const Osk_Common::Event* event) override {
        // The SetState request is applied before the lock is taken, so if setState announces the
        // new state through update again, that nested call can still lock the non-recursive mutex.
        if (auto* set = dynamic_cast<const SimulationHost::SetStateEvent*>(event))
            m_host.setState(set->getState());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.push_back(eventName(event));
        // Wakes any waitFor, which may be running on another thread.
        m_changed.notify_all();
        return true;
    }
    std::vector<std::string> names() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }
    // Waits until the host announces that it is in `state`, counting from `from` events.
    bool waitFor(const std::string& name, size_t from = 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Only events from index from onward count, clamped to the list's size, so an earlier
        // announcement of the same name is ignored; gives up after kBound and returns false.
        return m_changed.wait_for(lock, kBound, [&] {
            return std::find(m_names.begin() + static_cast<long>(std::min(from, m_names.size())),
                             m_names.end(), name) != m_names.end();
        });
    }
    // Taken before an action to give the from index for a later waitFor.
    size_t count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names.size();
    }

private:
    SimulationHost& m_host;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_names;
};

class SimulationHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own empty directory under the build tree, named after the test, so it
        // never sees files left by earlier runs.
        dir = fs::path(OSK_TEST_BINARY_DIR) / "host" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Ends any run a failed test left behind without converting it, then closes a live
        // database that is still open.
        host.cleanUpSimulation(false);
        if (IDatabase* db = host.getLiveDatabase()) {
            // Four yes answers, so any quit question the close raises is answered without waiting.
            liaison.yesNo.assign(4, true);
            db->close();
        }
    }

    std::string sample(const std::string& options = std::string()) const {
        // Command line for the sample engine with logging off and its files in the test's
        // directory; extra options are appended.
        return "sample -nolog -dir " + dir.string() + " " + options;
    }
    // Prepares and starts a run, hands it its live database and waits until
    // the interpreter reads the console.
    void startRun(const std::string& commandLine,
                  const Osk_Common::StringArray& configurations = Osk_Common::StringArray()) {
        // Order is fixed: the run must announce Starting before it can take its live database, and
        // ElaborateDone marks the point where the interpreter waits for console input.
        ASSERT_TRUE(host.prepareSimulation(commandLine, "", "", false));
        host.runSimulation();
        ASSERT_TRUE(viewer.waitFor("Starting"));
        host.createLiveDatabase(list, configurations);
        ASSERT_TRUE(viewer.waitFor("ElaborateDone"));
    }
    void runToTheEnd() {
        // Counted first, so a Finished announced by an earlier run cannot satisfy the wait.
        const size_t from = viewer.count();
        console.type("run all");
        ASSERT_TRUE(viewer.waitFor("Finished", from));
    }

    // Declared first, so it exists before and after every other member of the fixture.
    livetest::Watchdog watchdog{"a simulation host test"};
    fs::path dir;
    Console console;
    OskTest::RecordingLiaison liaison;
    OskTest::RecordingFileFactory files;
    // Uses files and liaison, which are declared above it and so are constructed first.
    DatabaseList list{files, liaison};
    VelkTclFactory tclFactory;
    // Built after the console, liaison and both factories it takes; the viewer below attaches to
    // it on construction and detaches in its destructor, before the host is destroyed.
    SimulationHost host{nullptr, nullptr, liaison, files, console, tclFactory};
    HostViewer viewer{host};
};

TEST_F(SimulationHostTest, RunsAWholeSimulationAcrossThreeThreads) {
    // Paced so that the run cannot end before the break below, however
    // loaded the machine: the whole sample would take 5 s of wall time.
    startRun(sample("-pace 1 us"));
    IDatabase* db = host.getLiveDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getType(), IDatabase::Live);
    // The live database is named after the design with "_live.wdb", in the run directory.
    EXPECT_EQ(db->getPath().str(), (dir / "sample_live.wdb").string());
    EXPECT_EQ(list.getActiveDatabase(), db);
    // With no configurations given, exactly one default wave configuration is created.
    EXPECT_THAT(files.created, ElementsAre("Default.wcfg"));
    EXPECT_EQ(host.getReader(), db->getReader());
    EXPECT_THAT(viewer.names(), ElementsAre("Starting", "ElaborateStarted", "ElaborateDone"));

    // While the engine runs, the viewer reads windows of the live data.
    console.type("run all");
    ASSERT_TRUE(viewer.waitFor("Running"));
    const Tolvan::IReader& live = *db->getReader();
    const Tolvan::IDataObj* clk = live.findDataObject("/top/clk");
    int64_t seen = 0;
    // Polls while the engine keeps writing: every transition read must lie at or before the latest
    // time just read, and once time has passed 0 the clock must show at least one transition.
    ASSERT_TRUE(livetest::waitUntil([&] {
        db->updateLatestTime();
        const int64_t latest = db->getLatestTime();
        std::vector<Tolvan::Transition> window;
        live.getTransitions(clk, 0, latest + 1, 0, Tolvan::ValueFormat(), window);
        for (const Tolvan::Transition& t : window)
            EXPECT_LE(t.time, latest);
        if (latest > 0) {
            EXPECT_FALSE(window.empty());
        }
        seen = latest;
        // Stops at 200 ns of simulated time, well before the paced run can end.
        return latest >= 200 * kNs;
    }));
    // Breaks through the engine's control directly rather than through the console.
    host.getEngineSimulationControl()->runBreak();
    ASSERT_TRUE(viewer.waitFor("Paused"));
    db->updateLatestTime();
    EXPECT_GE(db->getLatestTime(), seen);
    // Still short of the sample's end, so the break landed mid-run.
    EXPECT_LT(db->getLatestTime(), kSampleEnd);

    // Turning pacing off lets the rest of the run finish quickly.
    ASSERT_TRUE(console.command("pace off"));
    runToTheEnd();
    EXPECT_EQ(host.getState(), SimulationHost::Finished);
    db->updateLatestTime();
    EXPECT_EQ(db->getLatestTime(), kSampleEnd);
    ASSERT_TRUE(console.command("show time"));
    EXPECT_THAT(console.output(), HasSubstr("5 us\n"));
    console.type("quit");

    // Passing true converts the finished run, so the live database switches to the run's result
    // file and loses its simulation control.
    host.cleanUpSimulation(true);
    EXPECT_EQ(host.getEngineSimulationControl(), nullptr);
    EXPECT_EQ(host.getReader(), nullptr);
    EXPECT_THAT(console.output(), HasSubstr("\nThe simulation has terminated.\n"));
    // The database now reads the run's result file: the same data as the sample.
    EXPECT_EQ(db->getSimulationControl(), nullptr);
    Tolvan::FakeStaticSimClient sample;
    // Reads one unit past the end, so a transition at kSampleEnd itself is compared.
    EXPECT_EQ(dumpReader(*db->getReader(), kSampleEnd + 1),
              dumpReader(*sample.getReader(), kSampleEnd + 1));

    // Closing the only database returns the host to Idle, and no question is asked because the run
    // has already ended.
    db->close();
    EXPECT_EQ(host.getState(), SimulationHost::Idle);
    EXPECT_EQ(host.getLiveDatabase(), nullptr);
    EXPECT_EQ(list.getNumDatabases(), 0);
    EXPECT_TRUE(liaison.asked.empty());
}

TEST_F(SimulationHostTest, AsksBeforeQuittingARunningSimulation) {
    startRun(sample("-pace 1 us"));
    console.type("run all");
    ASSERT_TRUE(viewer.waitFor("Running"));
    Tolvan::ISimulationControl* engine = host.getEngineSimulationControl();

    liaison.yesNo = {false};
    // A No to the quit question refuses the new run, and the current engine keeps running.
    EXPECT_FALSE(host.prepareSimulation(sample(), "", "", false));
    EXPECT_THAT(liaison.asked, ElementsAre("yesno|Quit Simulation|Quit the current simulation?"));
    EXPECT_EQ(host.getEngineSimulationControl(), engine);
    EXPECT_EQ(engine->getStatus().statusText.str(), "Running");

    // Yes: the run is broken off and quit; the new run is not prepared yet.
    liaison.yesNo = {true};
    const size_t from = viewer.count();
    // After Yes the host keeps its engine pointer; the old run reaches Finished, waited for from
    // the count taken before.
    EXPECT_TRUE(host.prepareSimulation(sample(), "", "", false));
    EXPECT_EQ(liaison.asked.size(), 2u);
    EXPECT_EQ(host.getEngineSimulationControl(), engine);
    ASSERT_TRUE(viewer.waitFor("Finished", from));
    EXPECT_EQ(engine->getStatus().statusText.str(), "Finished");
    EXPECT_EQ(engine->getStatus().detailText.str(), "the simulation has ended");
}

TEST_F(SimulationHostTest, AsksBeforeOverwritingAFinishedRun) {
    startRun(sample());
    runToTheEnd();
    IDatabase* first = host.getLiveDatabase();

    liaison.yesNo = {false};
    // A No to the overwrite question keeps the finished run, its database and the Finished state.
    EXPECT_FALSE(host.prepareSimulation(sample(), "", "", false));
    EXPECT_THAT(liaison.asked,
                ElementsAre("yesno|Overwrite Simulation|Overwrite the most recent simulation?"));
    EXPECT_EQ(host.getLiveDatabase(), first);
    EXPECT_EQ(host.getState(), SimulationHost::Finished);

    liaison.yesNo = {true};
    const size_t from = viewer.count();
    // Yes discards the old live database and returns to Idle, with an engine control already in
    // place for the next run.
    EXPECT_TRUE(host.prepareSimulation(sample(), "", "", false));
    EXPECT_EQ(host.getLiveDatabase(), nullptr);
    EXPECT_EQ(list.getNumDatabases(), 0);
    EXPECT_EQ(host.getState(), SimulationHost::Idle);
    EXPECT_TRUE(viewer.waitFor("Idle", from));
    EXPECT_NE(host.getEngineSimulationControl(), nullptr);
    // The overwritten run was ended on the way.
    EXPECT_THAT(console.output(), HasSubstr("\nThe simulation has terminated.\n"));

    host.runSimulation();
    ASSERT_TRUE(viewer.waitFor("Starting", from));
    host.createLiveDatabase(list, Osk_Common::StringArray());
    ASSERT_NE(host.getLiveDatabase(), nullptr);
    EXPECT_EQ(list.getNumDatabases(), 1);
    // The console has seen two runs start and only the first one end.
    EXPECT_EQ(console.started(), 2);
    EXPECT_EQ(console.ended(), 1);
}

TEST_F(SimulationHostTest, ClosingTheLiveDatabaseWhileRunningAsksFirst) {
    startRun(sample("-pace 1 us"));
    console.type("run all");
    ASSERT_TRUE(viewer.waitFor("Running"));
    IDatabase* db = host.getLiveDatabase();

    liaison.yesNo = {false};
    // Closing while running asks first; No leaves the database in the list and held by the host.
    db->close();
    EXPECT_THAT(liaison.asked, ElementsAre("yesno|Quit Simulation|Quit the current simulation?"));
    EXPECT_EQ(list.getNumDatabases(), 1);
    EXPECT_EQ(host.getLiveDatabase(), db);

    liaison.yesNo = {true};
    const size_t from = viewer.count();
    db->close();
    EXPECT_EQ(list.getNumDatabases(), 0);
    EXPECT_EQ(host.getLiveDatabase(), nullptr);
    ASSERT_TRUE(viewer.waitFor("Finished", from));
    // The database is already gone, so cleaning up with conversion has nothing to convert.
    host.cleanUpSimulation(true);  // nothing left to convert
}

TEST_F(SimulationHostTest, ReportsARunThatTimesOut) {
    // A small -timeout with 1 us pacing makes run all exceed its bound, so the host sends Timeout
    // and the engine then pauses.
    startRun(sample("-pace 1 us -timeout 0.05"));
    const size_t from = viewer.count();
    console.type("run all");
    ASSERT_TRUE(viewer.waitFor("Timeout", from));
    ASSERT_TRUE(viewer.waitFor("Paused", from));
    EXPECT_THAT(host.getEngineSimulationControl()->getStatus().detailText.str(),
                HasSubstr("longer than its bound"));
}

TEST_F(SimulationHostTest, OpensTheGivenWaveConfigurations) {
    Osk_Common::StringArray configurations;
    configurations.add("a.wcfg");
    configurations.add("b.wcfg");
    startRun(sample(), configurations);
    // Given configurations are opened in order, and no default one is created.
    EXPECT_TRUE(files.created.empty());
    EXPECT_THAT(files.opened, ElementsAre("a.wcfg", "b.wcfg"));
    // Once per run: a second call changes nothing.
    host.createLiveDatabase(list, configurations);
    // Still only one database in the list.
    EXPECT_EQ(list.getNumDatabases(), 1);
}

TEST_F(SimulationHostTest, ReadsTheLogOptions) {
    const std::string log = (dir / "run.log").string();
    startRun("sample -dir " + dir.string() + " -log " + log);
    EXPECT_TRUE(fs::exists(log));
    console.type("quit");
    host.cleanUpSimulation(true);
    // Closes the first run's database so the second startRun begins with none open.
    host.getLiveDatabase()->close();

    // -nolog ends the scan: the -log after it is not read, and no log is written.
    const std::string other = (dir / "x.log").string();
    startRun("sample -dir " + dir.string() + " -nolog -log " + other);
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(SimulationHostTest, AFailedEngineStartStillEndsTheStartUp) {
    // The design file does not exist, yet preparation succeeds; the failure shows only once the
    // engine starts.
    ASSERT_TRUE(host.prepareSimulation("missing.wdb -nolog -dir " + dir.string(), "", "", false));
    host.runSimulation();
    // ElaborateDone still arrives while the host stays in Starting, so the viewer's start-up wait
    // ends.
    ASSERT_TRUE(viewer.waitFor("ElaborateDone"));
    EXPECT_EQ(host.getState(), SimulationHost::Starting);
    EXPECT_THAT(console.errors(), HasSubstr("does not exist"));
    host.createLiveDatabase(list, Osk_Common::StringArray());  // returns: there is no data
    EXPECT_EQ(host.getLiveDatabase(), nullptr);
    EXPECT_EQ(list.getNumDatabases(), 0);
    host.cleanUpSimulation(true);
    EXPECT_THAT(console.output(), HasSubstr("\nThe simulation has terminated.\n"));
}

TEST_F(SimulationHostTest, CleansUpARunThatNeverGotItsDatabase) {
    ASSERT_TRUE(host.prepareSimulation(sample(), "", "", false));
    host.runSimulation();
    ASSERT_TRUE(viewer.waitFor("Starting"));
    // Cleans up before createLiveDatabase is ever called; start-up still finishes with
    // ElaborateDone, and no database is made.
    host.cleanUpSimulation(true);
    EXPECT_EQ(host.getEngineSimulationControl(), nullptr);
    EXPECT_TRUE(viewer.waitFor("ElaborateDone"));
    EXPECT_EQ(host.getLiveDatabase(), nullptr);
}

// Standard output into a pipe that the test reads with a bound.
class StdoutPipe {
public:
    StdoutPipe() {
        // Flushes both the C++ and C buffers before descriptor 1 is swapped, so text written
        // earlier does not land in the pipe.
        std::cout.flush();
        std::fflush(stdout);
        EXPECT_EQ(::pipe(m_fds), 0);
        // A copy of the real standard output, restored in the destructor.
        m_saved = ::dup(1);
        ::dup2(m_fds[1], 1);
    }
    ~StdoutPipe() {
        // Flushes again so text still buffered goes into the pipe rather than to the restored
        // output.
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    // Reads until the text has come, or the bound has passed.
    bool waitFor(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (m_text.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            pollfd fd{m_fds[0], POLLIN, 0};
            // Waits at most 100 ms per round, so the overall bound is checked often; a read of
            // zero or less adds nothing.
            if (::poll(&fd, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(m_fds[0], buffer, sizeof buffer);
                if (n > 0)
                    m_text.append(buffer, static_cast<size_t>(n));
            }
        }
        return true;
    }
    const std::string& text() const { return m_text; }

private:
    int m_fds[2] = {-1, -1};
    int m_saved = -1;
    std::string m_text;
};

TEST_F(SimulationHostTest, SaysWhenTheInterpretersInputEnds) {
    {
        StdoutPipe out;
        startRun(sample());
        // Closing the console ends the interpreter's input; the only line printed must be its exit
        // notice.
        console.close();
        ASSERT_TRUE(out.waitFor("\n")) << out.text();
        EXPECT_EQ(out.text(), "Tcl thread exiting.\n");
    }
    // Conversion still happens: the database stays but loses its simulation control.
    host.cleanUpSimulation(true);
    ASSERT_NE(host.getLiveDatabase(), nullptr);
    EXPECT_EQ(host.getLiveDatabase()->getSimulationControl(), nullptr);
}

// The control that the viewer installs is what the interpreter's commands call.
class CountingProxy : public SimControlProxy {
public:
    using SimControlProxy::SimControlProxy;
    // Counts each runFor before forwarding, to show that console commands call through the
    // installed control.
    void runFor(int64_t time) const override {
        ++runs;
        SimControlProxy::runFor(time);
    }
    mutable std::atomic<int> runs{0};
};

TEST(VelkTclFactoryTest, MakesAnEngineWhoseCommandsGoThroughTheInstalledControl) {
    livetest::Watchdog watchdog("the factory test");
    const fs::path dir = fs::path(OSK_TEST_BINARY_DIR) / "host" / "factory";
    fs::create_directories(dir);
    Console console;
    VelkTclFactory factory;
    std::unique_ptr<Tolvan::ITclObject> tcl(
        factory.createTclObject("sample -dir " + dir.string(), "", console));
    // Passing nullptr returns the engine's own control without replacing it, as the next check,
    // that installing the proxy still returns own, shows.
    Tolvan::ISimulationControl* own = tcl->changeSimControl(nullptr);
    CountingProxy proxy(own);
    // The console treats the engine as idle whenever its own control reports a state other than
    // Running.
    console.setIdle([own] { return own->getStatus().state != Tolvan::Event::Running; });
    EXPECT_EQ(tcl->changeSimControl(&proxy), own);
    EXPECT_EQ(tcl->getSimulationControl(), &proxy);
    ASSERT_TRUE(tcl->startEngineProcess("", true));
    std::thread interpreter([&] {
        try {
            // The interpreter runs on its own thread; an Orvo::Exception on its way out is ignored
            // so the thread can end and be joined.
            tcl->startTcl("Orvo", nullptr, nullptr);
        } catch (const Orvo::Exception&) {
        }
    });
    ASSERT_TRUE(console.command("run 10 ns"));
    // The command went through the proxy exactly once and moved the engine to 10 ns.
    EXPECT_EQ(proxy.runs.load(), 1);
    EXPECT_EQ(own->getStatus().time, 10 * kNs);
    console.close();
    interpreter.join();
}

}  // namespace
