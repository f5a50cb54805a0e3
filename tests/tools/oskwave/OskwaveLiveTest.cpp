// oskwave live as a user runs it: commands piped into a live run of the
// built-in sample design, its result file opened afterwards and drawn.

#include "../../platform/Tolvan/EngineTestSupport.h"
#include "OskwaveCommands.h"
#include "OskwaveSession.h"
#include "OskwaveView.h"

#include <LiveRuns.h>

#include <Osk_Model/Model.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/WVDataObject.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Oskwave;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out;
    std::string err;
};

Result oskwave(std::vector<std::string> args, const std::string& input = std::string()) {
    args.insert(args.begin(), "oskwave");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const Streams streams{in, out, err, false, false};
    const int code = run(static_cast<int>(argv.size()), argv.data(), streams);
    return {code, out.str(), err.str()};
}

class OskwaveLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = (fs::path(OSK_TEST_BINARY_DIR) / "oskwave_live" / info->name()).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    std::string dir;
};

// The value of a signal of the built-in sample at a time, read from its static data.
std::string sampleValue(const std::string& signal, int64_t time) {
    std::istringstream in;
    std::ostringstream err;
    Session session(in, err, false);
    session.openSample();
    const auto objects = session.addSignals({session.findSignal(signal)});
    return valueText(session.getModel().getValue(objects.at(0), time, Tolvan::RadixBinary));
}

TEST_F(OskwaveLiveTest, RunsPipedCommandsAndLeavesAResultThatOpensAndDraws) {
    const std::string picture = dir + "/run.png";
    const Result r = oskwave({"live", "sample", "--dir", dir, "-o", picture},
                             "run 200 ns\nshow time\nradix binary\nshow value /top/count8\nquit\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string result = dir + "/sample_live.wdb";
    EXPECT_THAT(r.out, StartsWith("Simulating sample; the run is recorded in " + result + "\n"));
    // The interpreter prints each result on a line of its own.
    const std::string count8 = sampleValue("/top/count8", 200000000);
    ASSERT_EQ(count8.size(), 8u) << count8;
    EXPECT_THAT(r.out, HasSubstr("\n200 ns\n" + count8 + "\n"));
    EXPECT_THAT(r.out, HasSubstr("\nThe simulation has terminated.\n"));
    EXPECT_THAT(r.out, HasSubstr("oskwave: the run's result is in " + result + "\n"));
    EXPECT_THAT(r.out, HasSubstr("oskwave: wrote " + picture + " ("));

    // The result is a finished result file: the other commands read it.
    const Result list = oskwave({"list", result});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("count8"));
    const Result value = oskwave({"value", result, "/top/count8", "200ns", "--radix", "bin"});
    ASSERT_EQ(value.code, 0) << value.err;
    EXPECT_EQ(value.out, "/top/count8 @ 200 ns = " + count8 + "\n");

    std::ifstream png(picture, std::ios::binary);
    char header[8] = {};
    png.read(header, sizeof header);
    EXPECT_EQ(std::string(header + 1, 3), "PNG");
}

TEST_F(OskwaveLiveTest, TheEndOfTheInputEndsTheRunAndAScriptRunsFirst) {
    const std::string script = dir + "/stimulus.tcl";
    std::ofstream(script) << "run 50 ns\nshow time\n";
    const Result r = oskwave({"live", "--script", script, "--dir", dir, "sample"},
                             "run 30 ns\nshow nothing\nshow time\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n50 ns\n80 ns\n"));
    // A command that fails says so on the error stream; the run goes on.
    EXPECT_THAT(r.err, StartsWith("ERROR: usage: show time"));
    const Result value = oskwave({"value", dir + "/sample_live.wdb", "/top/clk", "75ns"});
    ASSERT_EQ(value.code, 0) << value.err;
    EXPECT_EQ(value.out, "/top/clk @ 75 ns = " + sampleValue("/top/clk", 75000000) + "\n");
}

TEST_F(OskwaveLiveTest, ARunThatCannotStartIsOneErrorLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case kCases[] = {
        {{"live", "nosuch", "--dir", dir}, "oskwave: cannot simulate \"nosuch\": name \"sample\""},
        {{"live", dir + "/missing.wdb", "--dir", dir}, "oskwave: "},
        {{"live", "sample", "--dir", "/dev/null/none"},
         "oskwave: cannot make the folder /dev/null/none"},
        {{"live", "--std", "08", "sample", "--dir", dir},
         "oskwave: the options --std, --workdir and -gNAME=VALUE (GHDL's) are for VHDL"},
        {{"live", "--std", "09", dir + "/e.vhd", "--dir", dir},
         "oskwave: unknown VHDL standard '09'"},
        {{"live", dir + "/a.v", dir + "/b.VHD", "--dir", dir},
         "oskwave: Verilog and VHDL sources cannot be simulated together"},
        {{"live", "sample", "--dir", dir, "-o", dir + "/x.gif"},
         "oskwave: cannot tell the picture format of '"},
        {{"live", "sa\"mple", "--dir", dir}, "oskwave: the design must not contain a double quote"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args[1]);
        const Result r = oskwave(c.args, "run 10 ns\nquit\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, StartsWith(c.message));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(dir + "/nosuch_live.wdb"));
}

// Both programs tell a source by its extension, whatever its case.
TEST(LiveRunsTest, SourcesAreToldByTheirExtensionInAnyCase) {
    struct Case {
        const char* path;
        Waveview::SourceKind kind;
    };
    const Case kCases[] = {
        {"tb.v", Waveview::SourceKind::Verilog},     {"TB.SV", Waveview::SourceKind::Verilog},
        {"defs.Svh", Waveview::SourceKind::Verilog}, {"old.vl", Waveview::SourceKind::Verilog},
        {"e8.vhd", Waveview::SourceKind::Vhdl},      {"TOP.VHDL", Waveview::SourceKind::Vhdl},
        {"sim.vcd", Waveview::SourceKind::Other},    {"tb.vvp", Waveview::SourceKind::Other},
        {"ghdl:tb", Waveview::SourceKind::Other},    {"sample", Waveview::SourceKind::Other},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Waveview::sourceKindOf(c.path), c.kind);
    }
}

TEST_F(OskwaveLiveTest, HelpWithExamples) {
    const Result r = oskwave({"live", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.out, HasSubstr("Examples:"));
    EXPECT_THAT(r.out, HasSubstr("| oskwave live sample -o run.png"));
}

// The real program, run live with its input from a pipe that the test writes
// and its output in files: for signals and for lines that arrive during a run.
class LiveProcess {
public:
    LiveProcess(const std::string& dir, const std::vector<std::string>& args)
        : m_out(dir + "/stdout.txt")
        , m_err(dir + "/stderr.txt") {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        m_read = input[0];  // kept: the test sees how much the program has not read yet
        m_write = input[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_read, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all = {OSKWAVE_BINARY, "live"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        const int failed =
            ::posix_spawn(&m_pid, OSKWAVE_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            throw std::runtime_error("cannot start " + std::string(OSKWAVE_BINARY));
    }
    ~LiveProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        closeInput();
        ::close(m_read);
    }

    void write(const std::string& text) {
        ASSERT_EQ(::write(m_write, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeInput() {
        if (m_write >= 0)
            ::close(m_write);
        m_write = -1;
    }
    // True once the program has read everything written to it.
    bool hasReadAll() const {
        int unread = 0;
        return ::ioctl(m_read, FIONREAD, &unread) == 0 && unread == 0;
    }
    void signal(int number) { ::kill(m_pid, number); }
    // The program's own child processes (the simulator of its run).
    std::vector<pid_t> children() const {
        std::vector<pid_t> pids;
        const fs::path tasks = "/proc/" + std::to_string(m_pid) + "/task";
        std::error_code error;
        for (const auto& task : fs::directory_iterator(tasks, error)) {
            std::ifstream list(task.path() / "children");
            for (pid_t pid; list >> pid;)
                pids.push_back(pid);
        }
        return pids;
    }
    // The exit code, or -1 when the program has not ended within the bound.
    int wait(std::chrono::seconds bound = std::chrono::seconds(30)) {
        int status = 0;
        const bool ended =
            livetest::waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                std::chrono::duration_cast<std::chrono::milliseconds>(bound));
        if (!ended)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string out() const { return readFile(m_out); }
    std::string err() const { return readFile(m_err); }

private:
    static std::string readFile(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_out, m_err;
    int m_read = -1, m_write = -1;
    pid_t m_pid = -1;
};

// 10 ns at full speed, then the rest of the sample at 100 ns of simulated
// time per second (50 s): each of these tests ends long before unless what it
// checks works.
const std::string kPacedRun = "run 10 ns\npace 100 ns\nrun all\n";

// A time printed by "show time", from the program's output.
std::string shownTime(const std::string& out) {
    const std::string prefix = "the run is recorded in ";
    size_t line = out.find('\n', out.find(prefix));
    const size_t end = out.find('\n', line + 1);
    return line == std::string::npos || end == std::string::npos
               ? std::string()
               : out.substr(line + 1, end - line - 1);
}

// The run's result is a finished result file whose data are the sample's.
void expectCompleteResult(const std::string& dir, const std::string& time = "10 ns") {
    const std::string result = dir + "/sample_live.wdb";
    const Result list = oskwave({"list", result});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("count8"));
    const Result value = oskwave({"value", result, "/top/clk", time});
    ASSERT_EQ(value.code, 0) << value.err;
    const int64_t at = Osk_Model::TimeParser().parse(Osk_Model::StringBase(time));
    EXPECT_THAT(value.out, EndsWith(" = " + sampleValue("/top/clk", at) + "\n"));
    // No temporary file of the run is left beside it.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(OskwaveLiveTest, APipedBreakStopsAPacedRunAtOnceAndTheScriptGoesOn) {
    livetest::Watchdog watchdog("the piped break test");
    LiveProcess run(dir, {"sample", "--dir", dir});
    // "show time" waits for the end of the run; "break" does not.
    run.write(kPacedRun + "break\nshow time\nquit\n");
    ASSERT_EQ(run.wait(), 0) << run.err();
    const std::string time = shownTime(run.out());
    ASSERT_THAT(time, testing::MatchesRegex("[0-9]+ [fpnu]s")) << run.out();
    const int64_t reached = Osk_Model::TimeParser().parse(Osk_Model::StringBase(time));
    EXPECT_GE(reached, 10000000);    // 10 ns
    EXPECT_LT(reached, 5000000000);  // 5 us: the end of the sample
    EXPECT_EQ(run.err(), "");
    expectCompleteResult(dir);
}

TEST_F(OskwaveLiveTest, SignalsEndAPacedRunAndTheResultIsWritten) {
    struct Case {
        const char* name;
        std::vector<int> signals;  // the first is sent while the run goes on
        const char* message;
    };
    const Case kCases[] = {
        {"SIGTERM", {SIGTERM}, "oskwave: terminated: the run ends and its result is written\n"},
        // The first Ctrl-C breaks the run; the script goes on; the second ends the program.
        {"SIGINT twice",
         {SIGINT, SIGINT},
         "oskwave: interrupted: the run ends and its result is written\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        livetest::Watchdog watchdog("a signal test");
        fs::remove_all(dir);
        fs::create_directories(dir);
        LiveProcess run(dir, {"sample", "--dir", dir});
        // The line after "run" is read once the run has begun, and waits for its end.
        run.write(kPacedRun + "show time\n");
        ASSERT_TRUE(livetest::waitUntil([&] { return run.hasReadAll(); }));
        run.signal(c.signals[0]);
        if (c.signals.size() > 1) {
            ASSERT_TRUE(livetest::waitUntil([&] { return !shownTime(run.out()).empty(); }))
                << run.out();
            run.signal(c.signals[1]);
        }
        // The program says how it ended: 128 + the signal, as a shell does.
        EXPECT_EQ(run.wait(), 128 + c.signals.back()) << run.err();
        EXPECT_EQ(run.err(), c.message);
        EXPECT_THAT(run.out(),
                    HasSubstr("oskwave: the run's result is in " + dir + "/sample_live.wdb\n"));
        expectCompleteResult(dir);
    }
}

// The user's own Verilog design, compiled by iverilog and simulated by vvp.
TEST_F(OskwaveLiveTest, SimulatesAVerilogDesignLikeItsOwnDump) {
    const std::string design = std::string(OSK_TEST_DATA_DIR) + "/live/counter.v";
    const std::string vcd = dir + "/counter.vcd";
    // The result goes into a folder that does not exist yet: it is made.
    const std::string runs = dir + "/runs/today";
    const Result r = oskwave(
        {"live", "--dir", runs, "-D", "OSK_VCD=\"" + vcd + "\"", design, "-o", dir + "/run.png"},
        "run 100 ns\nshow value /tb/count\nrun all\nquit\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string result = runs + "/tb_live.wdb";
    EXPECT_THAT(r.out, HasSubstr("the run is recorded in " + result + "\n"));
    EXPECT_THAT(r.out, HasSubstr("\n08\n"));
    EXPECT_THAT(r.out, HasSubstr("count wrapped at 655000\n"));
    EXPECT_TRUE(fs::exists(dir + "/run.png"));
    // The compiled design is gone with the run: only the result is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(runs), fs::directory_iterator()), 1);

    // The result draws exactly like the simulator's own dump.
    const std::vector<std::string> signals = {"clk",   "rst",   "count",  "bus",  "wide",
                                              "delta", "level", "cycles", "mixed"};
    std::vector<std::string> fromResult = {"render", "--db",         result,
                                           "-o",     dir + "/a.png", "--signals"};
    std::vector<std::string> fromVcd = {"render", "--vcd", vcd, "-o", dir + "/b.png", "--signals"};
    fromResult.insert(fromResult.end(), signals.begin(), signals.end());
    fromVcd.insert(fromVcd.end(), signals.begin(), signals.end());
    ASSERT_EQ(oskwave(fromResult).code, 0);
    ASSERT_EQ(oskwave(fromVcd).code, 0);
    std::ifstream a(dir + "/a.png", std::ios::binary), b(dir + "/b.png", std::ios::binary);
    const std::string pa((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string pb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(pa.empty());
    EXPECT_TRUE(pa == pb) << "the pictures differ";
}

TEST_F(OskwaveLiveTest, ADesignThatDoesNotCompileShowsIverilogsMessages) {
    const std::string design = dir + "/broken.v";
    std::ofstream(design) << "module tb;\n  reg x\nendmodule\n";
    const Result r = oskwave({"live", "--dir", dir, design}, "run all\nquit\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr(design + ":3: syntax error\n"));
    EXPECT_THAT(r.err, EndsWith("oskwave: the design could not be compiled\n"));
    EXPECT_EQ(r.out, "");
}

// A simulator killed under the run: the run goes on to its end, says what
// happened, and the program's exit status is 1. The input ends without quit:
// the run ends as with quit, without a word of the interpreter's thread.
TEST_F(OskwaveLiveTest, AKilledSimulatorIsAFailedRun) {
    livetest::Watchdog watchdog("the killed simulator test");
    const std::string design = dir + "/long.v";
    std::ofstream(design) << "`timescale 1ns/1ns\nmodule tb;\n  reg clk = 0;\n"
                             "  always #5 clk = ~clk;\nendmodule\n";
    LiveProcess run(dir, {"--dir", dir, design});
    run.write("run 100 ns\nshow time\n");
    ASSERT_TRUE(livetest::waitUntil([&] { return shownTime(run.out()) == "100 ns"; }))
        << run.out() << run.err();
    const std::vector<pid_t> simulator = run.children();
    ASSERT_EQ(simulator.size(), 1u);
    ::kill(simulator[0], SIGKILL);
    run.write("run all\nshow status\n");
    run.closeInput();
    EXPECT_EQ(run.wait(), 1) << run.err();
    EXPECT_THAT(run.err(), HasSubstr("ERROR: the simulator was killed by signal 9"));
    EXPECT_THAT(run.out(), HasSubstr("\nFailed at 100 ns: the simulator was killed by signal 9"));
    EXPECT_THAT(run.out(), Not(HasSubstr("Tcl thread exiting.")));
    EXPECT_THAT(run.out(), HasSubstr("oskwave: the run's result is in " + dir + "/tb_live.wdb\n"));
    const Result clk = oskwave({"value", dir + "/tb_live.wdb", "clk", "95ns"});
    EXPECT_EQ(clk.out, "/tb/clk @ 95 ns = 1\n");
}

// The elements of a memory by the names the console and the documents use.
TEST_F(OskwaveLiveTest, ElementsAreNamedAsInTheConsole) {
    const std::string design = std::string(OSK_TEST_DATA_DIR) + "/live/memory.v";
    const Result r = oskwave({"live", "--dir", dir, design},
                             "run 30 ns\nradix unsigned\nshow value /tb/mem[3]\nquit\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n90\n"));
    const std::string result = dir + "/tb_live.wdb";
    for (const char* name : {"/tb/mem[3]", "mem[3]"}) {
        SCOPED_TRACE(name);
        const Result edges = oskwave({"edges", result, name, "--radix", "unsigned"});
        ASSERT_EQ(edges.code, 0) << edges.err;
        EXPECT_THAT(edges.out, HasSubstr("ns  90\n"));
        const Result bit = oskwave({"value", result, std::string(name) + "[6]", "30ns"});
        ASSERT_EQ(bit.code, 0) << bit.err;
        EXPECT_THAT(bit.out, EndsWith(" = 1\n"));
    }
}

// Runs `command` (a shell line of ours, quoted); true when it succeeded.
bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A VHDL-2008 design from its source: analysed and elaborated with GHDL, with
// a generic, run until nothing is left to simulate; the run ends at its last
// event and holds what GHDL's own dump holds.
TEST_F(OskwaveLiveTest, SimulatesAVhdl2008DesignFromItsSource) {
    const std::string source = std::string(OSK_TEST_DATA_DIR) + "/live/e8.vhd";
    const std::string vcd = dir + "/e8.vcd";
    const std::string work = dir + "/ghdl-work";
    ASSERT_TRUE(shell("mkdir '" + work + "' && ghdl -a --std=08 --workdir='" + work + "' '" +
                      source + "' && ghdl -r --std=08 --workdir='" + work +
                      "' e8 -gWIDTH=6 --vcd='" + vcd + "'"));

    const std::string runs = dir + "/runs";
    const Result r =
        oskwave({"live", "--dir", runs, "--std", "08", "--top", "e8", "-gWIDTH=6", source},
                "run all\nshow time\nshow status\nquit\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n2 us\nFinished at 2 us: the design has nothing more to "
                                 "simulate\n"));
    // Nothing of GHDL's is left behind: no work library here or in the run's folder.
    EXPECT_FALSE(fs::exists("work-obj08.cf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(runs), fs::directory_iterator()), 1);

    const std::string reference = dir + "/reference.wdb";
    Tolvan::importVcd(vcd, reference);
    Tolvan::StaticSimClient dumped(reference);
    Tolvan::StaticSimClient recorded(runs + "/e8_live.wdb");
    EXPECT_EQ(recorded.getReader()->getLatestTime(), 2000000000);
    EXPECT_EQ(dumped.getReader()->getLatestTime(), 2000000000);
    const std::string expected = livetest::dumpReader(*dumped.getReader(), 2000000001, true);
    std::istringstream lines(livetest::dumpReader(*recorded.getReader(), 2000000001, true));
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        // GHDL's VPI shows the natural as 32 bits, which the dump writes as one number.
        if (line.compare(0, 9, "/e8/ticks") == 0)
            continue;
        ++count;
        EXPECT_THAT(expected, HasSubstr(line + "\n"));
    }
    EXPECT_EQ(count, 2 + 6);  // clk, odd, count[5:0]: the generic took
}

// A unit the user analysed: the run takes the standard and work folder of its analysis.
TEST_F(OskwaveLiveTest, RunsAGhdlUnitOfTheUsersWorkLibrary) {
    const std::string source = std::string(OSK_TEST_DATA_DIR) + "/live/e8.vhd";
    const std::string work = dir + "/work";
    ASSERT_TRUE(shell("mkdir '" + work + "' && ghdl -a --std=08 --workdir='" + work + "' '" +
                      source + "'"));
    const Result r = oskwave(
        {"live", "--dir", dir, "--std", "08", "--workdir", work, "-gSTOP_NS=100", "ghdl:e8"},
        "run all\nshow time\nradix unsigned\nshow value count\nquit\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n100 ns\n10\n"));
}

}  // namespace

// A SystemVerilog source is compiled as SystemVerilog without being told, as a
// user who names a file ".sv" expects; a generation given still holds.
TEST_F(OskwaveLiveTest, SystemVerilogSourcesNeedNoGeneration) {
    const std::string design = dir + "/sq.sv";
    std::ofstream(design) << "`timescale 1ns/1ns\nmodule sq;\n  int n = 0;\n"
                             "  function automatic int square(int x); return x * x; endfunction\n"
                             "  initial begin #1 n = square(7); #1 $finish; end\nendmodule\n";
    const Result r = oskwave({"live", "--dir", dir, design}, "run all\nquit\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const Result n = oskwave({"value", dir + "/sq_live.wdb", "n", "1ns", "--radix", "unsigned"});
    EXPECT_EQ(n.out, "/sq/n @ 1 ns = 49\n") << n.err;
    const Result old = oskwave({"live", "-g2001", "--dir", dir, design}, "quit\n");
    EXPECT_EQ(old.code, 1) << old.out;
    EXPECT_THAT(old.err, HasSubstr("the design could not be compiled"));
}
