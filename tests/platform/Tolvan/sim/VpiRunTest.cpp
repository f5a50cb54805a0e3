// Live runs of designs of ours on Icarus Verilog through our VPI module: the
// data recorded live against the simulator's own VCD, run control, $stop,
// $display, breaks, restarts, and the simulator process killed and reaped
// however the run ends.

#include "../EngineTestSupport.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/IcarusCompile.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>
#include <Tolvan/VelkTcl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

using namespace Tolvan;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

constexpr int64_t kNs = 1000000;
constexpr int64_t kCounterEnd = 905 * kNs;  // $finish of counter.v

const std::string kDataDir = std::string(OSK_TEST_DATA_DIR) + "/live/";

// The simulator's dump lists a scope's variables in an order of its own, and
// no parameters (constants that the live run records).
std::string dumpReader(const IReader& reader, int64_t end) {
    return livetest::dumpReader(reader, end, true, "parameter");
}

// The processes whose parent is this test program, zombies included.
std::vector<pid_t> children() {
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            pids.push_back(pid);
    }
    ::closedir(proc);
    return pids;
}

bool processExists(pid_t pid) {
    return fs::exists("/proc/" + std::to_string(pid));
}

// Every scope's full name and kind, one a line, sorted.
std::string scopesOf(const IReader& reader) {
    std::vector<std::string> lines;
    std::vector<const IScope*> pending = {reader.getTopScope()};
    while (!pending.empty()) {
        const IScope* scope = pending.back();
        pending.pop_back();
        for (int i = 0; i < scope->getNumChildren(); ++i) {
            const IScope* child = scope->getChild(i);
            lines.push_back(child->getFullName().str() + " " + child->getKind().str());
            pending.push_back(child);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class VpiRunTest : public livetest::EngineFixture {
protected:
    VpiRunTest()
        : EngineFixture("vpi", "a live run on a simulator") {}

    void TearDown() override {
        EngineFixture::TearDown();
        tcl.reset();
        EXPECT_THAT(children(), testing::IsEmpty()) << "a simulator was left behind";
    }

    // Compiles a design of ours; with `vcd`, the simulation also writes its own dump there.
    std::string compile(const std::string& design, const std::string& vcd = std::string(),
                        const std::string& generation = std::string()) {
        IcarusCompileOptions options;
        options.sources = {kDataDir + design};
        options.generation = generation;
        if (!vcd.empty())
            options.defines = {"OSK_VCD=\"" + vcd + "\""};
        const std::string vvp = (dir / (fs::path(design).stem().string() + ".vvp")).string();
        std::string messages;
        EXPECT_TRUE(compileVerilog(options, vvp, messages)) << messages;
        return vvp;
    }

    bool start(const std::string& design) {
        return EngineFixture::start("\"" + design + "\" -dir \"" + dir.string() + "\"");
    }
    void startCounter() {
        ASSERT_TRUE(start(compile("counter.v", vcdPath()))) << console.output();
        startInterpreter();
    }
    std::string vcdPath() const { return (dir / "counter.vcd").string(); }
    std::string resultPath() const { return (dir / "tb_live.wdb").string(); }
    // The simulator's own dump, imported by the project's VCD import.
    std::string dumpOfVcd() const {
        const std::string wdb = (dir / "reference.wdb").string();
        importVcd(vcdPath(), wdb);
        StaticSimClient reference(wdb);
        return dumpReader(*reference.getReader(), kCounterEnd + 1);
    }
    std::string dumpOfResult() const {
        StaticSimClient result(resultPath());
        return dumpReader(*result.getReader(), kCounterEnd + 1);
    }
};

TEST_F(VpiRunTest, RecordsLiveWhatTheSimulatorsOwnDumpHolds) {
    startCounter();
    IReader* live = tcl->getReader();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->getDataFilePath().str(), resultPath());
    EXPECT_EQ(live->getPrecision(), 3);  // `timescale 1ns / 1ps

    ASSERT_TRUE(console.command("run 100 ns"));
    EXPECT_EQ(time(), 100 * kNs);
    EXPECT_EQ(live->getLatestTime(), 100 * kNs);
    size_t mark = console.mark();
    ASSERT_TRUE(console.command("show value /tb/count"));
    ASSERT_TRUE(console.command("radix unsigned"));
    ASSERT_TRUE(console.command("show value /tb/count"));
    ASSERT_TRUE(console.command("show time"));
    // Eight rising edges after the reset: 25, 35 ... 95 ns.
    EXPECT_EQ(console.since(mark), "08\n8\n100 ns\n");

    mark = console.mark();
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(status(), "Finished");
    EXPECT_EQ(time(), kCounterEnd);
    // The design's $display output reaches the console.
    EXPECT_THAT(console.since(mark), HasSubstr("count wrapped at 335000\n"));
    mark = console.mark();
    ASSERT_TRUE(console.command("run 10 ns"));
    EXPECT_THAT(console.since(mark), HasSubstr("ERROR: the design has nothing more to simulate"));
    EXPECT_EQ(quit(), "returned");

    const std::string reference = dumpOfVcd();
    EXPECT_THAT(reference, HasSubstr("/tb/rst: 0=1 23000000=0\n"));
    EXPECT_EQ(dumpOfResult(), reference);
    EXPECT_EQ(dumpReader(*live, kCounterEnd + 1), reference);
}

// A SystemVerilog test bench with automatic tasks and functions (vvp stopped
// at start-up when asked for their variables), named events and escaped
// identifiers: the live result names every object and holds every transition
// as the simulation's own dump does, paths included.
TEST_F(VpiRunTest, RecordsASystemVerilogTestBenchLikeItsOwnDump) {
    const std::string vcd = (dir / "sv_bench.vcd").string();
    ASSERT_TRUE(start(compile("sv_bench.sv", vcd, "2012"))) << console.output();
    startInterpreter();
    ASSERT_TRUE(console.command("run 100 ns"));
    struct Shown {
        const char* command;
        const char* printed;
    };
    // Names as the user types them: last names, elements, escaped names,
    // an index without braces, patterns.
    const Shown shown[] = {
        {"radix unsigned", ""},
        {"show value total", "58\n"},
        {"show value /tb/u_sb/seen", "10\n"},
        {"show value {/tb/\\x.y}", "12\n"},
        {"show value /tb/data[0]", "0\n"},
        {"show value data[1]", "1\n"},
        {"show value /tb/st*", "/tb/state 3\n/tb/stop 1\n/tb/start 1\n"},
    };
    for (const Shown& c : shown) {
        SCOPED_TRACE(c.command);
        const size_t mark = console.mark();
        ASSERT_TRUE(console.command(c.command));
        EXPECT_EQ(console.since(mark), c.printed);
    }
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(status(), "Finished");
    EXPECT_EQ(quit(), "returned");

    const std::string wdb = (dir / "reference.wdb").string();
    importVcd(vcd, wdb);
    StaticSimClient reference(wdb);
    StaticSimClient result(resultPath());
    const IReader& dumped = *reference.getReader();
    const IReader& recorded = *result.getReader();
    EXPECT_EQ(recorded.getLatestTime(), dumped.getLatestTime());
    const std::string expected = dumpReader(dumped, dumped.getLatestTime() + 1);
    // Every trigger of an event; an escaped name with its backslash.
    EXPECT_THAT(expected, HasSubstr("/tb/start: 12000000=1 "));
    EXPECT_THAT(expected, HasSubstr("/tb/u_sb/\\got+one: "));
    EXPECT_THAT(expected, HasSubstr("/tb/\\bus[3]: 0=0 "));
    EXPECT_EQ(dumpReader(recorded, dumped.getLatestTime() + 1), expected);
    // The automatic task, function and block are there, as scopes only.
    EXPECT_THAT(scopesOf(dumped), HasSubstr("/tb/drive/each begin\n/tb/square function\n"));
    EXPECT_EQ(scopesOf(recorded), scopesOf(dumped));
}

TEST_F(VpiRunTest, RunsInStepsGiveTheDataOfOneRun) {
    startCounter();
    for (int step = 1; status() != "Finished"; ++step) {
        ASSERT_LT(step, 100);
        ASSERT_TRUE(console.command("run 37 ns"));
        if (status() != "Finished") {
            ASSERT_EQ(time(), step * 37 * kNs);
        }
    }
    EXPECT_EQ(time(), kCounterEnd);
    EXPECT_EQ(quit(), "returned");
    EXPECT_EQ(dumpOfResult(), dumpOfVcd());
}

TEST_F(VpiRunTest, RestartRunsANewSimulatorFromTimeZero) {
    startCounter();
    IReader* live = tcl->getReader();
    ASSERT_TRUE(console.command("run 300 ns"));
    const std::vector<pid_t> first = children();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(console.command("restart"));
    EXPECT_EQ(time(), 0);
    // The first simulator is gone, reaped: not even a zombie is left.
    EXPECT_FALSE(processExists(first[0]));
    const std::vector<pid_t> second = children();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    // The live data start again: the values at time 0 and nothing later.
    EXPECT_EQ(live->getLatestTime(), 0);
    const std::string restarted = dumpReader(*live, kCounterEnd + 1);
    EXPECT_THAT(restarted, HasSubstr("/tb/rst: 0="));
    EXPECT_FALSE(std::regex_search(restarted, std::regex(" [1-9][0-9]*="))) << restarted;

    ASSERT_TRUE(console.command("run 50 ns"));
    EXPECT_EQ(live->getLatestTime(), 50 * kNs);
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(status(), "Finished");
    EXPECT_EQ(quit(), "returned");
    // The new simulation wrote the dump again, from time 0: the live data and
    // the result are the new run's, transition for transition.
    const std::string reference = dumpOfVcd();
    EXPECT_EQ(dumpReader(*live, kCounterEnd + 1), reference);
    EXPECT_EQ(dumpOfResult(), reference);
}

// Parameters are constants with their value at time 0; memories are arrays
// whose elements are signals, up to a bound. The simulator's own dump has the
// memories' elements when named (a dump leaves memories out otherwise, and has
// no parameters at all).
TEST_F(VpiRunTest, RecordsParametersAndMemoriesLikeTheSimulatorsOwnDump) {
    const std::string vcd = (dir / "memory.vcd").string();
    ASSERT_TRUE(start(compile("memory.v", vcd))) << console.output();
    startInterpreter();
    ASSERT_TRUE(console.command("run 30 ns"));
    struct Shown {
        const char* command;
        const char* printed;
    };
    const Shown shown[] = {
        {"radix unsigned", ""},
        {"show value /tb/WIDTH", "8\n"},
        {"show value /tb/u_bank/DEPTH", "3\n"},
        {"show value {/tb/mem[3]}", "90\n"},
        {"show value {/tb/u_bank/regs[3]}", "9\n"},
        {"radix signed", ""},
        {"show value /tb/NEG", "-5\n"},
        {"show value {/tb/counts[0]}", "-3\n"},
        {"show value {/tb/levels[1]}", "2.25\n"},
        {"radix binary", ""},
        {"show value /tb/MODE", "1X0Z\n"},
        {"show value /tb/RATIO", "2.5\n"},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.command);
        const size_t mark = console.mark();
        ASSERT_TRUE(console.command(s.command));
        EXPECT_EQ(console.since(mark), s.printed);
    }
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(status(), "Finished");
    EXPECT_EQ(quit(), "returned");
    // The memory beyond the bound is left out, and the user is told.
    EXPECT_THAT(console.output(), HasSubstr("osk_live: tb.big has 100000 elements, more than "
                                            "the 4096 of an array that is recorded: it is "
                                            "left out\n"));

    StaticSimClient result((dir / "tb_live.wdb").string());
    const IReader& recorded = *result.getReader();
    EXPECT_EQ(recorded.findDataObject("/tb/big"), recorded.findDataObject("/tb/no_such_signal"));
    const auto* mem = dynamic_cast<const ICompoundDataObj*>(recorded.findDataObject("/tb/mem"));
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->getNumChildren(), 8);
    // Parameters hold one value, from time 0.
    std::vector<Transition> ratio;
    recorded.getTransitions(recorded.findDataObject("/tb/RATIO"), 0, kCounterEnd, 0,
                            ValueFormat(RadixDefault, 0, false), ratio);
    ASSERT_EQ(ratio.size(), 1u);
    EXPECT_EQ(ratio[0].time, 0);

    // Everything else, transition for transition, as the simulator dumped it
    // (it names an element "\mem[3]", an escaped identifier: sorted alike
    // without the backslash).
    const std::string wdb = (dir / "reference.wdb").string();
    importVcd(vcd, wdb);
    StaticSimClient reference(wdb);
    std::string escaped = dumpReader(*reference.getReader(), kCounterEnd);
    escaped.erase(std::remove(escaped.begin(), escaped.end(), '\\'), escaped.end());
    std::istringstream lines(escaped);
    std::vector<std::string> sorted;
    for (std::string line; std::getline(lines, line);)
        sorted.push_back(line + "\n");
    std::sort(sorted.begin(), sorted.end());
    std::string expected;
    for (const std::string& line : sorted)
        expected += line;
    EXPECT_THAT(expected, HasSubstr("/tb/mem[3][6]: 0=X 12000000=1 34000000=0\n"));
    // The arrays of integers and reals are shown above: the dump has no
    // elements of reals, and writes integers' elements as 32 bits each.
    std::istringstream recordedLines(dumpReader(recorded, kCounterEnd));
    std::string logic;
    for (std::string line; std::getline(recordedLines, line);)
        if (line.compare(0, 11, "/tb/levels[") != 0 && line.compare(0, 11, "/tb/counts[") != 0)
            logic += line + "\n";
    std::istringstream expectedLines(expected);
    std::string expectedLogic;
    for (std::string line; std::getline(expectedLines, line);)
        if (line.compare(0, 11, "/tb/counts[") != 0)
            expectedLogic += line + "\n";
    EXPECT_EQ(logic, expectedLogic);
}

TEST_F(VpiRunTest, StopsAtStopAndBreaksABusyTimeStep) {
    ASSERT_TRUE(start(compile("stop.v"))) << console.output();
    startInterpreter();
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(time(), 10 * kNs);
    EXPECT_EQ(status(), "Paused");
    EXPECT_THAT(console.output(), HasSubstr("before the stop\n"));
    EXPECT_THAT(console.output(), HasSubstr("Stopped by $stop at " + kDataDir +
                                            "stop.v:11 in tb, "
                                            "time 10 ns\n"));

    // At 20 ns the design spins in one time step: only a break ends the run.
    console.type("run all");
    ASSERT_TRUE(livetest::waitUntil(
        [&] { return time() == 20 * kNs && tcl->getReader()->getLatestTime() == 20 * kNs; }));
    control->runBreak();
    ASSERT_TRUE(livetest::waitUntil([&] { return status() == "Paused"; }));
    EXPECT_EQ(control->getStatus().detailText.str(), "stopped by a break");
    EXPECT_EQ(time(), 20 * kNs);
    EXPECT_EQ(quit(), "returned");
    // The spinning simulator did not hear the quit: it was killed.
    StaticSimClient result((dir / "tb_live.wdb").string());
    std::vector<Transition> spins;
    const IDataObj* obj = result.getReader()->findDataObject("/tb/spins");
    ASSERT_NE(obj, nullptr);
    result.getReader()->getTransitions(obj, 0, 30 * kNs, 0,
                                       ValueFormat(RadixUnsignedDecimal, 0, false), spins);
    ASSERT_EQ(spins.size(), 2u);
    EXPECT_EQ(spins[1].time, 20 * kNs);
}

TEST_F(VpiRunTest, ASimulatorThatDiesIsReportedAndItsDataKept) {
    startCounter();
    ASSERT_TRUE(console.command("run 200 ns"));
    const std::vector<pid_t> pids = children();
    ASSERT_EQ(pids.size(), 1u);
    ::kill(pids[0], SIGSEGV);
    const size_t mark = console.mark();
    ASSERT_TRUE(console.command("run all"));
    EXPECT_THAT(console.since(mark), HasSubstr("ERROR: the simulator was killed by signal 11"));
    // The status says how the run ended, not that the design had nothing more to do.
    EXPECT_EQ(status(), "Failed");
    EXPECT_THAT(control->getStatus().detailText.str(),
                testing::StartsWith("the simulator was killed by signal 11"));
    EXPECT_EQ(quit(), "returned");
    // What was recorded up to where the simulator died is kept.
    StaticSimClient result(resultPath());
    EXPECT_EQ(result.getReader()->getLatestTime(), 200 * kNs);
    const std::string recorded = dumpReader(*result.getReader(), 200 * kNs);
    EXPECT_THAT(recorded, HasSubstr("/tb/count[4]: 0=X 5000000=0 175000000=1\n"));
}

// A simulator stops only at its own ticks: a run to a time between two says
// where it stops instead.
TEST_F(VpiRunTest, ARunToATimeBetweenTicksSaysWhereItStops) {
    struct Case {
        const char* timescale;
        std::vector<const char*> runs;
        const char* warnings;
        const char* reached;
    };
    const Case cases[] = {
        // Icarus's unit without a timescale is 1 s.
        {"",
         {"run 100 ns"},
         "WARNING: 100 ns is not a multiple of the design's precision of 1 s: the run stops at "
         "1 s\n",
         "1 s"},
        {"`timescale 1ns/1ns\n",
         {"run 1500 ps", "run 1500 ps", "run 1 ns"},
         "WARNING: 1500 ps is not a multiple of the design's precision of 1 ns: the run stops "
         "at 2 ns\n"
         "WARNING: 3500 ps is not a multiple of the design's precision of 1 ns: the run stops "
         "at 4 ns\n",
         "5 ns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timescale);
        const std::string source = (dir / "ticks.v").string();
        std::ofstream(source) << c.timescale
                              << "module t;\n  reg c = 0;\n  always #1 c = ~c;\n"
                                 "  initial #100 $finish;\nendmodule\n";
        IcarusCompileOptions options;
        options.sources = {source};
        std::string messages;
        ASSERT_TRUE(compileVerilog(options, (dir / "ticks.vvp").string(), messages)) << messages;
        console.runStarted();  // the console of the last run closed its input
        ASSERT_TRUE(start((dir / "ticks.vvp").string())) << console.output();
        startInterpreter();
        const size_t mark = console.errors().size();
        for (const char* run : c.runs)
            ASSERT_TRUE(console.command(run));
        EXPECT_EQ(console.errors().substr(mark), c.warnings);
        const size_t shown = console.mark();
        ASSERT_TRUE(console.command("show time"));
        EXPECT_EQ(console.since(shown), std::string(c.reached) + "\n");
        EXPECT_EQ(quit(), "returned");
        tcl->shutDown();
        tcl.reset();
    }
}

TEST_F(VpiRunTest, ADesignThatCannotRunIsOneClearError) {
    struct Case {
        const char* name;
        std::function<std::string()> design;
        const char* error;
    };
    const Case cases[] = {
        {"missing", [&] { return (dir / "missing.vvp").string(); }, "no such file"},
        {"not compiled",
         [&] {
             std::ofstream((dir / "garbage.vvp").string()) << "this is not a compiled design\n";
             return (dir / "garbage.vvp").string();
         },
         "the simulator ended before the simulation started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(start(c.design()));
        EXPECT_THAT(console.errors(), HasSubstr(c.error));
        tcl->shutDown();
        tcl.reset();
    }
}

TEST_F(VpiRunTest, CompilingShowsIverilogsMessages) {
    const std::string broken = (dir / "broken.v").string();
    std::ofstream(broken) << "module tb;\n  reg x\nendmodule\n";
    IcarusCompileOptions options;
    options.sources = {broken};
    std::string messages;
    EXPECT_FALSE(compileVerilog(options, (dir / "broken.vvp").string(), messages));
    EXPECT_THAT(messages, HasSubstr(broken + ":3: syntax error"));
    EXPECT_FALSE(fs::exists(dir / "broken.vvp"));

    // No iverilog to be found.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.string().c_str(), 1);
    const bool ran = compileVerilog(options, (dir / "broken.vvp").string(), messages);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(messages, "cannot run iverilog: No such file or directory");
}

// GHDL loads the same module. Its VPI shows no reals and gives values as text
// only; what it shows must equal GHDL's own dump.
TEST_F(VpiRunTest, RecordsAGhdlRunLikeGhdlsOwnDump) {
    // GHDL keeps its work library in the current folder and runs from there.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{previous};
    auto ghdl = [](std::vector<std::string> args) {
        args.insert(args.begin(), "ghdl");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, "ghdl", nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        int status = 0;
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(ghdl({"-a", kDataDir + "counter.vhd"}));
    ASSERT_TRUE(ghdl({"-e", "tb"}));
    ASSERT_TRUE(ghdl({"-r", "tb", "--vcd=" + (dir / "ghdl.vcd").string()}));

    ASSERT_TRUE(start("ghdl:tb")) << console.output();
    startInterpreter();
    ASSERT_TRUE(console.command("run 100 ns"));
    EXPECT_EQ(time(), 100 * kNs);
    ASSERT_TRUE(console.command("run 37 ns"));
    EXPECT_EQ(time(), 137 * kNs);
    ASSERT_TRUE(console.command("run all"));
    EXPECT_EQ(status(), "Finished");
    EXPECT_EQ(quit(), "returned");

    importVcd((dir / "ghdl.vcd").string(), (dir / "reference.wdb").string());
    StaticSimClient reference((dir / "reference.wdb").string());
    const std::string expected = dumpReader(*reference.getReader(), kCounterEnd);
    const std::string recorded = dumpOfResult();
    EXPECT_THAT(recorded, HasSubstr("/tb/rst: 0=1 23000000=0\n"));
    // Every logic signal GHDL shows, transition for transition. Its VPI shows
    // the integer as 32 bits, which the dump writes as one number.
    std::istringstream lines(recorded);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line.compare(0, 11, "/tb/cycles[") == 0)
            continue;
        ++count;
        EXPECT_THAT(expected, HasSubstr(line + "\n"));
    }
    EXPECT_EQ(count, 2 + 8);  // clk, rst, count[7:0]
}

}  // namespace
