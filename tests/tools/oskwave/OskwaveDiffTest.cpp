// oskwave diff as an engineer runs it on a regression: two runs of one design
// with another seed, a run against its own FST, and the troubles that exit 2.

#include "OskwaveCommands.h"

#include "OskwaveRun.h"
#include "VcdWalk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace Oskwave;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

// The dumps, the FST and the damaged file of these tests all go in this folder of the build tree;
// every test of the suite reads the dumps made once here.
const std::string kDir = std::string(OSK_TEST_BINARY_DIR) + "/diff";

using OskTest::oskwave;
using Result = OskTest::OskwaveResult;

// Splits text at each newline without keeping the newlines; a last line with no newline is still
// kept, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class OskwaveDiffTest : public ::testing::Test {
protected:
    // The scrambler with seeds 1 and 4 (runs of their own: the first leaves
    // its configuration unknown), and the FST of the first.
    static void SetUpTestSuite() {
        // Builds the dumps once for the whole suite; each test only reads them.
        std::filesystem::create_directories(kDir);
        const std::string design = std::string(OSK_TEST_DATA_DIR) + "/compare/scrambler.v";
        for (const char* seed : {"1", "4"}) {
            const std::string vcd = kDir + "/seed" + seed + ".vcd";
            const std::string cmd = "iverilog -DDUMP='\"" + vcd + "\"' -o " + kDir + "/seed" +
                                    seed + ".vvp " + design + " && vvp -n " + kDir + "/seed" +
                                    seed + ".vvp +seed=" + seed + " >/dev/null 2>&1";
            // The first seed that fails to compile or simulate stops the loop, so no later seed is
            // built, and SetUp then skips every test.
            s_ready = std::system(cmd.c_str()) == 0;
            if (!s_ready)
                return;
        }
        // Only the FST test checks this flag, so a missing vcd2fst skips just that test.
        s_fst =
            std::system(("vcd2fst " + kDir + "/seed1.vcd " + kDir + "/seed1.fst >/dev/null 2>&1")
                            .c_str()) == 0;
    }
    void SetUp() override {
        if (!s_ready)
            GTEST_SKIP() << "iverilog is not installed";
    }
    static inline bool s_ready = false;
    static inline bool s_fst = false;
    const std::string m_a = kDir + "/seed1.vcd";
    const std::string m_b = kDir + "/seed4.vcd";
};

TEST_F(OskwaveDiffTest, ListsExactlyTheSignalsThatDifferInOrderOfTime) {
    // Exit code 1 means the two runs differ.
    const Result r = oskwave({"diff", m_a, m_b, "--radix", "bin"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> out = lines(r.out);
    ASSERT_FALSE(out.empty());

    // What a plain reading of the two dumps says, in the order of the first difference.
    const OskTest::VcdRun a = OskTest::readVcd(m_a), b = OskTest::readVcd(m_b);
    // Pairs of first-difference time and path; sorting orders them by time and breaks ties by
    // path, the order diff is expected to print.
    std::vector<std::pair<int64_t, std::string>> expected;
    for (const auto& [path, signal] : a.signals) {
        const std::vector<int64_t> starts = OskTest::vcdDifferenceStarts(
            signal, b.signals.at(path), 0, std::numeric_limits<int64_t>::max(), false);
        if (!starts.empty())
            expected.emplace_back(starts[0], path);
    }
    std::sort(expected.begin(), expected.end());
    // One line per differing signal plus the summary line at the end.
    ASSERT_EQ(out.size(), expected.size() + 1);
    // The time is a number with comma groups, a space and a unit with an optional prefix, e.g.
    // "1,250 ns".
    const std::regex line("(.*): first differs at ([0-9,]+ [fpnum]?s): (.*) vs (.*)");
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(out[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out[i], m, line));
        EXPECT_EQ(m[1], expected[i].second);
        // The time reads back: whole numbers of one unit, as edges prints them.
        std::string number = m[2].str();
        // Worked through: "1,250 ns" becomes "1250 ns"; number[size-2] is 'n', so scale is
        // 1000000; atoll stops at the space and gives 1250, and 1250 * 1000000 = 1250000000 is
        // compared with the dump's time. Any prefix other than n or p takes scale 1.
        number.erase(std::remove(number.begin(), number.end(), ','), number.end());
        const char prefix = number[number.size() - 2];
        const int64_t scale = prefix == 'n' ? 1000000 : prefix == 'p' ? 1000 : 1;
        EXPECT_EQ(std::atoll(number.c_str()) * scale, expected[i].first);
    }
    // Both dumps come from one design, so every signal is present on both sides.
    EXPECT_THAT(out.back(), MatchesRegex("15 signals compared: [0-9]+ differ, 0 only in A, "
                                         "0 only in B"));
    // Seed 1 leaves cfg unknown and enable floating, so both differ at time 0.
    EXPECT_THAT(r.out, HasSubstr("/tb/cfg: first differs at 0 ns: XXXX vs 0101\n"));
    EXPECT_THAT(r.out, HasSubstr("/tb/enable: first differs at 0 ns: Z vs 1\n"));
}

TEST_F(OskwaveDiffTest, ARunAgreesWithItsFstAndOptionsNarrowTheComparison) {
    if (!s_fst)
        GTEST_SKIP() << "vcd2fst is not installed";
    // The same run read from its FST gives no differences and exit code 0.
    const Result same = oskwave({"diff", m_a, kDir + "/seed1.fst"});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(same.out, "15 signals compared: 0 differ, 0 only in A, 0 only in B\n");
    EXPECT_EQ(same.err, "");

    struct Case {
        std::vector<std::string> options;
        int code;
        std::string out;
    };
    // With --x-matches-anything the X on side A agrees with 5; without it, cfg differs at 100 ns,
    // the --from bound, not at 0 ns.
    const Case cases[] = {
        // Before the seed's data, only what the seed sets at the start differs.
        {{"--to", "1us", "--signals", "/tb/dut/*", "data"},
         0,
         "6 signals compared: 0 differ, 0 only in A, 0 only in B\n"},
        {{"--from", "100ns", "--to", "1us", "--signals", "cfg", "--x-matches-anything"},
         0,
         "1 signal compared: 0 differ, 0 only in A, 0 only in B\n"},
        {{"--from", "100ns", "--to", "1us", "--signals", "cfg"},
         1,
         "/tb/cfg: first differs at 100 ns: X vs 5\n"
         "1 signal compared: 1 differ, 0 only in A, 0 only in B\n"},
        {{"--signals", "/tb/clk", "--map", "/tb=/top"},
         1,
         "/tb/clk: only in A\n/tb/clk: only in B\n"
         "0 signals compared: 0 differ, 1 only in A, 1 only in B\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {"diff", m_a, m_b};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = oskwave(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(OskwaveDiffTest, TroubleIsOneLineAndExitCodeTwo) {
    // The file begins with the header bytes and then ends, so reading it reports that it is
    // truncated.
    const std::string damaged = kDir + "/damaged.wdb";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "\x89WDB\r\n\x1a\n and nothing else";
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Every trouble exits with code 2, prints nothing on the output stream and writes a single
    // line to the error stream.
    const Case cases[] = {
        {{"diff", m_a, kDir + "/missing.vcd"}, "missing.vcd"},
        {{"diff", m_a, m_b, "--map", "tb"}, "oskwave: bad --map 'tb': use /PREFIX_A=/PREFIX_B"},
        {{"diff", m_a, m_b, "--from", "soon"}, "oskwave: bad time for --from 'soon'"},
        {{"diff", m_a, m_b, "--from", "2us", "--to", "1us"},
         "oskwave: --to must not be earlier than --from"},
        {{"diff", m_a, damaged}, "is truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = oskwave(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, HasSubstr(c.message));
        // Exactly one newline means the message is one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
}

TEST_F(OskwaveDiffTest, HelpWithExamples) {
    const Result r = oskwave({"diff", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.out, HasSubstr("Examples:\n  oskwave diff pass.vcd fail.vcd\n"));
    // The main help lists diff among its commands.
    EXPECT_THAT(oskwave({"--help"}).out, HasSubstr("  diff "));
}

TEST_F(OskwaveDiffTest, DrawsProgressOnATerminal) {
    // The import of seed4.vcd is kept beside the dump after earlier tests, so it is removed here
    // to make this run import it again.
    std::filesystem::remove(kDir + "/seed4.wdb");  // imported again, with its bar
    // The second argument true makes the run draw progress; each bar is redrawn in place after a
    // carriage return and ends at 100%.
    const Result r = oskwave({"diff", m_a, m_b}, true);
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("\rimporting seed4.vcd ["));
    EXPECT_THAT(r.err, HasSubstr("\rcomparing ["));
    EXPECT_THAT(r.err, HasSubstr("] 100%"));
}

}  // namespace
