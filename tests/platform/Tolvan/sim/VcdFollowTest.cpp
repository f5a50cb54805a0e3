// Following the VCD that a running simulator writes, through a named pipe and
// as a growing file: the run records the same data as the VCD import of the
// same dump, and run control is the simulator's own.

#include "../EngineTestSupport.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/IcarusCompile.h>
#include <Tolvan/SimulatorBackends.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>
#include <Tolvan/VelkTcl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

// Tests that follow a VCD dump while a simulator is still writing it. The fixture compiles
// counter.v with Icarus and spawns vvp so that it writes its dump to a chosen path. It then starts
// the engine on that path with -follow. Each test compares what the followed run recorded, both
// through the live reader and in the stem_live.wdb result, with a reference. The reference comes
// from running the same simulation to a plain file and importing that file. The fixture keeps the
// child's pid so TearDown can kill and reap a vvp still running, and waitForSimulator must reap
// one simulation before reference() spawns the next.
extern char** environ;

using namespace Tolvan;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Reader time units per nanosecond, so 905 ns is 905000000.
constexpr int64_t kNs = 1000000;
constexpr int64_t kCounterEnd = 905 * kNs;  // $finish of counter.v

using livetest::dumpReader;

class VcdFollowTest : public livetest::EngineFixture {
protected:
    VcdFollowTest()
        : EngineFixture("follow", "a followed dump") {}

    void TearDown() override {
        EngineFixture::TearDown();
        // The pid is above zero only while a child has not been reaped. Killing it and then
        // waiting for it leaves neither a process nor a zombie behind a failed test.
        if (simulator > 0) {
            ::kill(simulator, SIGKILL);
            ::waitpid(simulator, nullptr, 0);
        }
    }

    // Starts vvp on counter.v writing its dump to `vcd`, in the test's folder.
    void simulate(const std::string& vcd) {
        IcarusCompileOptions options;
        options.sources = {std::string(OSK_TEST_DATA_DIR) + "/live/counter.v"};
        options.defines = {"OSK_VCD=\"" + vcd + "\""};
        const std::string vvp = (dir / "counter.vvp").string();
        std::string messages;
        ASSERT_TRUE(compileVerilog(options, vvp, messages)) << messages;
        // File descriptor 1 of the child is opened on /dev/null, so the design's $display output
        // does not mix into the test's output; stderr is left as it is.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"vvp", vvp.c_str(), nullptr};
        // posix_spawnp looks vvp up in PATH. It stores the pid before the assert below, so
        // TearDown can still reap a child if the assert fails.
        const int rc = ::posix_spawnp(&simulator, "vvp", &actions, nullptr,
                                      const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0);
    }
    void waitForSimulator() {
        ASSERT_EQ(::waitpid(simulator, nullptr, 0), simulator);
        // With -1 in the field, TearDown has nothing to kill.
        simulator = -1;
    }
    // A followed run never runs: commands return once they are carried out.
    void follow(const std::string& vcd) {
        // Both paths are quoted so each stays one argument, and -dir puts the result wdb where
        // result() opens it.
        ASSERT_TRUE(start("\"" + vcd + "\" -follow -dir \"" + dir.string() + "\"", nullptr, false))
            << console.output();
        startInterpreter();
    }
    // The same simulation's dump written to a file, imported.
    std::string reference() {
        const std::string vcd = (dir / "reference.vcd").string();
        simulate(vcd);
        waitForSimulator();
        const std::string wdb = (dir / "reference.wdb").string();
        importVcd(vcd, wdb);
        StaticSimClient client(wdb);
        // The end is one past 905 ns, so the changes made at the $finish time are included.
        return dumpReader(*client.getReader(), kCounterEnd + 1);
    }
    std::string result(const std::string& stem) const {
        StaticSimClient client((dir / (stem + "_live.wdb")).string());
        return dumpReader(*client.getReader(), kCounterEnd + 1);
    }

    pid_t simulator = -1;
};

TEST_F(VcdFollowTest, FollowsANamedPipeToItsEnd) {
    const std::string fifo = (dir / "pipe.vcd").string();
    // The pipe must exist before vvp starts, or vvp would create a regular file at this path
    // instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    simulate(fifo);
    follow(fifo);
    ASSERT_TRUE(console.waitForOutput("The followed dump has ended at 905 ns\n"));
    ASSERT_TRUE(
        livetest::waitUntil([&] { return control->getStatus().statusText.str() == "Finished"; }));
    EXPECT_EQ(control->getStatus().time, kCounterEnd);
    EXPECT_EQ(tcl->getReader()->getLatestTime(), kCounterEnd);
    const std::string live = dumpReader(*tcl->getReader(), kCounterEnd + 1);
    // The simulator is reaped only after the live data are dumped, so the run state checked above
    // is the one the follower produced.
    waitForSimulator();

    struct Refused {
        const char* command;
        const char* error;
    };
    // Time advances only as the simulator writes, so every run-control command must give an error
    // instead of acting.
    const Refused refused[] = {
        {"run 10 ns", "ERROR: run is not available for a followed VCD"},
        {"run all", "ERROR: run is not available for a followed VCD"},
        {"break", "ERROR: break is not available for a followed VCD"},
        {"restart", "ERROR: restart is not available for a followed VCD"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.command);
        const size_t mark = console.mark();
        ASSERT_TRUE(console.command(r.command));
        EXPECT_THAT(console.since(mark), HasSubstr(r.error));
    }
    // Reading values still works on the followed data.
    const size_t mark = console.mark();
    ASSERT_TRUE(console.command("show value /tb/rst"));
    EXPECT_EQ(console.since(mark), "0\n");
    console.type("quit");
    interpreter.join();

    const std::string expected = reference();
    EXPECT_EQ(live, expected);
    EXPECT_EQ(result("pipe"), expected);
}

TEST_F(VcdFollowTest, FollowsAGrowingFile) {
    const std::string vcd = (dir / "growing.vcd").string();
    simulate(vcd);
    follow(vcd);
    // vvp has finished writing, but the follower keeps waiting for more of the file, so its status
    // stays "Following".
    waitForSimulator();
    // A file has no end of its own: the run follows it until quit.
    ASSERT_TRUE(livetest::waitUntil([&] { return control->getStatus().time == kCounterEnd; }));
    EXPECT_EQ(control->getStatus().statusText.str(), "Following");
    console.type("quit");
    interpreter.join();
    EXPECT_EQ(result("growing"), reference());
}

TEST_F(VcdFollowTest, ADumpThatIsNoVcdIsOneClearError) {
    const std::string vcd = (dir / "bad.vcd").string();
    // The fourth line is the one with "$bogus", which is why the expected error names :4:.
    std::ofstream(vcd) << "$scope module tb $end\n$var wire 1 ! a $end\n$upscope $end\n"
                          "$bogus $end\n";
    // The engine is built here directly so that a failing start can be checked rather than
    // asserted on.
    tcl = std::make_unique<VelkTcl>("\"" + vcd + "\" -follow -dir \"" + dir.string() + "\"", "",
                                    &console, true, false, &simulatorBackends());
    EXPECT_FALSE(tcl->startEngineProcess("", true));
    EXPECT_THAT(console.errors(), HasSubstr(vcd + ":4: unexpected '$bogus' in the declarations"));
}

}  // namespace
