// VCD import: dumps of a real simulator compared with an independent walk of
// the VCD text, and hand-written dumps for the rules and the errors.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>

#include "wdb/Tolvan_WdbFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <thread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

using namespace Tolvan;

namespace {

// Paths under the test build directory. scratch("") is that directory with a trailing slash, used
// below as a working directory for the simulators.
std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

// Binary mode with truncation writes the text byte for byte, so the control characters, carriage
// returns and NUL bytes in some cases reach the importer unchanged.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The expected content of a dump, read with the plainest possible walk.
struct RefSignal {
    // "vector" means any non-real variable wider than one bit; "real" comes from the var type
    // alone.
    std::string kind;  // "logic", "vector", "real"
    // The VCD variable type word, such as "wire", "integer" or "event".
    std::string varType;
    uint32_t width = 1;
    // Changes as (time in femtoseconds, text) pairs, in the text the reader gives in binary radix:
    // bit strings extended to the width, and reals printed with %.15g.
    std::vector<std::pair<int64_t, std::string>> changes;
};

struct RefDump {
    // Keys are full names such as "/top/a", built from the enclosing scope names.
    std::map<std::string, RefSignal> signals;  // by full name
    std::map<std::string, std::string> scopeKinds;
    // Femtoseconds per VCD time unit: 1 ns gives 1000000.
    int64_t scale = 1;
    // The last #time seen, already scaled.
    int64_t lastTime = 0;
};

// Follows the VCD rule for short vector values. The bits are uppercased, then padded on the left
// with X or Z when the leftmost bit is one of them, else with 0. For width 4, "z" becomes "ZZZZ",
// "x1" becomes "XXX1" and "1" becomes "0001". Values at or over the width are left as they are.
std::string extend(std::string bits, uint32_t width) {
    for (char& c : bits)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (bits.size() < width) {
        char pad = bits[0] == 'X' || bits[0] == 'Z' ? bits[0] : '0';
        bits.insert(0, width - bits.size(), pad);
    }
    return bits;
}

// Reads only whitespace-separated tokens, with no notion of lines. The result is what
// compareWithWalk expects the importer to have stored.
RefDump walk(const std::string& path) {
    RefDump d;
    std::ifstream in(path);
    std::string tok;
    std::vector<std::string> scopes;
    // One identifier code may name several variables, and each of them takes every value written
    // to it.
    std::map<std::string, std::vector<std::string>> byCode;
    int64_t time = 0;
    bool inDump = false;  // in $dumpvars ... $end: states, not triggers of events
    auto record = [&](const std::string& code, const std::string& value) {
        for (const std::string& name : byCode[code]) {
            RefSignal& s = d.signals[name];
            // Inside a dump section an event is only listed with its state, not triggered, so it
            // is not recorded.
            if (inDump && s.varType == "event")
                continue;
            std::string v = value;
            if (s.kind == "real") {
                char buf[40];
                // Reals go through strtod and back with 15 significant digits, the same text the
                // reader is expected to give; "-2.25e3" is compared as "-2250".
                std::snprintf(buf, sizeof buf, "%.15g", std::strtod(value.c_str(), nullptr));
                v = buf;
            } else {
                v = extend(value, s.width);
            }
            // Every trigger of an event is a transition, repeats included.
            if (s.changes.empty() || s.changes.back().second != v || s.varType == "event") {
                // Several values at one time keep only the last: at #20, "bx1" then "b10" leave
                // just 0010. The pop comes before the push, so the time appears once.
                if (!s.changes.empty() && s.changes.back().first == time)
                    s.changes.pop_back();
                s.changes.emplace_back(time, v);
            }
        }
    };
    while (in >> tok) {
        // The timescale words are joined before parsing, so "10 ps" and "10ps" both give the
        // number 10 and the unit "ps", a scale of 10 * 1000.
        if (tok == "$timescale") {
            std::string text, w;
            while (in >> w && w != "$end")
                text += w;
            int64_t n = std::stoll(text);
            std::string unit = text.substr(text.find_first_not_of("0123456789"));
            // Only fs through ms are known here; units.at throws std::out_of_range for any other
            // unit, such as seconds.
            const std::map<std::string, int64_t> units = {{"fs", 1},
                                                          {"ps", 1000},
                                                          {"ns", 1000000},
                                                          {"us", 1000000000},
                                                          {"ms", 1000000000000}};
            d.scale = n * units.at(unit);
        } else if (tok == "$scope") {
            std::string kind, name, end;
            in >> kind >> name >> end;
            scopes.push_back(name);
            std::string full;
            for (const std::string& s : scopes)
                full += "/" + s;
            d.scopeKinds[full] = kind;
        } else if (tok == "$upscope") {
            in >> tok;
            scopes.pop_back();
        } else if (tok == "$var") {
            // The words between $var and $end: type, size, identifier code, name and, when
            // present, a range.
            std::vector<std::string> w;
            while (in >> tok && tok != "$end")
                w.push_back(tok);
            std::string full;
            for (const std::string& s : scopes)
                full += "/" + s;
            full += "/" + w[3];
            RefSignal s;
            s.varType = w[0];
            s.width = static_cast<uint32_t>(std::stoul(w[1]));
            s.kind = w[0] == "real" ? "real" : s.width == 1 ? "logic" : "vector";
            // A name written with its range in one word, "name[7:0]", is reduced to "name".
            if (w.size() == 4 && w[3].back() == ']' && w[3].find('[') != std::string::npos &&
                w[3].find(':') != std::string::npos)
                full.erase(full.rfind('['));  // "name[7:0]" written as one word
            // A one-bit variable with an index such as "[5]" is named with it, so "bit [5]"
            // becomes "bit[5]"; a range with a colon is not appended.
            if (w.size() == 5 && s.width == 1 && w[4].find(':') == std::string::npos)
                full += w[4];
            d.signals[full] = s;
            byCode[w[2]].push_back(full);
        } else if (tok[0] == '#') {
            // The time is stored in femtoseconds: "#3" under a 10 ps timescale is 30000.
            // $timescale must therefore come before the first time.
            time = std::stoll(tok.substr(1)) * d.scale;
            d.lastTime = time;
        } else if (tok[0] == 'b' || tok[0] == 'r') {
            std::string code;
            in >> code;
            record(code, tok.substr(1));
        } else if (std::string("01xzXZ").find(tok[0]) != std::string::npos && tok.size() > 1) {
            record(tok.substr(1), tok.substr(0, 1));
        } else if (tok == "$dumpvars" || tok == "$dumpall" || tok == "$dumpon" ||
                   tok == "$dumpoff") {
            // Each of these opens a dump section, and the next $end closes it.
            inDump = true;
        } else if (tok == "$end") {
            inDump = false;
        } else if (tok == "$date" || tok == "$version" || tok == "$comment") {
            // The text of these blocks is skipped up to its $end.
            while (in >> tok && tok != "$end") {
            }
        }
    }
    return d;
}

std::string textOf(const Value& v) {
    return v.getKind() == Value::Logic ? std::string(1, v.getLogic()) : v.getString();
}

// Checks an imported file against the walk: the latest time, the kind of every scope, the reader
// type chosen for each variable, and every signal's transitions over the whole run. Binary radix
// gives the same bit strings the walk records.
void compareWithWalk(const std::string& vcd, const std::string& wdb) {
    RefDump ref = walk(vcd);
    // An empty walk means the dump is missing or holds no variables.
    ASSERT_FALSE(ref.signals.empty());
    StaticSimClient client(wdb);
    IReader& reader = *client.getReader();
    EXPECT_EQ(reader.getLatestTime(), ref.lastTime);
    for (const auto& [path, kind] : ref.scopeKinds) {
        SCOPED_TRACE(path);
        const auto* scope = dynamic_cast<const IScope*>(reader.findDataObject(path));
        ASSERT_NE(scope, nullptr);
        EXPECT_EQ(scope->getKind().str(), kind);
    }
    size_t compared = 0;
    for (const auto& [name, sig] : ref.signals) {
        SCOPED_TRACE(name);
        const IDataObj* obj = reader.findDataObject(name);
        // Checking for the absent type first tells a missing name apart from a wrong type;
        // findDataObject gives an absent object, not null, for a missing name.
        ASSERT_FALSE(obj->getType()->isInstanceOf(kAbsentTypeId));
        if (sig.kind == "logic")
            EXPECT_TRUE(obj->getType()->isInstanceOf(kLogicTypeId));
        else if (sig.kind == "real")
            EXPECT_TRUE(obj->getType()->isInstanceOf(kFloatTypeId));
        else if (sig.varType == "integer")
            EXPECT_TRUE(obj->getType()->isInstanceOf(kIntTypeId));
        else
            EXPECT_TRUE(obj->getType()->isInstanceOf(kArrayTypeId));
        std::vector<Transition> out;
        reader.getTransitions(obj, 0, ref.lastTime + 1, 0, ValueFormat(RadixBinary, 0, false), out);
        std::vector<std::pair<int64_t, std::string>> got;
        for (const Transition& t : out)
            got.emplace_back(t.time, textOf(t.value));
        EXPECT_EQ(got, sig.changes);
        compared += sig.changes.size();
    }
    // At least 50 compared changes are needed, so a dump that came out almost empty cannot pass.
    EXPECT_GT(compared, 50u);
}

// command -v exits with 0 only when the tool is on the path; both the compiler and its runtime are
// needed.
bool haveIcarus() {
    return std::system("command -v iverilog >/dev/null 2>&1 && command -v vvp >/dev/null 2>&1") ==
           0;
}

// VCD_FILE is defined as a C string literal holding the dump's path, quoted so that it survives
// the shell. vvp -n runs the compiled design. An empty string comes back when either step fails.
std::string simulate(const std::string& design, const std::string& vcd) {
    const std::string vvp = scratch("engine_design.vvp");
    std::string cmd = "iverilog -DVCD_FILE='\"" + vcd + "\"' -o " + vvp + " " +
                      std::string(OSK_TEST_DATA_DIR) + "/vcd/" + design + " && vvp -n " + vvp +
                      " >/dev/null";
    return std::system(cmd.c_str()) == 0 ? vcd : std::string();
}

bool have(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Simulates a design of the benchmark corpus for `cycles` cycles with
// "icarus", "verilator" or "ghdl"; the dump's path, or empty when a step fails.
std::string simulateCorpus(const std::string& sim, const std::string& design, int cycles) {
    const std::string src = std::string(OSK_TEST_DATA_DIR) + "/../../bench/corpus/" + design;
    const std::string vcd = scratch(sim + "_" + design + ".vcd");
    // Both Verilog runs pass the cycle count and the dump request as plusargs. They then move the
    // design's dump from the working directory to a scratch name of its own, so runs of different
    // simulators do not share a file.
    const std::string run = " +cycles=" + std::to_string(cycles) + " +vcd >/dev/null 2>&1 && mv " +
                            design + ".vcd " + vcd;
    std::string cmd;
    // Icarus builds and runs in the scratch directory.
    if (sim == "icarus") {
        cmd = "cd " + scratch("") + " && iverilog -o " + design + ".vvp " + src + ".v && vvp -n " +
              design + ".vvp" + run;
    } else if (sim == "verilator") {
        // Verilator's build is slow: kept between runs of the tests, and made
        // under a lock, as tests running at once may want the same design.
        const std::string dir = std::string(OSK_TEST_BINARY_BASE) + "/verilator-" + design;
        // The binary is built only when obj_dir does not already hold it; flock holds .lock for
        // the whole check and build.
        cmd = "mkdir -p " + dir + " && cd " + dir + " && flock .lock sh -c 'test -x obj_dir/V" +
              design + " || verilator --binary --timing --trace -Wno-fatal --top-module " + design +
              " " + src + ".v >build.log 2>&1' && cd " + scratch("") + " && " + dir + "/obj_dir/V" +
              design + run;
    } else {
        // GHDL analyses, elaborates and runs in its own directory. It takes the cycle count as the
        // generic CYCLES and writes the dump straight to its scratch path.
        const std::string dir = scratch("ghdl-" + design);
        cmd = "mkdir -p " + dir + " && cd " + dir + " && ghdl -a --std=08 " + src +
              ".vhd && ghdl -e --std=08 " + design + " && ghdl -r --std=08 " + design +
              " -gCYCLES=" + std::to_string(cycles) + " --vcd=" + vcd + " >/dev/null 2>&1";
    }
    return std::system(cmd.c_str()) == 0 ? vcd : std::string();
}

// Returns the whole file as bytes, for byte-for-byte comparison of imported files.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every transition of a signal as "time=text" in binary radix, with times in femtoseconds.
std::vector<std::string> changesOf(IReader& reader, const std::string& name) {
    std::vector<Transition> out;
    reader.getTransitions(reader.findDataObject(name), 0, reader.getLatestTime() + 1, 0,
                          ValueFormat(RadixBinary, 0, false), out);
    std::vector<std::string> values;
    for (const Transition& t : out)
        values.push_back(std::to_string(t.time) + "=" + textOf(t.value));
    return values;
}

// Writes the text to bad.vcd and returns the message of the VcdImportError the import raises, or
// "imported" when it raises none; other exceptions pass through. Each message begins with the
// dump's full path.
std::string importError(const std::string& text) {
    const std::string vcd = scratch("bad.vcd");
    writeFile(vcd, text);
    try {
        importVcd(vcd, scratch("bad.wdb"));
    } catch (const VcdImportError& e) {
        return e.what();
    }
    return "imported";
}

const char kHeader[] =
    "$timescale 1ns $end\n$scope module top $end\n$var wire 4 ! a [3:0] $end\n"
    "$var wire 1 \" b $end\n$var real 1 # r $end\n$upscope $end\n$enddefinitions $end\n";

}  // namespace

TEST(VcdImportTest, IcarusDumpMatchesAnIndependentWalk) {
    if (!haveIcarus())
        GTEST_SKIP() << "iverilog is not installed";
    const std::string vcd = simulate("engine_design.v", scratch("engine_design.vcd"));
    ASSERT_FALSE(vcd.empty());
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    VcdImportResult r =
        importVcd(vcd, scratch("engine_design.wdb"),
                  [&](uint64_t done, uint64_t total) { progress.emplace_back(done, total); });
    EXPECT_GT(r.transitions, 100u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(progress.back().first, r.bytes);
    compareWithWalk(vcd, scratch("engine_design.wdb"));

    StaticSimClient client(scratch("engine_design.wdb"));
    IReader& reader = *client.getReader();
    // Precision is log10 of the time unit in femtoseconds: 10 ps is 10^4.
    EXPECT_EQ(reader.getPrecision(), 4);  // 10 ps
    const auto* up =
        dynamic_cast<const IArrayType*>(reader.findDataObject("/engine_tb/up")->getType());
    ASSERT_NE(up, nullptr);
    // up is declared [0:3], an ascending range, and keeps its bounds.
    EXPECT_EQ(up->getLeft(), 0);
    EXPECT_EQ(up->getRight(), 3);
    EXPECT_EQ(reader.findDataObject("/engine_tb/up[1]")->getName().str(), "up[1]");
    // An escaped identifier with a dollar sign is found by its literal name.
    EXPECT_FALSE(
        reader.findDataObject("/engine_tb/\\weird$name")->getType()->isInstanceOf(kAbsentTypeId));
    // Shared identifier codes: the clock of both counters is the test bench's clock.
    std::vector<Transition> a, b;
    reader.getTransitions(reader.findDataObject("/engine_tb/clk"), 0, 100000000, 0, ValueFormat(),
                          a);
    reader.getTransitions(reader.findDataObject("/engine_tb/c4/clk"), 0, 100000000, 0,
                          ValueFormat(), b);
    // Both clocks share one identifier code, so they have the same number of transitions.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(reader.getTopScope()->getChild(0)->getName().str(), "engine_tb");
}

TEST(VcdImportTest, AppliesTheRulesOfTheFormat) {
    const std::string vcd = scratch("rules.vcd");
    writeFile(vcd, std::string(kHeader) +
                       "$comment shared code below $end\n#0\n$dumpvars\nb1 !\n1\"\nr1.5 #\n$end\n"
                       "#10 bz !\n#20 bx1 ! b10 !\n#30 $dumpoff\nbxxxx !\nx\" $end\n#40 $dumpon "
                       "b0011 ! 0\" $end\n"
                       "#50 $comment anything $end r-2.25e3 #\n#60\n");
    // Traced through the dump: 0001 at #0 in $dumpvars, ZZZZ from the scalar z at #10, 0010 at
    // #20, XXXX from the $dumpoff section at #30 and 0011 at #40. The comment at #50 is ignored,
    // and #60 with no values still sets the latest time.
    importVcd(vcd, scratch("rules.wdb"));
    StaticSimClient client(scratch("rules.wdb"));
    IReader& reader = *client.getReader();
    std::vector<Transition> out;
    reader.getTransitions(reader.findDataObject("/top/a"), 0, 100000000, 0,
                          ValueFormat(RadixBinary, 0, false), out);
    std::vector<std::string> values;
    for (const Transition& t : out)
        values.push_back(std::to_string(t.time / 1000000) + "=" + t.value.getString());
    const std::vector<std::string> expected = {"0=0001", "10=ZZZZ", "20=0010", "30=XXXX",
                                               "40=0011"};
    EXPECT_EQ(values, expected);  // #20 had two values: the last one stands
    Value v;
    reader.getValue(reader.findDataObject("/top/r"), 55000000, ValueFormat(), v);
    // At 55 ns the real still holds the -2.25e3 written at #50, shown as -2250.
    EXPECT_EQ(v.getString(), "-2250");
    EXPECT_EQ(reader.getLatestTime(), 60000000);
}

TEST(VcdImportTest, ReadsStringsIntegersAndScalarsOfVectors) {
    writeFile(scratch("kinds.vcd"),
              "$timescale 1ps $end $scope module m $end $var string 1 ! s $end "
              "$var integer 32 \" i $end $var wire 1 # bit [5] $end "
              "$var wire 3 $ v [0:2] $end $upscope $end $enddefinitions $end "
              "#0 shello ! b11111111111111111111111111111110 \" 1# x$ #7 sworld ! z$\n");
    importVcd(scratch("kinds.vcd"), scratch("kinds.wdb"));
    StaticSimClient client(scratch("kinds.wdb"));
    IReader& reader = *client.getReader();
    Value v;
    // Under 1 ps, #7 is 7000 fs. String values are written with a leading s, as in "shello".
    reader.getValue(reader.findDataObject("/m/s"), 7000, ValueFormat(), v);
    EXPECT_EQ(v.getString(), "world");
    EXPECT_TRUE(reader.findDataObject("/m/s")->getType()->isInstanceOf(kStringTypeId));
    reader.getValue(reader.findDataObject("/m/i"), 0, ValueFormat(), v);
    // The 32-bit integer written as all ones but the last bit reads as -2 by default.
    EXPECT_EQ(v.getString(), "-2");
    // "bit [5]" declares a one-bit variable named with its index.
    const IDataObj* bit = reader.findDataObject("/m/bit[5]");
    EXPECT_TRUE(bit->getType()->isInstanceOf(kLogicTypeId));
    reader.getValue(bit, 0, ValueFormat(), v);
    EXPECT_EQ(v.getLogic(), '1');
    reader.getValue(reader.findDataObject("/m/v"), 7000, ValueFormat(RadixBinary, 0, false), v);
    EXPECT_EQ(v.getString(), "ZZZ");  // a scalar value for a vector is extended
}

TEST(VcdImportTest, ReadsEveryTimescale) {
    const struct {
        const char* text;
        int precision;
    } cases[] = {{"1fs", 0}, {"10 ps", 4}, {"100ns", 8}, {"1 us", 9}, {"10ms", 13}, {"100 s", 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(scratch("ts.vcd"),
                  std::string("$timescale ") + c.text +
                      " $end $scope module m $end $var reg 1 ! q $end $upscope $end "
                      "$enddefinitions $end #0 0! #3 1!\n");
        importVcd(scratch("ts.vcd"), scratch("ts.wdb"));
        StaticSimClient client(scratch("ts.wdb"));
        EXPECT_EQ(client.getReader()->getPrecision(), c.precision);
        // "#3" must land at three time units, 3 * 10^precision femtoseconds.
        EXPECT_EQ(client.getReader()->getLatestTime(),
                  3 * static_cast<int64_t>(std::pow(10.0, c.precision)));
    }
}

TEST(VcdImportTest, NamesTheLineAndTheFault) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {std::string(kHeader) + "#0\nb1 %\n", "bad.vcd:9: unknown identifier code '%'"},
        {std::string(kHeader) + "#5\n#3\n", "bad.vcd:9: time '#3' goes backwards"},
        {std::string(kHeader) + "#0\nb10001 !\n",
         "bad.vcd:9: vector value wider than its variable"},
        {std::string(kHeader) + "#0\nb12 !\n", "bad.vcd:9: bad bit '2' in vector value"},
        {std::string(kHeader) + "#0\nrabc #\n", "bad.vcd:9: bad real value 'abc'"},
        {std::string(kHeader) + "#x1\n", "bad.vcd:8: bad time '#x1'"},
        {std::string(kHeader) + "#0\n1#\n",
         "bad.vcd:9: logic value for a variable of another type"},
        {"$timescale 3ns $end\n",
         "bad.vcd:1: bad $timescale '3ns': the number must be 1, 10 or 100"},
        {"$scope module m $end\n$var blob 1 ! q $end\n",
         "bad.vcd:2: unknown variable type 'blob' of $var q"},
        {"$scope module m $end\n$var wire 0 ! q $end\n", "bad.vcd:2: bad size '0' of $var q"},
        {"$scope module m $end\n$var wire 1 ! q\n", "bad.vcd:2: missing $end after $var"},
        {"$scope module m\n", "bad.vcd:1: missing $end after $scope"},
        {"hello\n", "bad.vcd:1: unexpected 'hello' in the declarations"},
        {"$scope module m $end\n", "bad.vcd:2: unexpected end of file"},
        {"$scope module m $end\n$var wire 2 ! q $end\n$var wire 3 ! p $end\n$enddefinitions $end\n",
         "bad.vcd:3: identifier code '!' shared by variables of different sizes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each message is the dump's path, a colon, the line number and what is wrong with the
        // input.
        EXPECT_EQ(importError(c.text), std::string(OSK_TEST_BINARY_DIR) + "/" + c.message);
    }
    // A dump that cannot be opened still throws, as a std::runtime_error.
    EXPECT_THROW(importVcd(scratch("no-such.vcd"), scratch("x.wdb")), std::runtime_error);
}

TEST(VcdImportTest, FailedImportLeavesTheTargetUntouched) {
    const std::string target = scratch("untouched.wdb");
    writeFile(target, "previous");
    writeFile(scratch("broken.vcd"), std::string(kHeader) + "#0\nb1 !\n#1\nb1 %\n");
    EXPECT_THROW(importVcd(scratch("broken.vcd"), target), VcdImportError);
    std::ifstream in(target);
    std::string text;
    in >> text;
    // The earlier file keeps its content when the import fails.
    EXPECT_EQ(text, "previous");
}

TEST(VcdImportTest, DumpsOfEverySimulatorMatchAnIndependentWalk) {
    const struct {
        const char* sim;
        const char* tool;
    } sims[] = {{"icarus", "iverilog"}, {"verilator", "verilator"}, {"ghdl", "ghdl"}};
    for (const auto& s : sims) {
        // A missing simulator counts as a failure here, not a skip, so this test passes only where
        // all three are installed.
        if (!have(s.tool)) {
            ADD_FAILURE() << s.tool << " is not installed (scripts/setup.sh installs it)";
            continue;
        }
        // The mesh has thousands of signals: its values are appended signal by signal.
        for (const char* design : {"mixed", "wide", "mesh"}) {
            SCOPED_TRACE(std::string(s.sim) + " " + design);
            // The mesh runs for fewer cycles than the other designs.
            const std::string vcd =
                simulateCorpus(s.sim, design, std::string(design) == "mesh" ? 40 : 300);
            ASSERT_FALSE(vcd.empty());
            importVcd(vcd, vcd + ".wdb");
            compareWithWalk(vcd, vcd + ".wdb");
        }
    }
}

// A dump of several parts: every number of threads writes the same bytes, and
// the bytes hold every transition.
TEST(VcdImportTest, ParallelImportWritesTheSameFile) {
    if (!have("iverilog"))
        GTEST_SKIP() << "iverilog is not installed";
    const std::string vcd = simulateCorpus("icarus", "mesh", 150);
    ASSERT_FALSE(vcd.empty());
    // The one-thread import is the reference that the others must match byte for byte.
    importVcd(vcd, scratch("one.wdb"), VcdProgress(), 1);
    const std::string one = readAll(scratch("one.wdb"));
    // The dump must exceed 3 MiB, the size this test takes as enough for several parts.
    ASSERT_GT(readAll(vcd).size(), 3u << 20);
    for (unsigned threads : {2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        importVcd(vcd, scratch("many.wdb"), VcdProgress(), threads);
        EXPECT_TRUE(readAll(scratch("many.wdb")) == one);
    }
    // The multi-threaded file must also hold the right content, not only match the one-thread
    // file.
    compareWithWalk(vcd, scratch("many.wdb"));
}

// Thousands of signals, each filling several blocks during the import: their
// values go signal by signal within each part, so where the parts are cut
// must depend on the file alone, not on how its reads come. From a pipe they
// come in small pieces. Parsed on threads or in order, they give one file.
TEST(VcdImportTest, ImportFromAPipeWritesTheSameFile) {
    if (!have("verilator"))
        GTEST_SKIP() << "verilator is not installed";
    const std::string vcd = simulateCorpus("verilator", "mesh", 3500);
    ASSERT_FALSE(vcd.empty());
    importVcd(vcd, scratch("mesh.wdb"), VcdProgress(), 2);
    auto file = Wdb::FileSource::open(scratch("mesh.wdb"));
    size_t most = 0;
    // Counts the blocks of every stream to find the largest count.
    for (uint32_t i = 0; i < file->design().streams.size(); ++i) {
        size_t blocks = 0;
        file->blocks(i, blocks);
        most = std::max(most, blocks);
    }
    ASSERT_GT(most, 2u);  // blocks were sealed while parts were applied
    importVcd(vcd, scratch("mesh1.wdb"), VcdProgress(), 1);
    EXPECT_TRUE(readAll(scratch("mesh1.wdb")) == readAll(scratch("mesh.wdb")));
    // A named pipe delivers the dump in small reads. A stale pipe from an earlier run is removed
    // first.
    const std::string fifo = scratch("mesh.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The feeder runs on its own thread because opening a pipe for writing waits until the
    // importer opens it for reading, and the other way round.
    std::thread feeder([&] {
        const std::string cmd = "cat " + vcd + " > " + fifo;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    });
    importVcd(fifo, scratch("piped.wdb"), VcdProgress(), 2);
    // Joined after the import, once cat has written everything and closed the pipe.
    feeder.join();
    ::unlink(fifo.c_str());
    EXPECT_TRUE(readAll(scratch("piped.wdb")) == readAll(scratch("mesh.wdb")));
}

// Values split from their identifier codes by a line end, and comments over
// many lines, wherever the parts are cut.
TEST(VcdImportTest, CommandsSplitAcrossLinesSurviveTheCuts) {
    std::string text = "$timescale 1ns $end\n$scope module top $end\n$var wire 4 ! a [3:0] $end\n"
                       "$var real 1 \" r $end\n$upscope $end\n$enddefinitions $end\n";
    std::vector<std::string> expected;
    // Each step puts a value and its code on separate lines. Between the vector and the real it
    // places a comment of several lines holding text that looks like a time and a value. The three
    // bits count through 001, 101, 011 and 111 and are extended to four, so a changes at every
    // step, as does r with i + 0.5.
    for (int i = 0; i < 120000; ++i) {
        text += "#" + std::to_string(i) + "\nb" + std::to_string(i % 2) +
                std::to_string(i / 2 % 2) + "1\n!\n$comment\nbetween #1 b1 !\n$end\nr" +
                std::to_string(i) + ".5\n\"\n";
    }
    writeFile(scratch("split.vcd"), text);
    // The text must exceed 4 MiB; the one-thread and two-thread imports must then give the same
    // bytes.
    ASSERT_GT(text.size(), 4u << 20);
    importVcd(scratch("split.vcd"), scratch("split1.wdb"), VcdProgress(), 1);
    importVcd(scratch("split.vcd"), scratch("split2.wdb"), VcdProgress(), 2);
    EXPECT_TRUE(readAll(scratch("split1.wdb")) == readAll(scratch("split2.wdb")));
    StaticSimClient client(scratch("split2.wdb"));
    // Each signal has one change per step, 120000 in all.
    EXPECT_EQ(changesOf(*client.getReader(), "/top/a").size(), 120000u);
    EXPECT_EQ(changesOf(*client.getReader(), "/top/r").size(), 120000u);
}

TEST(VcdImportTest, ErrorsFarInNameTheirLineWithAnyThreads) {
    std::string text = kHeader;
    for (int i = 0; i < 300000; ++i)
        text += "#" + std::to_string(i) + "\nb" + std::to_string(i % 2) + " !\n";
    text += "#300000\nb1 %\n";  // line 7 + 2 * 300000 + 2
    writeFile(scratch("far.vcd"), text);
    // The reported line must be the same whether the error falls in a part parsed on another
    // thread or not.
    for (unsigned threads : {1u, 2u}) {
        try {
            importVcd(scratch("far.vcd"), scratch("far.wdb"), VcdProgress(), threads);
            ADD_FAILURE() << "imported";
        } catch (const VcdImportError& e) {
            EXPECT_EQ(e.getLine(), 600009u);
            EXPECT_EQ(std::string(e.what()),
                      scratch("far.vcd") + ":600009: unknown identifier code '%'");
        }
    }
}

// What other tools write: a variable before the first scope, strings of size
// 0, a scope opened twice; and names that would collide.
TEST(VcdImportTest, TakesUnusualButValidDeclarations) {
    writeFile(scratch("unusual.vcd"),
              "$var wire 1 ! early $end\n$var string 0 \" text $end\n"
              "$scope module top $end\n$var wire 1 # a/b $end\n$scope module a $end\n"
              "$var wire 1 $ b $end\n$upscope $end\n$var wire 1 % x $end\n$var wire 1 & x $end\n"
              "$var wire 1 ' a $end\n$upscope $end\n$scope module top $end\n$var wire 1 ( y $end\n"
              "$upscope $end\n"
              // A name with blanks inside stays one name; a last word that is a range is its range.
              "$scope module w $end\n$var wire 1 ) a\rb $end\n$var wire 2 * \\c d [1:0] $end\n"
              "$upscope $end\n$enddefinitions $end\n"
              "#0 1! shi \" 1# 0$ 1% 0& 1' 1( 1) b10 *\n#5 0! 0# 1$ 0% 1& 0' 0(\n");
    importVcd(scratch("unusual.vcd"), scratch("unusual.wdb"));
    StaticSimClient client(scratch("unusual.wdb"));
    IReader& reader = *client.getReader();
    // Traced: "early", declared before any scope, goes under a scope named root. The wire "a/b" in
    // top and the b of scope a both want /top/a/b; the scope's b keeps it and the wire becomes
    // b~2. The second x and the wire named like scope a take a ~2 suffix. y, from the reopened
    // top, lands in the same top. "a\rb" becomes "a b", and "\c d [1:0]" keeps "\c d" as its name.
    // The string of size 0 still holds "hi".
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"/root/early", {"0=1", "5=0"}}, {"/root/text", {"0=hi"}},
        {"/top/a/b", {"0=0", "5=1"}},  // the scope's b
        {"/top/a/b~2", {"0=1", "5=0"}},  {"/top/x", {"0=1", "5=0"}},
        {"/top/x~2", {"0=0", "5=1"}},    {"/top/a~2", {"0=1", "5=0"}},
        {"/top/y", {"0=1", "5=0"}},      {"/w/a b", {"0=1"}},
        {"/w/\\c d", {"0=10"}},
    };
    for (const auto& [name, values] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(changesOf(reader, name), values);
    }
    EXPECT_EQ(reader.getTopScope()->getNumChildren(), 3);  // root, top and w
}

TEST(VcdImportTest, KeepsEveryTriggerOfAnEvent) {
    writeFile(scratch("event.vcd"),
              "$scope module m $end\n$var event 1 ! ev $end\n$var wire 1 \" w $end\n$upscope $end\n"
              "$enddefinitions $end\n#0 $dumpvars 1! 1\" $end #1 1! #2 1! 1\" #3 1! 1! #7 1!\n");
    importVcd(scratch("event.vcd"), scratch("event.wdb"));
    StaticSimClient client(scratch("event.wdb"));
    // The 1! inside $dumpvars at #0 is a state, not a trigger, and the two triggers at #3 give one
    // entry. The wire's repeated 1 at #2 is no change.
    const std::vector<std::string> triggers = {"1=1", "2=1", "3=1", "7=1"};
    EXPECT_EQ(changesOf(*client.getReader(), "/m/ev"), triggers);
    EXPECT_EQ(changesOf(*client.getReader(), "/m/w"), std::vector<std::string>{"0=1"});
}

// A real number on a logic variable keeps the low bits of its nearest whole
// number; one that has none is refused.
TEST(VcdImportTest, ConvertsRealsOnLogicVariables) {
    const struct {
        const char* value;
        const char* var;
        const char* expected;
    } cases[] = {
        {"2.5", "wire 4", "0011"},
        {"-1", "wire 4", "1111"},
        {"-2.5", "wire 4", "1101"},
        {"1e300", "wire 4", "0000"},
        {"19", "wire 4", "0011"},
        {"1e19", "integer 64", "1000101011000111001000110000010010001001111010000000000000000000"},
        {"-1e19", "wire 70",
         "1111110111010100111000110111001111101101110110000110000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " on " + c.var);
        writeFile(scratch("conv.vcd"), std::string("$scope module m $end $var ") + c.var +
                                           " ! v $end $upscope $end $enddefinitions $end #0 r" +
                                           c.value + " !\n");
        importVcd(scratch("conv.vcd"), scratch("conv.wdb"));
        StaticSimClient client(scratch("conv.wdb"));
        EXPECT_EQ(changesOf(*client.getReader(), "/m/v"),
                  std::vector<std::string>{std::string("0=") + c.expected});
    }
    // Infinity and NaN have no nearest whole number and are refused, with the variable's width in
    // the message.
    for (const char* bad : {"inf", "-inf", "nan"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(importError(std::string("$scope module m $end $var integer 64 ! v $end $upscope "
                                          "$end $enddefinitions $end\n#0\nr") +
                              bad + " !\n"),
                  scratch("bad.vcd") + ":3: real value '" + bad +
                      "' does not fit the 64-bit variable");
    }
}

TEST(VcdImportTest, RangesWithExtremeBounds) {
    const struct {
        const char* range;
        int64_t left, right;
    } cases[] = {
        {"[9223372036854775807:-9223372036854775808]", 3, 0},  // does not match the size
        {"[99999999999999999999:0]", 3, 0},                    // does not fit
        {"[9223372036854775807:9223372036854775804]", INT64_MAX, INT64_MAX - 3},
        {"[-9223372036854775805:-9223372036854775808]", INT64_MIN + 3, INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        writeFile(scratch("range.vcd"),
                  std::string("$scope module m $end $var wire 4 ! v ") + c.range +
                      " $end $upscope $end $enddefinitions $end #0 b1010 !\n");
        importVcd(scratch("range.vcd"), scratch("range.wdb"));
        StaticSimClient client(scratch("range.wdb"));
        const auto* type =
            dynamic_cast<const IArrayType*>(client.getReader()->findDataObject("/m/v")->getType());
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getLeft(), c.left);
        EXPECT_EQ(type->getRight(), c.right);
        EXPECT_EQ(changesOf(*client.getReader(), "/m/v"), std::vector<std::string>{"0=1010"});
    }
}

// Sixty thousand nested scopes must import, holding one signal with two transitions.
TEST(VcdImportTest, DeepHierarchies) {
    const int depth = 60000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "$scope module s $end\n";
    text += "$var wire 1 ! q $end\n";
    for (int i = 0; i < depth; ++i)
        text += "$upscope $end\n";
    text += "$enddefinitions $end\n#0 1!\n#5 0!\n";
    writeFile(scratch("deep.vcd"), text);
    VcdImportResult r = importVcd(scratch("deep.vcd"), scratch("deep.wdb"));
    EXPECT_EQ(r.transitions, 2u);
    EXPECT_EQ(r.signals, 1u);
}

// Bad input is quoted short and printable, still naming file and line.
TEST(VcdImportTest, QuotesBadInputShortAndPrintable) {
    // A single token of 3 MiB, 3145728 bytes.
    const std::string huge(3u << 20, 'y');
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {std::string(kHeader) + "#0\n" + huge + "\n",
         "bad.vcd:9: unexpected 'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy... (3145728 bytes)'"},
        {std::string(kHeader) + "#0\nb1 a\x1b[2Jb" + std::string(1, '\0') + "c\n",
         "bad.vcd:9: unknown identifier code 'a\\x1b[2Jb\\x00c'"},
        {"$scope module m $end\n$var wire 1 ! q\x07 $end\nfoo\xff\n",
         "bad.vcd:3: unexpected 'foo\\xff' in the declarations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(importError(c.text), scratch(c.message));
    }
}

// Reals keep every bit of the value the C library reads from their text, in
// each form a dump may hold them.
TEST(VcdImportTest, RealsKeepTheValueOfTheirText) {
    const std::vector<std::string> texts = {
        "0",     "1.5",   "-2",     "3.141592653589793", "1e+3",   "2.5E-7", "+4",
        "0x1p3", "1e999", "-1e999", "4.9e-324",          "1e-320", "nan",    "-0"};
    std::string vcd = "$timescale 1ns $end\n$scope module top $end\n"
                      "$var real 1 ! r $end\n$upscope $end\n$enddefinitions $end\n";
    for (size_t i = 0; i < texts.size(); ++i)
        vcd += "#" + std::to_string(i) + "\nr" + texts[i] + " !\n";
    writeFile(scratch("reals.vcd"), vcd);
    importVcd(scratch("reals.vcd"), scratch("reals.wdb"));
    // Reads the stored bits straight from the file rather than through the reader, so no
    // formatting can round them.
    auto file = Wdb::FileSource::open(scratch("reals.wdb"));
    const Wdb::Design& d = file->design();
    // kNone marks a name that was not found; if several variables were named r, the last one would
    // win.
    uint32_t stream = Wdb::kNone;
    for (const Wdb::VarDesc& v : d.vars)
        if (v.name == "r")
            stream = v.stream;
    ASSERT_NE(stream, Wdb::kNone);
    std::vector<uint64_t> got;
    size_t blocks = 0;
    file->blocks(stream, blocks);
    for (size_t b = 0; b < blocks; ++b) {
        Wdb::BlockPtr block = file->block(stream, b);
        for (size_t i = 0; i < block->size(); ++i) {
            uint64_t bits = 0;
            // The stored value is assembled lowest byte first and compared with the bit pattern
            // strtod gives. -0 must keep its sign, 1e999 must be infinity, and the subnormals
            // 4.9e-324 and 1e-320 and the hex float 0x1p3 must survive exactly. The NaN must match
            // strtod's NaN.
            for (int k = 7; k >= 0; --k)
                bits = bits << 8 | block->valueData(i)[k];
            got.push_back(bits);
        }
    }
    ASSERT_EQ(got.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        const double want = std::strtod(texts[i].c_str(), nullptr);
        uint64_t bits;
        std::memcpy(&bits, &want, 8);
        EXPECT_EQ(got[i], bits);
    }
}
