// An import read while it runs: the design as soon as the declarations are
// read, the values up to the time reached, the same result file as a one-shot
// import; and an import that stops once it has the values up to a time.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/Import.h>
#include <Tolvan/ImportRun.h>
#include <Tolvan/StaticSimClient.h>

#include <gtest/gtest.h>

#include "PipeFeeder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Tolvan;
namespace fs = std::filesystem;

namespace {

std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/importrun_" + name;
}

bool have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Icarus Verilog runs the long design once; its VCD, or empty on failure.
const std::string& icarusVcd() {
    static const std::string vcd = [] {
        const std::string path = scratch("design.vcd"), vvp = scratch("design.vvp");
        const std::string cmd = "iverilog -DVCD_FILE='\"" + path + "\"' -o " + vvp + " " +
                                OSK_TEST_DATA_DIR + "/vcd/progressive_design.v && vvp -n " + vvp +
                                " >/dev/null";
        return std::system(cmd.c_str()) == 0 ? path : std::string();
    }();
    return vcd;
}

// Polls until `done` holds; false after 20 s.
template <class Done> bool eventually(Done done) {
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

const IDataObj* signal(const IReader& reader, const char* name) {
    return reader.findDataObject(Kiv::String(name));
}

std::vector<Transition> transitions(const IReader& reader, const char* name, int64_t from,
                                    int64_t to) {
    std::vector<Transition> out;
    reader.getTransitions(signal(reader, name), from, to, 0, ValueFormat(), out);
    return out;
}

// The dump goes into a pipe as the test says: the import has read no more
// than what was written.
TEST(ImportRunTest, ShowsThePipedDumpAsItIsWrittenAndEndsWithTheOneShotResult) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    ASSERT_FALSE(icarusVcd().empty());
    const std::string bytes = readFile(icarusVcd());
    const std::string oneShot = scratch("oneshot.wdb");
    importDump(icarusVcd(), oneShot);

    const std::string wdb = scratch("piped.wdb");
    fs::remove(wdb);
    OskTest::PipeFeeder pipe(scratch("piped.vcd"));
    ASSERT_TRUE(pipe.made());
    ImportRun run(pipe.path(), wdb);
    ASSERT_TRUE(pipe.open());  // once the import opens it
    // The declarations and the first third of the values.
    const size_t third = bytes.size() / 3;
    ASSERT_TRUE(pipe.write(bytes, 0, third));
    ASSERT_TRUE(eventually([&] { return run.getReader() && run.getLatestTime() > 0; }));
    EXPECT_FALSE(run.isDone());
    const IReader& reader = *run.getReader();
    ASSERT_NE(signal(reader, "/progressive_tb/count"), nullptr);
    ASSERT_NE(signal(reader, "/progressive_tb/\\flag$odd "), nullptr);
    const int64_t early = run.getLatestTime();
    EXPECT_EQ(reader.getLatestTime(), early);
    // count steps every 10 ns from 5 ns: the values so far are all there.
    const int64_t ns = 1000000;
    const std::vector<Transition> counted = transitions(reader, "/progressive_tb/count", 0, early);
    ASSERT_GT(counted.size(), 100u);
    EXPECT_EQ(counted[100].time, 995 * ns);

    ASSERT_TRUE(pipe.write(bytes, third, bytes.size()));
    pipe.close();
    run.wait();
    ASSERT_EQ(run.getOutcome(), ImportRun::Outcome::Imported) << run.error();
    EXPECT_EQ(run.getLatestTime(), 300000 * ns);
    EXPECT_GT(run.getLatestTime(), early);
    EXPECT_EQ(reader.getLatestTime(), 300000 * ns);  // readable after the end
    EXPECT_EQ(readFile(wdb), readFile(oneShot));
}

// FST and GHW dumps go the same way (from files: they are not written in
// order); the result is the one-shot import's, byte for byte.
TEST(ImportRunTest, EndsWithTheOneShotResultForEveryFormat) {
    std::vector<std::string> dumps;
    if (have("iverilog") && have("vcd2fst") && !icarusVcd().empty() &&
        std::system(("vcd2fst " + icarusVcd() + " " + scratch("design.fst") + " >/dev/null 2>&1")
                        .c_str()) == 0)
        dumps.push_back(scratch("design.fst"));
    if (have("ghdl")) {
        const std::string cmd = "cd " + std::string(OSK_TEST_BINARY_DIR) + " && ghdl -a --std=08 " +
                                OSK_TEST_DATA_DIR +
                                "/ghw/ghw_design.vhd && ghdl -e --std=08 tb && ghdl -r --std=08 tb "
                                "--stop-time=300ns --wave=" +
                                scratch("design.ghw") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0)
            dumps.push_back(scratch("design.ghw"));
    }
    if (dumps.empty())
        GTEST_SKIP() << "neither vcd2fst nor ghdl is installed";
    for (const std::string& dump : dumps) {
        SCOPED_TRACE(dump);
        importDump(dump, scratch("oneshot.wdb"));
        ImportRun run(dump, scratch("run.wdb"));
        run.wait();
        ASSERT_EQ(run.getOutcome(), ImportRun::Outcome::Imported) << run.error();
        ASSERT_NE(run.getReader(), nullptr);
        EXPECT_EQ(run.getReader()->getLatestTime(), run.getLatestTime());
        EXPECT_EQ(readFile(scratch("run.wdb")), readFile(scratch("oneshot.wdb")));
    }
}

// A cancelled import writes no result and keeps an earlier one; what it read
// stays readable. A failed one says why.
TEST(ImportRunTest, CancelledOrFailedLeavesNoResult) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    ASSERT_FALSE(icarusVcd().empty());
    const std::string wdb = scratch("cancelled.wdb");
    {
        std::ofstream(wdb) << "earlier";
        ImportRun run(icarusVcd(), wdb);
        ASSERT_TRUE(eventually([&] { return run.getReader() != nullptr; }));
        run.cancel();
        run.wait();
        // A short dump may be read whole before the cancel is seen.
        if (run.getOutcome() == ImportRun::Outcome::Cancelled) {
            EXPECT_EQ(readFile(wdb), "earlier");
            EXPECT_NE(signal(*run.getReader(), "/progressive_tb/clk"), nullptr);
        }
    }
    // A pipe whose writer stalls, in the declarations and then in the values
    // (it stays open), does not hold the cancel back.
    const std::string bytes = readFile(icarusVcd());
    for (const std::size_t fed : {std::size_t{200}, bytes.size() / 2}) {
        SCOPED_TRACE(fed);
        std::ofstream(wdb) << "earlier";
        OskTest::PipeFeeder pipe(scratch("stalled.vcd"));
        ASSERT_TRUE(pipe.made());
        ImportRun run(pipe.path(), wdb);
        ASSERT_TRUE(pipe.open());
        ASSERT_TRUE(pipe.write(bytes, 0, fed));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.cancel();
        run.wait();
        EXPECT_EQ(run.getOutcome(), ImportRun::Outcome::Cancelled);
        EXPECT_EQ(readFile(wdb), "earlier");
    }

    const std::string bad = scratch("bad.vcd");
    std::ofstream(bad) << "$timescale 1ns $end\n$scope module t $end\n$var wire 1 ! a $end\n"
                          "$upscope $end\n$enddefinitions $end\n#0\n1?\n";
    ImportRun failed(bad, scratch("bad.wdb"));
    failed.wait();
    EXPECT_EQ(failed.getOutcome(), ImportRun::Outcome::Failed);
    EXPECT_NE(failed.error().find("bad.vcd:7"), std::string::npos) << failed.error();
    EXPECT_FALSE(fs::exists(scratch("bad.wdb")));
}

// With a time to stop at, the import reads no further than the values up to
// it need (and the few parts read ahead), and those values are the whole
// import's: in each format.
TEST(ImportRunTest, StopsOnceTheValuesPassTheTimeAsked) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    ASSERT_FALSE(icarusVcd().empty());
    std::vector<std::string> dumps{icarusVcd()};
    if (fs::exists(scratch("design.fst")))
        dumps.push_back(scratch("design.fst"));
    const int64_t ns = 1000000, stop = 20000 * ns;
    for (const std::string& dump : dumps) {
        SCOPED_TRACE(dump);
        ImportHooks hooks;
        hooks.stopAfter = stop;
        int64_t reached = 0;
        hooks.reached = [&](int64_t time) { reached = time; };
        uint64_t read = 0, total = 0;
        importDump(
            dump, scratch("early.wdb"),
            [&](uint64_t done, uint64_t size) {
                read = done;
                total = size;
            },
            hooks);
        importDump(dump, scratch("whole.wdb"));
        EXPECT_GT(reached, stop);
        if (dump == icarusVcd()) {  // the small FST is one block of values
            EXPECT_LT(reached, 300000 * ns);
            EXPECT_LT(read, total);  // no more than the parts read ahead
        }
        const StaticSimClient early(Kiv::String(scratch("early.wdb")));
        const StaticSimClient whole(Kiv::String(scratch("whole.wdb")));
        for (const char* name : {"/progressive_tb/count", "/progressive_tb/level",
                                 "/progressive_tb/wrapped", "/progressive_tb/lfsr"}) {
            SCOPED_TRACE(name);
            const std::vector<Transition> got = transitions(*early.getReader(), name, 0, stop + 1);
            const std::vector<Transition> want = transitions(*whole.getReader(), name, 0, stop + 1);
            ASSERT_EQ(got.size(), want.size());
            ASSERT_GT(got.size(), 5u);
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].time, want[i].time);
                EXPECT_TRUE(got[i].value == want[i].value) << i;
            }
        }
    }
}

}  // namespace
