// oskwave live as a user runs it: commands piped into a live run of the
// built-in sample design, its result file opened afterwards and drawn.

#include "OskwaveCommands.h"
#include "OskwaveSession.h"
#include "OskwaveView.h"

#include <Osk_Model/Model.h>
#include <Osk_Model/WVDataObject.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Oskwave;
using ::testing::EndsWith;
using ::testing::HasSubstr;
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
        {{"live", "sample", "--dir", dir + "/none"}, "oskwave: the folder " + dir + "/none"},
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

TEST_F(OskwaveLiveTest, HelpWithExamples) {
    const Result r = oskwave({"live", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.out, HasSubstr("Examples:"));
    EXPECT_THAT(r.out, HasSubstr("| oskwave live sample -o run.png"));
}

// The user's own Verilog design, compiled by iverilog and simulated by vvp.
TEST_F(OskwaveLiveTest, SimulatesAVerilogDesignLikeItsOwnDump) {
    const std::string design = std::string(OSK_TEST_DATA_DIR) + "/live/counter.v";
    const std::string vcd = dir + "/counter.vcd";
    const Result r = oskwave(
        {"live", "--dir", dir, "-D", "OSK_VCD=\"" + vcd + "\"", design, "-o", dir + "/run.png"},
        "run 100 ns\nshow value /tb/count\nrun all\nquit\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string result = dir + "/tb_live.wdb";
    EXPECT_THAT(r.out, HasSubstr("the run is recorded in " + result + "\n"));
    EXPECT_THAT(r.out, HasSubstr("\n08\n"));
    EXPECT_THAT(r.out, HasSubstr("count wrapped at 655000\n"));
    EXPECT_TRUE(fs::exists(dir + "/run.png"));
    // The compiled design is gone with the run.
    EXPECT_FALSE(fs::exists(dir + "/counter_live.vvp"));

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

}  // namespace
