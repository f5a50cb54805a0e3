// The replay engine and its Tcl host: runs, commands, events, the live reader,
// the result file, the VCD dump, and ending by input, quit and shut-down.

#include "../EngineTestSupport.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/SimulatorBackends.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>
#include <Tolvan/VelkTcl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace Tolvan;
using livetest::ScriptedConsole;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Engine times are in femtoseconds, so a nanosecond is a million of them: "run 1.5 ns" after 100
// ns gives 100,000,000 + 1,500,000 = 101,500,000.
constexpr int64_t kNs = 1000000;
// The time at which the sample has nothing left: "run all" stops here, the status turns to
// "Finished", and comparisons of whole runs read up to one past it.
constexpr int64_t kSampleEnd = 5000 * kNs;

using livetest::dumpReader;

// Records engine events with the thread they came on.
class EventRecorder : public IEventHandler {
public:
    // Events can arrive on the engine's own thread while the test thread reads, so both lists
    // change under the one lock, and every waiter is woken to recount.
    void handleEvent(const Event& event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.push_back(event.getType());
        m_threads.push_back(std::this_thread::get_id());
        m_changed.notify_all();
    }
    // Returns a copy taken under the lock, so the caller can walk it while further events are
    // still being added.
    std::vector<int> types() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    // Counts every event of the type so far, so waitFor(Event::Finished, 2) needs two of them. It
    // gives up after 20 seconds and returns false, which makes the ASSERT around it fail instead
    // of hanging the test.
    bool waitFor(int type, size_t count = 1) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return static_cast<size_t>(std::count(m_types.begin(), m_types.end(), type)) >= count;
        });
    }

private:
    // Mutable so that the const getters can lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_types;
    std::vector<std::thread::id> m_threads;
};

// The replay engine with its interpreter, as the host runs it.
class EngineTest : public livetest::EngineFixture {
protected:
    EngineTest()
        : EngineFixture("engine", "an engine test") {}

    // Registers the recorder as the event handler at start, so no event from the engine's first
    // run is missed. Returns false when the engine refused the command line.
    bool start(const std::string& commandLine) {
        return EngineFixture::start(commandLine, &events);
    }
    // Options go after the folder, as in "-pace 1 us". On failure the console's output is printed.
    // The interpreter starts only once the engine is up.
    void startSample(const std::string& options = std::string()) {
        ASSERT_TRUE(start("sample -dir " + dir.string() + " " + options)) << console.output();
        startInterpreter();
    }
    // The result file is named after the design with "_live.wdb" in the test's folder, as
    // small.vcd gives small_live.wdb below.
    std::string resultPath() const { return (dir / "sample_live.wdb").string(); }

    EventRecorder events;
};

TEST_F(EngineTest, ReplaysTheSampleIntoTheLiveReaderAndTheResultFile) {
    startSample();
    IReader* live = tcl->getReader();
    ASSERT_NE(live, nullptr);
    // The live reader and the result file are one path: what the reader shows is what is saved at
    // the end.
    EXPECT_EQ(live->getDataFilePath().str(), resultPath());
    EXPECT_EQ(live->getPrecision(), 3);

    // console.command waits until the line is done, so status and reader can be checked at once;
    // both stand exactly at the 100 ns asked for.
    ASSERT_TRUE(console.command("run 100 ns"));
    EXPECT_EQ(control->getStatus().time, 100 * kNs);
    EXPECT_EQ(live->getLatestTime(), 100 * kNs);
    size_t mark = console.mark();
    ASSERT_TRUE(console.command("show time"));
    EXPECT_EQ(console.since(mark), "100 ns\n");
    // The live data so far are the sample's up to the time reached.
    FakeStaticSimClient sample;
    EXPECT_EQ(dumpReader(*live, 100 * kNs), dumpReader(*sample.getReader(), 100 * kNs));

    ASSERT_TRUE(console.command("run 1.5 ns"));
    EXPECT_EQ(control->getStatus().time, 101500000);
    // After "run all" a further run still returns true from console.command: a refused command
    // prints an ERROR line and does not fail the call.
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(control->getStatus().time, kSampleEnd);
    EXPECT_EQ(control->getStatus().statusText.str(), "Finished");
    mark = console.mark();
    ASSERT_TRUE(console.command("run 10 ns"));
    EXPECT_THAT(console.since(mark), HasSubstr("ERROR: the design has nothing more to simulate"));

    // console.type only feeds the line; finishInterpreter then waits for the interpreter to end,
    // and "quit" makes it return normally.
    console.type("quit");
    EXPECT_EQ(finishInterpreter(), "returned");
    StaticSimClient result(resultPath());
    EXPECT_EQ(dumpReader(*result.getReader(), kSampleEnd + 1),
              dumpReader(*sample.getReader(), kSampleEnd + 1));
    EXPECT_EQ(result.getReader()->getLatestTime(), kSampleEnd);
    // The live reader outlives the end of the run.
    EXPECT_EQ(dumpReader(*live, kSampleEnd + 1), dumpReader(*sample.getReader(), kSampleEnd + 1));
}

// Five events: run 10 ns gives Running and Paused, run all gives Running and Finished, and quit
// reports Finished once more.
TEST_F(EngineTest, ReportsRunsOnTheEnginesOwnThread) {
    startSample();
    ASSERT_TRUE(console.command("run 10 ns"));
    ASSERT_TRUE(console.command("run all"));
    console.type("quit");
    finishInterpreter();
    EXPECT_THAT(events.types(), testing::ElementsAre(Event::Running, Event::Paused, Event::Running,
                                                     Event::Finished, Event::Finished));
    for (std::thread::id id : events.threads()) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_NE(id, interpreter.get_id());
        // Each id is compared with the first, so all events came on a single thread that is
        // neither the test's nor the interpreter's.
        EXPECT_EQ(id, events.threads().front());
    }
}

// The radix chosen stays for the commands after it, and "radix" alone prints its name. At 100 ns
// count8 is 8: 00001000 in binary, 08 in hex with two digits for eight bits.
TEST_F(EngineTest, ShowsValuesInTheChosenRadix) {
    startSample();
    ASSERT_TRUE(console.command("run 100 ns"));
    struct Case {
        const char* command;
        const char* printed;
    };
    // count8 counts rising clock edges after the reset ends at 22 ns.
    const Case cases[] = {
        {"show value /top/clk", "0\n"},
        {"radix binary", ""},
        {"show value /top/count8", "00001000\n"},
        {"radix hex", ""},
        {"show value /top/count8", "08\n"},
        {"radix", "hexadecimal\n"},
        {"show value /top/message", "running\n"},
        {"show value /top/nothing", "ERROR: no object named /top/nothing in this simulation\n"},
    };
    // Output is taken from a mark made before each command, so each case compares only what its
    // own command printed, empty for the radix changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const size_t mark = console.mark();
        ASSERT_TRUE(console.command(c.command));
        EXPECT_EQ(console.since(mark), c.printed);
    }
}

TEST_F(EngineTest, RefusesMalformedCommands) {
    startSample();
    struct Case {
        const char* command;
        const char* error;
    };
    // Every refusal is printed behind "ERROR: ". The fractions of a femtosecond are refused
    // because femtoseconds are the smallest unit a time is held in.
    const Case cases[] = {
        {"run 10 parsecs", "unknown time unit \"parsecs\""},
        {"run 10", "time unit missing"},
        {"run -5 ns", "expected a time"},
        {"run 1.2.3 ns", "more than one decimal point"},
        {"run 0.5 fs", "\"0.5 fs\" is not a whole number of femtoseconds"},
        {"radix purple", "usage: radix"},
        {"show", "usage: show"},
        {"ntrace select /top/nothing", "no object named /top/nothing"},
        {"ntrace stop", "ntraceStop is not supported by this engine"},
        {"vcd dumpon", "no variables are being dumped"},
        {"frobnicate", "invalid command name \"frobnicate\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const size_t mark = console.mark();
        ASSERT_TRUE(console.command(c.command));
        EXPECT_THAT(console.since(mark), HasSubstr(std::string("ERROR: ") + c.error));
    }
    // None of the malformed runs moved the time: refused commands leave the engine where it was.
    EXPECT_EQ(control->getStatus().time, 0);
}

TEST_F(EngineTest, RefusesWhatItCannotServeWithoutPretending) {
    startSample();
    ASSERT_TRUE(console.command("run 10 ns"));
    // findDataObject returns a const object while the control calls take a non-const one, hence
    // the cast.
    IDataObj* clk = const_cast<IDataObj*>(tcl->getReader()->findDataObject("/top/clk"));
    Kiv::String text;
    std::vector<BreakpointListEntry> breakpoints;
    std::map<IObject*, std::vector<DriverInfo>> drivers;
    // Each entry pairs a call with the name its refusal must carry: the message is that name
    // followed by " is not supported by this engine".
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"addBreakpoint", [&] { control->addBreakpoint(BreakPoint()); }},
        {"getBreakpoints", [&] { control->getBreakpoints(breakpoints); }},
        {"putImmediateValue", [&] { control->putImmediateValue(clk, "1", RadixBinary); }},
        {"addForcedValue", [&] { control->addForcedValue(clk, ForceCriteria()); }},
        {"getDrivers", [&] { control->getDrivers(clk, drivers); }},
        {"runStepIn", [&] { control->runStepIn(); }},
        {"ntraceStop", [&] { control->ntraceStop(); }},
        {"sdfAnnotate",
         [&] { control->sdfAnnotate(AnnotateTypical, "x.sdf", nullptr, true, true); }},
        {"saifOpen", [&] { control->saifOpen(nullptr, "x.saif", false, 0); }},
        {"addCondition", [&] { control->addCondition(Condition()); }},
        {"readVcd", [&] { control->readVcd("x.vcd"); }},
        {"debugCommand", [&] { control->debugCommand("x"); }},
        {"addWave", [&] { control->addWave({}, "w", false); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.first);
        try {
            r.second();
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const CommandErrorException& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string(r.first) + " is not supported by this engine");
        }
    }
    // What it serves, it serves for real.
    control->ntraceSelectObject(clk, true);
    // After 10 ns the clock reads 0 in binary: the supported calls give real values, not
    // placeholders.
    control->getImmediateValue(clk, text, RadixBinary);
    EXPECT_EQ(text.str(), "0");
    EXPECT_EQ(control->getPrecision(), 3);
}

TEST_F(EngineTest, BreaksARunFromAnotherThreadAndResumes) {
    // The run is paced to wall time so it is still going when the break comes from this thread.
    startSample("-pace 1 us");  // 5 s of wall time for the whole sample
    // Typed, not commanded: the test thread must stay free to watch the run and break it.
    console.type("run all");
    ASSERT_TRUE(events.waitFor(Event::Running));
    // The live reader grows while the run goes on.
    ASSERT_TRUE(livetest::waitUntil([&] { return control->getStatus().time > 0; }));
    EXPECT_GT(tcl->getReader()->getLatestTime(), 0);
    control->runBreak();
    ASSERT_TRUE(events.waitFor(Event::Paused));
    const int64_t stopped = control->getStatus().time;
    EXPECT_LT(stopped, kSampleEnd);
    EXPECT_EQ(control->getStatus().statusText.str(), "Paused");

    // With pacing off the resumed run reaches the end at once; the result file below must then
    // equal the sample, so a break and resume lose no transitions.
    ASSERT_TRUE(console.command("pace off"));
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(control->getStatus().time, kSampleEnd);
    console.type("quit");
    finishInterpreter();
    FakeStaticSimClient sample;
    StaticSimClient result(resultPath());
    EXPECT_EQ(dumpReader(*result.getReader(), kSampleEnd + 1),
              dumpReader(*sample.getReader(), kSampleEnd + 1));
}

TEST_F(EngineTest, RestartReplaysTheSameRun) {
    startSample();
    IReader* live = tcl->getReader();
    ASSERT_TRUE(console.command("run 1 us"));
    // Restart puts the time back to 0 and prints it as "0 fs".
    ASSERT_TRUE(console.command("restart"));
    EXPECT_EQ(control->getStatus().time, 0);
    const size_t mark = console.mark();
    ASSERT_TRUE(console.command("show time"));
    EXPECT_EQ(console.since(mark), "0 fs\n");
    // The old run's data have left the live reader, which stays the same object.
    EXPECT_EQ(tcl->getReader(), live);
    EXPECT_EQ(live->getLatestTime(), 0);
    // The dump of the live reader holds no '=' at all, i.e. no value of the old run is left in it.
    EXPECT_EQ(dumpReader(*live, kSampleEnd + 1).find('='), std::string::npos);
    ASSERT_TRUE(console.command("run 500 ns"));
    FakeStaticSimClient sample;
    EXPECT_EQ(live->getLatestTime(), 500 * kNs);
    EXPECT_EQ(dumpReader(*live, 500 * kNs), dumpReader(*sample.getReader(), 500 * kNs));
    ASSERT_TRUE(console.command("run all"));
    console.type("quit");
    finishInterpreter();
    const std::vector<int> types = events.types();
    // Run 1 us gives Running and Paused; restart gives Restarted and Paused; run 500 ns gives
    // Running and Paused; run all gives Running and Finished; quit adds the last Finished.
    const std::vector<int> expected = {Event::Running, Event::Paused,   Event::Restarted,
                                       Event::Paused,  Event::Running,  Event::Paused,
                                       Event::Running, Event::Finished, Event::Finished};
    EXPECT_EQ(types, expected);
    StaticSimClient result(resultPath());
    EXPECT_EQ(dumpReader(*result.getReader(), kSampleEnd + 1),
              dumpReader(*sample.getReader(), kSampleEnd + 1));
}

TEST_F(EngineTest, WritesAValueChangeDumpOfTheRun) {
    startSample();
    const std::string vcd = (dir / "run.vcd").string();
    // The run starts at 20 ns before the dump file is named, so the dump opens at #20000 (20 ns in
    // the 1 ps timescale).
    for (const char* line : {"run 20 ns", "vcd dumplimit 100000000"})
        ASSERT_TRUE(console.command(line));
    ASSERT_TRUE(console.command("vcd dumpfile " + vcd));
    // These lines are queued by typing and run in order; finishInterpreter waits until quit is
    // reached. The dump is on from 20 to 220 ns, off until 320 ns, then on again.
    for (const char* line : {"vcd dumpvars", "run 200 ns", "vcd dumpoff", "run 100 ns",
                             "vcd dumpon", "run 100 ns", "vcd dumpflush", "quit"})
        console.type(line);
    finishInterpreter();
    // No line printed an error, so every vcd command in the sequence was accepted.
    EXPECT_EQ(console.errors(), "");

    std::ifstream in(vcd);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("$timescale\n  1ps\n$end"));
    EXPECT_THAT(text, HasSubstr("$scope module top $end"));
    EXPECT_THAT(text, HasSubstr("count4 [3:0] $end"));
    EXPECT_THAT(text, HasSubstr("#20000\n$dumpvars\n"));
    // At dumpoff the clock's value, 0, is written just before $dumpoff at 220 ns.
    EXPECT_THAT(text, HasSubstr("#220000\n0!\n$dumpoff\n"));
    EXPECT_THAT(text, HasSubstr("#320000\n$dumpon\n"));

    // Read back, the dump holds the run's clock and counter between dumpvars and dumpoff.
    const std::string back = (dir / "back.wdb").string();
    importVcd(vcd, back);
    StaticSimClient reread(back);
    FakeStaticSimClient sample;
    for (const char* name : {"/top/clk", "/top/count4"}) {
        SCOPED_TRACE(name);
        std::vector<Transition> a, b;
        const ValueFormat binary(RadixBinary, 0, false);
        reread.getReader()->getTransitions(reread.getReader()->findDataObject(name), 20 * kNs,
                                           220 * kNs, 0, binary, a);
        sample.getReader()->getTransitions(sample.getReader()->findDataObject(name), 20 * kNs,
                                           220 * kNs, 0, binary, b);
        ASSERT_EQ(a.size(), b.size());
        // Index 0 is skipped, so only the transitions after the first entry of the window must
        // match in time and value; the counts must match as a whole.
        for (size_t i = 1; i < a.size(); ++i) {
            EXPECT_EQ(a[i].time, b[i].time);
            EXPECT_EQ(a[i].value, b[i].value);
        }
    }
}

TEST_F(EngineTest, ReplaysAValueChangeDump) {
    const std::string vcd = (dir / "small.vcd").string();
    // A hand-written dump: a is 0, 1, 0, 1 at 0, 5, 10 and 15 ns, and n turns from 0000 to 0101 at
    // 10 ns.
    std::ofstream(vcd) << "$timescale 1ns $end\n$scope module dut $end\n"
                          "$var wire 1 ! a $end\n$var wire 4 # n [3:0] $end\n"
                          "$upscope $end\n$enddefinitions $end\n"
                          "#0\n0!\nb0000 #\n#5\n1!\n#10\n0!\nb0101 #\n#15\n1!\n";
    ASSERT_TRUE(start(vcd + " -dir " + dir.string())) << console.output();
    startInterpreter();
    EXPECT_EQ(tcl->getReader()->getDataFilePath().str(), (dir / "small_live.wdb").string());
    ASSERT_TRUE(console.command("run 12 ns"));
    const size_t mark = console.mark();
    for (const char* line : {"show value /dut/a", "radix binary", "show value /dut/n"})
        ASSERT_TRUE(console.command(line));
    // At 12 ns a has gone back to 0 and n holds 0101, printed in binary after the radix change.
    EXPECT_EQ(console.since(mark), "0\n0101\n");
    console.type("quit");
    EXPECT_EQ(finishInterpreter(), "returned");
    StaticSimClient result((dir / "small_live.wdb").string());
    // The result ends where the run stopped, at 12 ns, not at the 15 ns the dump goes on to.
    EXPECT_EQ(result.getReader()->getLatestTime(), 12 * kNs);
}

TEST_F(EngineTest, RunsAScriptFirst) {
    const std::string script = (dir / "start.tcl").string();
    std::ofstream(script) << "run 30 ns\nset t [show time]\nputs \"script at $t\"\n";
    ASSERT_TRUE(start("sample -dir " + dir.string())) << console.output();
    // Closed before the script runs, so once the script is done the interpreter ends with "end of
    // input" rather than waiting for a line.
    console.close();
    startInterpreter(script.c_str());
    EXPECT_EQ(finishInterpreter(), "end of input");
    EXPECT_EQ(control->getStatus().time, 30 * kNs);
}

TEST_F(EngineTest, EndsWithEndOfInputOrInterruption) {
    startSample();
    console.close();
    EXPECT_EQ(finishInterpreter(), "end of input");

    // Shut down during a long run: the run call is interrupted.
    ScriptedConsole<> second;
    // Replaces the fixture's engine with one on its own console and a paced run, then takes the
    // control and registers the recorder as start does.
    tcl = std::make_unique<VelkTcl>("sample -pace 1 us -dir " + dir.string(), "", &second, true,
                                    false, &simulatorBackends());
    control = tcl->changeSimControl(nullptr);
    control->registerEventHandler(&events);
    ASSERT_TRUE(tcl->startEngineProcess("", true));
    startInterpreter();
    second.type("run all");
    ASSERT_TRUE(livetest::waitUntil([&] { return control->getStatus().time > 0; }));
    // Shut down from the test thread while "run all" is still going: the interpreter's run is
    // interrupted rather than completed.
    tcl->shutDown();
    EXPECT_EQ(finishInterpreter(), "interrupted");
    // The result is written by the shut-down: complete up to the time reached.
    StaticSimClient result(resultPath());
    EXPECT_GT(result.getReader()->getLatestTime(), 0);
    // After shut-down the control refuses further runs with the interrupt exception.
    EXPECT_THROW(control->runFor(kNs), Orvo::InterruptException);
    // second is a local of this test while tcl outlives it as a fixture member, so the engine is
    // destroyed here while the console it writes to still exists.
    tcl.reset();  // before its console
}

TEST_F(EngineTest, RefusesToStartWithoutADesignItCanReplay) {
    struct Case {
        std::string commandLine;
        const char* error;
    };
    const Case cases[] = {
        {"", "no design named"},
        {"-dir " + dir.string(), "no design named"},
        {"top.v -dir " + dir.string(), "cannot simulate \"top.v\""},
        {"sample -bogus", "unknown option -bogus"},
        {"sample other.wdb", "more than one design named"},
        {"sample -dir /dev/null/missing", "cannot make the folder /dev/null/missing"},
        {"sample -std 08", "the VHDL options (standard, work folder, generics) are for"},
        {"ghdl:tb -generic WIDTH", "the option -generic needs NAME=VALUE"},
        {"ghdl:tb -std 09", "unknown VHDL standard \"09\""},
        {(dir / "absent.wdb").string() + " -dir " + dir.string(), "does not exist"},
        {"sample -pace fast", "expected a time"},
        {"sample -timeout soon", "the option -timeout needs a number of seconds"},
    };
    // For every bad command line the engine does not start, names the problem, has no reader and
    // refuses to run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ScriptedConsole<> out;
        VelkTcl engine(c.commandLine, "", &out, true, false, &simulatorBackends());
        EXPECT_FALSE(engine.startEngineProcess("", true));
        EXPECT_THAT(out.errors(), HasSubstr(c.error));
        EXPECT_EQ(engine.getReader(), nullptr);
        EXPECT_THROW(engine.getSimulationControl()->runFor(kNs), CommandErrorException);
    }
}

// The engine knows no simulator: given no back end factory it replays
// recordings and names what it lacks for the rest.
TEST_F(EngineTest, WithoutSimulatorsReplaysRecordingsOnly) {
    ScriptedConsole<> out;
    // With no back end factory the sample recording still starts and runs 1 ns.
    VelkTcl replay("sample -dir " + dir.string(), "", &out, true, false, nullptr);
    ASSERT_TRUE(replay.startEngineProcess("", true));
    replay.getSimulationControl()->runFor(kNs);
    EXPECT_EQ(replay.getSimulationControl()->getStatus().time, kNs);

    const std::string vvp = (dir / "design.vvp").string();
    std::ofstream(vvp) << "#! /usr/bin/vvp\n";
    const std::string vcd = (dir / "dump.vcd").string();
    std::ofstream(vcd) << "$timescale 1ns $end\n";
    // A compiled Verilog design, a followed dump and a VHDL top each need a simulator, so each
    // start is refused with the same message.
    for (const std::string& line : {vvp, vcd + " -follow", std::string("ghdl:tb")}) {
        SCOPED_TRACE(line);
        ScriptedConsole<> refused;
        VelkTcl engine(line + " -dir " + dir.string(), "", &refused, true, false, nullptr);
        EXPECT_FALSE(engine.startEngineProcess("", true));
        EXPECT_THAT(refused.errors(), HasSubstr("this engine was given no simulators' back ends"));
    }
}

TEST_F(EngineTest, WritesTheLogUnlessTold) {
    const std::string log = (dir / "run.log").string();
    ScriptedConsole<> out;
    {
        VelkTcl engine("sample -dir " + dir.string(), "", &out, true, false, nullptr);
        // The second argument false lets the log be written; the engine is destroyed at the end of
        // the block, before the log is read.
        ASSERT_TRUE(engine.startEngineProcess(log, false));
    }
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("# sample -dir"));
    EXPECT_THAT(text, HasSubstr("Simulating sample"));

    const std::string unused = (dir / "unused.log").string();
    VelkTcl quiet("sample -dir " + dir.string(), "", &out, true, false, nullptr);
    // With true no log is written, even though a path is given.
    ASSERT_TRUE(quiet.startEngineProcess(unused, true));
    EXPECT_FALSE(fs::exists(unused));
}

}  // namespace

namespace {

// The time of "show time" output ("1500 ps"); -1 when it is none.
int64_t shownTime(const std::string& text) {
    // Each unit's suffix with its factor in femtoseconds. Every suffix is four characters, so at +
    // 4 == size requires the suffix to end the text: "1500 ps\n" has it at 4, 4 + 4 = 8 is its
    // length, and it gives 1500 × 1000 = 1,500,000 fs.
    const std::pair<const char*, int64_t> kUnits[] = {{" fs\n", 1},
                                                      {" ps\n", 1000},
                                                      {" ns\n", kNs},
                                                      {" us\n", 1000 * kNs},
                                                      {" ms\n", 1000000 * kNs}};
    for (const auto& unit : kUnits) {
        const size_t at = text.find(unit.first);
        if (at != std::string::npos && at + 4 == text.size())
            return std::stoll(text.substr(0, at)) * unit.second;
    }
    // Text with anything after the unit, or no known unit, gives -1.
    return -1;
}

// A console that a person types into.
class TypedConsole : public ScriptedConsole<> {
public:
    // Reports the console as interactive, which the typed-console test relies on to have lines
    // served while a run goes on.
    bool isInteractive() const override { return true; }
};

}  // namespace

TEST_F(EngineTest, APipedConsoleHasBreakServedDuringARunAndTheRestAfterIt) {
    startSample("-pace 1 us");  // 5 s of wall time for the whole sample
    console.type("run all");
    ASSERT_TRUE(events.waitFor(Event::Running));
    console.type("break");
    ASSERT_TRUE(events.waitFor(Event::Paused));
    const int64_t stopped = control->getStatus().time;
    EXPECT_LT(stopped, kSampleEnd);
    // A script's line waits for the end of the run it follows.
    const size_t mark = console.mark();
    console.type("run 500 ns");
    console.type("show time");
    // Waits for the first full line of output, the time, before parsing it.
    ASSERT_TRUE(
        livetest::waitUntil([&] { return console.since(mark).find('\n') != std::string::npos; }));
    EXPECT_EQ(shownTime(console.since(mark)), stopped + 500 * kNs);
    console.type("quit");
    EXPECT_EQ(finishInterpreter(), "returned");
}

TEST(TypedConsoleTest, LinesAreServedDuringARunAndQuitOrTheEndOfInputEndsIt) {
    // Bounds the whole test so a console that never ends its interpreter fails it instead of
    // hanging.
    livetest::Watchdog watchdog("the typed console test");
    for (const bool byQuit : {true, false}) {
        SCOPED_TRACE(byQuit ? "quit" : "end of input");
        const fs::path dir = fs::path(OSK_TEST_BINARY_DIR) / "engine" /
                             (byQuit ? "typed_console_quit" : "typed_console_end");
        fs::remove_all(dir);
        fs::create_directories(dir);
        TypedConsole console;
        EventRecorder events;
        VelkTcl tcl("sample -pace 1 us -dir " + dir.string(), "", &console, true, false,
                    &simulatorBackends());
        ISimulationControl* control = tcl.changeSimControl(nullptr);
        control->registerEventHandler(&events);
        ASSERT_TRUE(tcl.startEngineProcess("", true));
        std::string ending;
        // The interpreter runs on its own thread and records how it ended, so the test can tell a
        // return from end of input or interruption.
        std::thread interpreter([&] {
            try {
                tcl.startTcl("Orvo", nullptr, nullptr);
                ending = "returned";
            } catch (const Orvo::EndOfInputException&) {
                ending = "end of input";
            } catch (const Orvo::InterruptException&) {
                ending = "interrupted";
            }
        });
        console.type("run all");
        EXPECT_TRUE(events.waitFor(Event::Running));
        console.type("show status");
        EXPECT_TRUE(console.waitForOutput("Running at "));
        console.type("run 1 ns");
        // A second run while one goes on is refused, yet the line is served at once on a typed
        // console.
        EXPECT_TRUE(console.waitForOutput("ERROR: a run is already in progress"));
        if (byQuit)
            console.type("quit");
        else
            console.close();
        interpreter.join();
        // Both quit and a closed console end the interpreter with a normal return here.
        EXPECT_EQ(ending, "returned");
        const int64_t reached = control->getStatus().time;
        // The paced run was cut short: the time reached stays below the sample's end while the
        // status reads "Finished".
        EXPECT_LT(reached, kSampleEnd);
        EXPECT_EQ(control->getStatus().statusText.str(), "Finished");
        // The result is written as quit writes it.
        StaticSimClient result((dir / "sample_live.wdb").string());
        // The result file ends exactly where the run was cut off.
        EXPECT_EQ(result.getReader()->getLatestTime(), reached);
    }
}
