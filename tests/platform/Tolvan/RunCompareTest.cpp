// Comparison of two runs, checked against a plain reading of the two dumps:
// the same designs simulated by Icarus Verilog and GHDL with another seed.

#include <Tolvan/RunCompare.h>

#include "VcdWalk.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/Value.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

using namespace Tolvan;
namespace fs = std::filesystem;

namespace {

std::string scratch(const std::string& name) {
    const std::string dir = std::string(OSK_TEST_BINARY_DIR) + "/compare";
    // Made on each call, so any test may be the first to write.
    fs::create_directories(dir);
    return dir + "/" + name;
}

bool have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// The output is discarded, and only the exit status decides.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The scrambler run by Icarus with a seed; `gate`: its output as netlist bits
// under the top "tb_gate". Each dump is made once per test program.
std::string icarus(int seed, bool gate = false, const std::string& tag = std::string()) {
    // Remembers each dump by name under the lock, so a second call with the same seed, kind and
    // tag returns the first path without running Icarus again. A failed build returns an empty
    // string and is not remembered, so a later call tries again.
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    const std::string name =
        std::string(gate ? "gate" : "rtl") + std::to_string(seed) + tag + ".vcd";
    std::lock_guard<std::mutex> lock(mutex);
    if (made.count(name))
        return made[name];
    const std::string vcd = scratch(name), vvp = scratch(name + ".vvp");
    const std::string defines = gate ? " -DGATE -DTOP=tb_gate" : "";
    // The dump path goes in as a quoted Verilog define and the seed as a plusarg at run time; the
    // gate variant also switches the top to tb_gate.
    if (!run("iverilog -DDUMP='\"" + vcd + "\"'" + defines + " -o " + vvp + " " +
             OSK_TEST_DATA_DIR + "/compare/scrambler.v && vvp -n " + vvp +
             " +seed=" + std::to_string(seed)))
        return std::string();
    return made[name] = vcd;
}

std::string imported(const std::string& dump) {
    // As the last test checks, a current result is reused here and a .wdb path comes back as it
    // is.
    return comparableResult(dump, scratch("cache"));
}

// The report's value texts as the plain reading writes them.
std::string plain(const std::string& text) {
    // Lower-cases each character, so case alone never makes the report and the plain reading
    // disagree.
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Checks every signal's first difference against the plain reading of the two dumps.
void expectReportMatchesDumps(const std::string& vcdA, const std::string& vcdB,
                              CompareOptions options, size_t& differing) {
    // The options arrive by copy and are forced to binary, so the value texts can be set against
    // the bit strings of the plain reading.
    options.radix = RadixBinary;
    const RunCompare runs(imported(vcdA), imported(vcdB), options);
    const CompareReport report = runs.report();
    const OskTest::VcdRun a = OskTest::readVcd(vcdA), b = OskTest::readVcd(vcdB);
    std::map<std::string, const SignalDifference*> found;
    for (const SignalDifference& d : report.differences)
        found[d.signal.path] = &d;
    // Starts at the lowest time, so the first difference always passes the order check.
    int64_t last = std::numeric_limits<int64_t>::min();
    size_t compared = 0;
    differing = 0;
    for (const auto& [path, signal] : a.signals) {
        SCOPED_TRACE(path);
        // A signal held only in A is skipped and not counted, matching the report's count of
        // signals both runs hold.
        const auto other = b.signals.find(path);
        if (other == b.signals.end())
            continue;
        ++compared;
        const std::vector<int64_t> starts = OskTest::vcdDifferenceStarts(
            signal, other->second, options.from, options.to, options.xMatchesAnything);
        const auto it = found.find(path);
        // The report must list the signal exactly when the plain reading finds a start of
        // difference inside the window.
        ASSERT_EQ(it != found.end(), !starts.empty());
        if (starts.empty())
            continue;
        ++differing;
        const Difference& d = it->second->first;
        EXPECT_EQ(d.time, starts[0]);
        // For event and real signals only the time is checked; the value texts are checked for the
        // rest.
        if (signal.event || signal.real)
            continue;
        EXPECT_EQ(plain(d.valueA), OskTest::vcdValueAt(signal, d.time));
        EXPECT_EQ(plain(d.valueB), OskTest::vcdValueAt(other->second, d.time));
    }
    EXPECT_EQ(report.compared, compared);
    EXPECT_EQ(report.differences.size(), differing);
    for (const SignalDifference& d : report.differences) {
        EXPECT_LE(last, d.first.time) << "in order of time";
        last = d.first.time;
    }
}

}  // namespace

TEST(RunCompareTest, IcarusRunsWithAnotherSeedDifferWhereTheDumpsSay) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    const std::string a = icarus(1), b = icarus(2);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    size_t differing = 0;
    expectReportMatchesDumps(a, b, CompareOptions(), differing);
    EXPECT_GE(differing, 6u);  // data, scrambled, level, cfg, enable, seed, ...

    const RunCompare runs(imported(a), imported(b), CompareOptions());
    const CompareReport report = runs.report();
    std::map<std::string, int64_t> first;
    for (const SignalDifference& d : report.differences)
        first[d.signal.path] = d.first.time;
    // A clock that is the same in both runs must not show.
    EXPECT_EQ(first.count("/tb/clk"), 0u);
    EXPECT_EQ(first.count("/tb/dut/lfsr"), 0u);  // the same sequence in both
    EXPECT_EQ(first["/tb/cfg"], 0);              // unknown in A from the start
    EXPECT_GT(first["/tb/data"], 2000000000);    // the seed's data begin after 200 cycles
    EXPECT_EQ(first["/tb/dut/out"], first["/tb/scrambled"]);
    // Both runs are of the same design, so no signal is held by one alone.
    EXPECT_TRUE(report.onlyInA.empty());
    EXPECT_TRUE(report.onlyInB.empty());
}

TEST(RunCompareTest, GhdlRunsWithAnotherGenericDifferWhereTheDumpsSay) {
    if (!have("ghdl"))
        GTEST_SKIP() << "ghdl is not installed";
    const std::string dir = scratch("ghdl");
    fs::create_directories(dir);
    const std::string cd = "cd " + dir + " && ";
    // GHDL runs inside its own folder, where its analysis files and the relative s1.vcd and s5.vcd
    // are written; -gSEED sets the generic for each run.
    ASSERT_TRUE(run(cd + "ghdl -a --std=08 " + OSK_TEST_DATA_DIR +
                    "/compare/arbiter.vhd && ghdl -e --std=08 arbiter_tb && "
                    "ghdl -r --std=08 arbiter_tb -gSEED=1 --vcd=s1.vcd && "
                    "ghdl -r --std=08 arbiter_tb -gSEED=5 --vcd=s5.vcd"));
    size_t differing = 0;
    expectReportMatchesDumps(dir + "/s1.vcd", dir + "/s5.vcd", CompareOptions(), differing);
    EXPECT_GE(differing, 2u);  // req and grant
}

TEST(RunCompareTest, ARunAgreesWithItsRerunAndWithItsFst) {
    if (!have("iverilog") || !have("vcd2fst"))
        GTEST_SKIP() << "iverilog or vcd2fst is not installed";
    // The tag gives the rerun its own file, so it is simulated again instead of returned from the
    // remembered dumps.
    const std::string a = icarus(1), again = icarus(1, false, "again");
    const std::string fst = scratch("rtl1.fst");
    ASSERT_TRUE(run("vcd2fst " + a + " " + fst));
    for (const std::string& other : {again, fst}) {
        SCOPED_TRACE(other);
        const CompareReport report = RunCompare(imported(a), imported(other), {}).report();
        EXPECT_TRUE(report.agree());
        // Every signal of the VCD must be compared, so none is left to one side alone.
        EXPECT_EQ(report.compared, OskTest::readVcd(a).signals.size());
    }
}

TEST(RunCompareTest, WindowAndUnknownBitsAsTheDumpsSay) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    const std::string a = icarus(1), b = icarus(2);
    struct Case {
        const char* what;
        int64_t from, to;
        bool xMatchesAnything;
    };
    // The first two windows lie after and before the time the seed's data begin, which the first
    // test puts beyond 2,000,000,000. The third covers all time, with unknown bits matching
    // anything.
    const Case cases[] = {
        {"a window after the seed's data began", 2500000000, 3000000000, false},
        {"a window before it", 100000000, 1500000000, false},
        {"X and Z match anything", 0, std::numeric_limits<int64_t>::max(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompareOptions options;
        options.from = c.from;
        options.to = c.to;
        options.xMatchesAnything = c.xMatchesAnything;
        size_t differing = 0;
        expectReportMatchesDumps(a, b, options, differing);
    }
    CompareOptions options;
    options.xMatchesAnything = true;
    const CompareReport report = RunCompare(imported(a), imported(b), options).report();
    for (const SignalDifference& d : report.differences)
        EXPECT_NE(d.signal.path, "/tb/cfg") << "all X in A: matches B's 0101";
}

TEST(RunCompareTest, NetlistBitsMatchTheVectorBitByBit) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    const std::string rtl = icarus(1), gate1 = icarus(1, true), gate2 = icarus(2, true);
    CompareOptions options;
    // The map sends A's /tb names to B's /tb_gate, and the vector /tb/scrambled is then compared
    // bit by bit with the netlist's escaped names.
    options.prefixMap = {{"/tb", "/tb_gate"}};
    const RunCompare same(imported(rtl), imported(gate1), options);
    const CompareReport agree = same.report();
    EXPECT_TRUE(agree.agree());
    size_t bits = 0;
    for (const ComparedSignal& s : same.signals())
        if (s.pathB.find("\\scrambled[") != std::string::npos) {
            ++bits;
            // The bit number is the character before the closing bracket: a B path ending in
            // \scrambled[3] must pair with /tb/scrambled[3], and one digit suffices for eight
            // bits.
            EXPECT_EQ(s.path, "/tb/scrambled[" + s.pathB.substr(s.pathB.size() - 2, 1) + "]");
        }
    EXPECT_EQ(bits, 8u);

    // Seeds apart: each bit parts where that bit of the vector parts.
    options.radix = RadixBinary;
    const CompareReport report = RunCompare(imported(rtl), imported(gate2), options).report();
    const OskTest::VcdRun a = OskTest::readVcd(rtl), b = OskTest::readVcd(gate2);
    std::map<std::string, int64_t> first;
    for (const SignalDifference& d : report.differences)
        first[d.signal.path] = d.first.time;
    size_t checked = 0;
    for (size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const std::string bitA = "/tb/scrambled[" + std::to_string(k) + "]";
        const OskTest::VcdSignal& gateBit =
            b.signals.at("/tb_gate/\\scrambled[" + std::to_string(k) + "]");
        // vcdBit takes bit k out of the vector's plain reading, so each bit's expected starts come
        // from the dumps and not from the report.
        const std::vector<int64_t> starts =
            OskTest::vcdDifferenceStarts(OskTest::vcdBit(a.signals.at("/tb/scrambled"), k), gateBit,
                                         0, std::numeric_limits<int64_t>::max(), false);
        ASSERT_EQ(first.count(bitA), starts.empty() ? 0u : 1u);
        if (!starts.empty()) {
            EXPECT_EQ(first[bitA], starts[0]);
        }
        // Counts the bits that part at all; at least four of the eight must, so the check covers
        // real differences.
        checked += !starts.empty();
    }
    EXPECT_GE(checked, 4u);
}

TEST(RunCompareTest, WalksTheStretchesOfADifference) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    // One bit of a vector against a netlist's bit: it agrees and parts again and again.
    const std::string a = icarus(1), b = icarus(2, true);
    CompareOptions options;
    // Only this bit is selected, so index 0 in the calls below is that bit.
    options.signals = {"/tb/scrambled[0]"};
    options.prefixMap = {{"/tb", "/tb_gate"}};
    const RunCompare runs(imported(a), imported(b), options);
    ASSERT_EQ(runs.signals().size(), 1u);
    const std::vector<int64_t> starts = OskTest::vcdDifferenceStarts(
        OskTest::vcdBit(OskTest::readVcd(a).signals.at("/tb/scrambled"), 0),
        OskTest::readVcd(b).signals.at("/tb_gate/\\scrambled[0]"), 0,
        std::numeric_limits<int64_t>::max(), false);
    ASSERT_GT(starts.size(), 20u);

    std::vector<DifferenceSpan> spans;
    // Ends at latestTime plus one, so the last time lies inside the window.
    runs.differences(0, 0, runs.latestTime() + 1, spans);
    ASSERT_EQ(spans.size(), starts.size());
    for (size_t k = 0; k < spans.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(spans[k].begin, starts[k]);
        EXPECT_LT(spans[k].begin, spans[k].end);
        if (k + 1 < spans.size()) {
            EXPECT_LT(spans[k].end, spans[k + 1].begin) << "stretches are apart";
        }
        int64_t t = 0;
        if (k + 1 < starts.size()) {
            // From the start of stretch k, the next difference is the start of stretch k+1, not a
            // later time inside stretch k.
            ASSERT_TRUE(runs.nextDifference(0, starts[k], t));
            EXPECT_EQ(t, starts[k + 1]);
        }
        // There is nothing before the first stretch, so previousDifference returns false only for
        // k = 0.
        ASSERT_EQ(runs.previousDifference(0, starts[k], t), k > 0);
        if (k > 0) {
            EXPECT_EQ(t, starts[k - 1]);
        }
    }
    int64_t t = 0;
    EXPECT_FALSE(runs.nextDifference(0, starts.back(), t));
    // Nothing past the window's end.
    CompareOptions window = options;
    // Ends the window one before the third stretch, so only the first two stretches lie inside it.
    window.to = starts[2] - 1;
    const RunCompare cut(imported(a), imported(b), window);
    EXPECT_FALSE(cut.nextDifference(0, starts[1], t));
    Difference d;
    // From the third stretch's start, the window is already over.
    EXPECT_FALSE(cut.firstDifference(0, starts[2], d));
    // Starting inside the second stretch, the first difference is reported at the time asked for,
    // not at the stretch's own start.
    EXPECT_TRUE(cut.firstDifference(0, starts[1] + 1, d));
    EXPECT_EQ(d.time, starts[1] + 1) << "still differing there";
    // A window inside a stretch cuts it.
    const int64_t inside = (spans[3].begin + spans[3].end) / 2;
    runs.differences(0, inside, inside + 1, spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].begin, inside);
    EXPECT_EQ(spans[0].end, inside + 1);
}

TEST(RunCompareTest, SelectsByPatternAndListsWhatOnlyOneRunHolds) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    const std::string rtl = imported(icarus(1)), gate = imported(icarus(1, true));
    struct Case {
        std::vector<std::string> patterns;
        std::vector<std::pair<std::string, std::string>> map;
        std::vector<std::string> compared, onlyA, onlyB;
    };
    const Case cases[] = {
        {{"/tb/dut/*"},
         {{"/tb", "/tb_gate"}},
         {"/tb/dut/clk", "/tb/dut/data", "/tb/dut/lfsr", "/tb/dut/out", "/tb/dut/rst"},
         {},
         {}},
        {{"data"}, {{"/tb", "/tb_gate"}}, {"/tb/data", "/tb/dut/data"}, {}, {}},
        // Without the map nothing meets: the tops differ.
        {{"cfg"}, {}, {}, {"/tb/cfg"}, {"/tb_gate/cfg"}},
        // A prefix matches whole names only.
        {{"/tb*/cfg"}, {{"/t", "/tb_gate"}}, {}, {"/tb/cfg"}, {"/tb_gate/cfg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patterns[0]);
        CompareOptions options;
        options.signals = c.patterns;
        options.prefixMap = c.map;
        const RunCompare runs(rtl, gate, options);
        std::vector<std::string> compared;
        for (const ComparedSignal& s : runs.signals())
            compared.push_back(s.path);
        EXPECT_EQ(compared, c.compared);
        // onlyInA and onlyInB list the selected signals that found no partner on the other side.
        EXPECT_EQ(runs.onlyInA(), c.onlyA);
        EXPECT_EQ(runs.onlyInB(), c.onlyB);
    }
}

TEST(RunCompareTest, EqualStoredBlocksAreNeverRead) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    const std::string a = imported(icarus(1)), b = imported(icarus(2));
    // A copy whose block bytes are all damaged: the index still tells them equal.
    const std::string damaged = scratch("damaged.wdb");
    fs::copy_file(a, damaged, fs::copy_options::overwrite_existing);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        char header[64];
        f.read(header, sizeof header);
        // Reads two little-endian 64-bit numbers from header bytes 48 and 56, with the highest
        // byte shifted in first. It uses them as the offset and length of the bytes it overwrites
        // with one filler byte.
        uint64_t offset = 0, size = 0;
        for (int i = 7; i >= 0; --i) {
            offset = offset << 8 | static_cast<uint8_t>(header[48 + i]);
            size = size << 8 | static_cast<uint8_t>(header[56 + i]);
        }
        f.seekp(static_cast<std::streamoff>(offset));
        f << std::string(size, '\x5A');
    }
    // A and its damaged copy agree, so no block bytes were decoded.
    EXPECT_TRUE(RunCompare(a, damaged, {}).report().agree());
    // Where they are read, the damage shows.
    EXPECT_THROW(RunCompare(b, damaged, {}).report(), Orvo::OpenException);
}

TEST(RunCompareTest, DumpsAreImportedOnceAndMissingFilesRefused) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    const std::string vcd = icarus(1);
    const std::string wdb = imported(vcd);
    EXPECT_EQ(fs::path(wdb).extension(), ".wdb");
    // The write time before the second call shows whether it imported again.
    const auto written = fs::last_write_time(wdb);
    EXPECT_EQ(imported(vcd), wdb);
    EXPECT_EQ(fs::last_write_time(wdb), written) << "a current import serves again";
    EXPECT_EQ(imported(wdb), wdb);
    // A missing dump fails on import with ImportError, while a missing result fails when
    // RunCompare opens it, with the opening exception.
    EXPECT_THROW(imported(scratch("missing.vcd")), ImportError);
    EXPECT_THROW(RunCompare(wdb, scratch("missing.wdb"), {}), Orvo::OpenException);
}
