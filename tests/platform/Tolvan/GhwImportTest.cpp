// GHW import: GHDL's waveform compared with GHDL's VCD of the same run, the
// VHDL types it keeps, and damaged files for the errors.

#include <Tolvan/GhwImport.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>

#include "ResultDiff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Tolvan;

namespace {

// Every GHDL output, database and damaged file is written to the test binary directory.
std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

// A zero exit status from the shell's lookup means ghdl is on the path.
bool haveGhdl() {
    return std::system("command -v ghdl >/dev/null 2>&1") == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// GHDL runs the test bench once, writing both its waveform and a VCD.
bool simulate(const std::string& ghw, const std::string& vcd) {
    // Analysis, elaboration and a 300 ns run all happen in the binary directory, where GHDL keeps
    // its work library. One run writes both the GHW and the VCD, so they record the same events.
    const std::string cmd = "cd " + std::string(OSK_TEST_BINARY_DIR) + " && ghdl -a --std=08 " +
                            OSK_TEST_DATA_DIR +
                            "/ghw/ghw_design.vhd && ghdl -e --std=08 tb && ghdl -r --std=08 tb "
                            "--stop-time=300ns --wave=" +
                            ghw + " --vcd=" + vcd + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// GHDL's VCD shows booleans as bits.
std::string booleanAsBit(const IDataObj& obj, const std::string& value) {
    // Only an enumeration type named boolean is mapped, true to "1" and false to "0"; anything
    // else passes unchanged.
    if (obj.getType()->isInstanceOf(kEnumTypeId) && obj.getType()->getName().str() == "boolean")
        return value == "true" ? "1" : value == "false" ? "0" : value;
    return value;
}

std::string valueAt(const IReader& reader, const char* path, int64_t time) {
    Value v;
    // The value is read in binary radix; a logic value comes back as its single character and any
    // other as its string.
    reader.getValue(reader.findDataObject(path), time, ValueFormat(RadixBinary, 0, false), v);
    return v.getKind() == Value::Logic ? std::string(1, v.getLogic()) : v.getString();
}

// Returns the GhwImportError message, or "imported" when nothing is thrown; other exceptions
// escape to the test.
std::string importError(const std::string& bytes) {
    const std::string ghw = scratch("bad.ghw");
    writeFile(ghw, bytes);
    try {
        importGhw(ghw, scratch("bad.wdb"));
    } catch (const GhwImportError& e) {
        return e.what();
    }
    return "imported";
}

// A GHW waveform built byte by byte, for what no simulator writes: strings,
// types, a hierarchy, then a snapshot and cycles of changes, little-endian.
class GhwBytes {
public:
    // Starts from a fixed 16-byte header, and each builder call appends one section after it, so
    // the calls must come in file order.
    GhwBytes() { m_bytes.assign("GHDLwave\n\x10\0\x01\x01\0\0\0", 16); }
    GhwBytes& strings(const std::vector<std::string>& all) {
        // STR, a zero word, the string count and the summed length without terminators, then each
        // string with a NUL, then EOS. Example: {"v", "top"} gives count 2 and size 4.
        size_t size = 0;
        for (const std::string& s : all)
            size += s.size();
        tag("STR");
        word(0);
        word(static_cast<uint32_t>(all.size()));
        word(static_cast<uint32_t>(size));
        for (const std::string& s : all)
            m_bytes += s + '\0';  // the next string repeats nothing of this one
        tag("EOS");
        return *this;
    }
    // The entries are raw type records, and count must match how many there are; a NUL closes the
    // section.
    GhwBytes& types(uint32_t count, const std::string& entries) {
        tag("TYP");
        word(0);
        word(count);
        m_bytes += entries + '\0';
        return *this;
    }
    GhwBytes& wellKnown(const std::string& entries) {
        tag("WKT");
        word(0);
        m_bytes += entries + '\0';
        return *this;
    }
    // After HIE and a zero word come the counts of scopes, signals and scalar elements; the caller
    // keeps them consistent with the entries.
    GhwBytes& hierarchy(uint32_t scopes, uint32_t signals, uint32_t scalars,
                        const std::string& entries) {
        tag("HIE");
        word(0);
        word(scopes);
        word(signals);
        word(scalars);
        m_bytes += entries + '\0';
        tag("EOH");
        return *this;
    }
    // SNP and three zero words precede the raw snapshot values, one byte per scalar in the tests
    // below.
    GhwBytes& snapshot(const std::string& values) {
        tag("SNP");
        word(0);
        word(0);
        word(0);
        m_bytes += values;
        tag("ESN");
        return *this;
    }
    // Cycles one time step apart, each the changes given.
    GhwBytes& cycles(const std::vector<std::string>& changes) {
        // After CYC and two zero words, each cycle's changes end with a NUL and are followed by a
        // signed step: 1 between cycles and -1 after the last.
        tag("CYC");
        word(0);
        word(0);
        for (size_t i = 0; i < changes.size(); ++i)
            m_bytes += changes[i] + '\0' + sleb(i + 1 < changes.size() ? 1 : -1);
        tag("ECY");
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }

    // Unsigned LEB128 stores seven bits per byte, low bits first, with the high bit set while more
    // remain. Example: 300 gives 0xAC 0x02.
    static std::string uleb(uint64_t v) {
        std::string out;
        do {
            const uint8_t b = v & 0x7F;
            v >>= 7;
            out += static_cast<char>(b | (v ? 0x80 : 0));
        } while (v);
        return out;
    }
    // Signed LEB128 stops once the rest is all sign bits and bit 6 of the byte agrees with that
    // sign. Example: -1 gives 0x7F, but 64 gives 0xC0 0x00, since 0x40 alone would read as
    // negative.
    static std::string sleb(int64_t v) {
        std::string out;
        for (;;) {
            const uint8_t b = v & 0x7F;
            v >>= 7;
            if ((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40))) {
                out += static_cast<char>(b);
                return out;
            }
            out += static_cast<char>(b | 0x80);
        }
    }

private:
    // Every tag is its three letters padded with a NUL to four bytes.
    void tag(const char* t) { m_bytes.append(t, 3).push_back('\0'); }
    // Little-endian, so 0x01020304 is written as 04 03 02 01.
    void word(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes += static_cast<char>(v >> (8 * i));
    }
    std::string m_bytes;
};

// Type kinds and hierarchy entries, as GHDL numbers them.
constexpr char kE8 = 23, kI32 = 25, kArray = 31, kSubArray = 35, kUnboundedArray = 37;
constexpr char kInstance = 6, kSignal = 16, kEndOfScope = 15;

// std_ulogic (type 1), integer (2), std_ulogic_vector (3), an enumeration
// `state` (4) and an array of it (5), named by strings 1 to 14 of kStrings.
const std::vector<std::string> kStrings = {"std_ulogic", "'U'", "'X'", "'0'",  "'1'",
                                           "'Z'",        "'W'", "'L'", "'H'",  "'-'",
                                           "integer",    "v",   "top", "state"};
// Types are numbered from 1 in this order, and names are string numbers counted from 1 in
// kStrings.
std::string basicTypes() {
    std::string t;
    t += std::string{kE8, 1, 9, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // std_ulogic
    t += std::string{kI32, 11};                               // integer
    t += std::string{kArray, 12, 1, 1, 2};                    // std_ulogic_vector
    t += std::string{kE8, 14, 3, 2, 3, 4};                    // state: three literals
    t += std::string{kArray, 14, 4, 1, 2};                    // array of state
    return t;
}
// An array subtype of base `base` over 0 to n - 1.
std::string arrayOf(uint32_t base, uint64_t n) {
    // The subarray record names its base type, then kI32 and the bounds 0 and n - 1 as signed
    // LEB128; n = 4 gives 0x00 and 0x03.
    return std::string{kSubArray, 0} + GhwBytes::uleb(base) + static_cast<char>(kI32) +
           GhwBytes::sleb(0) + GhwBytes::sleb(static_cast<int64_t>(n) - 1);
}
// One signal "v" in scope "top" of `type` whose n elements are numbered 1 to n.
std::string oneSignal(uint32_t type, uint64_t n) {
    // String 13 is "top" and string 12 is "v". There is one element number per element, so n must
    // equal the scalar count given to hierarchy.
    std::string h = std::string{kInstance, 13, kSignal, 12} + GhwBytes::uleb(type);
    for (uint64_t i = 1; i <= n; ++i)
        h += GhwBytes::uleb(i);
    return h + kEndOfScope;
}

class GhwImportTest : public ::testing::Test {
protected:
    // Each test of the fixture simulates afresh into the same two files before its body runs, and
    // is skipped without GHDL.
    void SetUp() override {
        if (!haveGhdl())
            GTEST_SKIP() << "ghdl is not installed";
        ASSERT_TRUE(simulate(m_ghw, m_vcd));
    }

    const std::string m_ghw = scratch("run.ghw"), m_vcd = scratch("run.vcd");
};

}  // namespace

TEST_F(GhwImportTest, EqualsGhdlsVcdOfTheSameRun) {
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    const GhwImportResult r =
        importGhw(m_ghw, scratch("ghw.wdb"),
                  [&](uint64_t done, uint64_t total) { progress.emplace_back(done, total); });
    importVcd(m_vcd, scratch("vcd.wdb"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, r.bytes);
    EXPECT_EQ(progress.back().second, r.bytes);
    const OskTest::DiffCount n =
        OskTest::diffResults(scratch("vcd.wdb"), scratch("ghw.wdb"), booleanAsBit);
    EXPECT_GT(n.signals, 15u);
    EXPECT_GT(n.transitions, 300u);
}

TEST_F(GhwImportTest, KeepsTheVhdlTypes) {
    importGhw(m_ghw, scratch("types.wdb"));
    StaticSimClient client(scratch("types.wdb"));
    const IReader& reader = *client.getReader();
    auto type = [&](const char* path) { return reader.findDataObject(path)->getType(); };

    const auto* state = dynamic_cast<const IEnumType*>(type("/tb/state"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getName().str(), "state_t");
    ASSERT_EQ(state->getNumLiterals(), 4);
    EXPECT_EQ(state->getLiteral(2).str(), "run");
    // Reading an enumeration at a time gives its literal name.
    EXPECT_EQ(valueAt(reader, "/tb/state", 26000000), "done");

    EXPECT_TRUE(type("/tb/clk")->isInstanceOf(kLogicTypeId));
    EXPECT_EQ(type("/tb/clk")->getName().str(), "std_logic");
    EXPECT_TRUE(type("/tb/b")->isInstanceOf(kLogicTypeId));  // bit
    EXPECT_EQ(valueAt(reader, "/tb/z", 60000000), "H");      // all nine states
    const auto* q = dynamic_cast<const IArrayType*>(type("/tb/q"));
    ASSERT_NE(q, nullptr);
    // VHDL-2008: std_logic_vector is a resolved subtype, recorded by its base.
    EXPECT_EQ(q->getName().str(), "std_ulogic_vector");
    EXPECT_EQ(q->getLeft(), 7);
    EXPECT_EQ(q->getRight(), 0);
    const auto* bv = dynamic_cast<const IArrayType*>(type("/tb/bv"));
    ASSERT_NE(bv, nullptr);
    EXPECT_EQ(bv->getLeft(), 0);
    EXPECT_EQ(bv->getRight(), 2);

    EXPECT_TRUE(type("/tb/i")->isInstanceOf(kIntTypeId));
    EXPECT_TRUE(type("/tb/x")->isInstanceOf(kFloatTypeId));
    const auto* t = dynamic_cast<const IPhysicalType*>(type("/tb/t"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getUnit().str(), "fs");
    // A time reads in the viewers' time syntax: 3 ps more at each rising edge.
    EXPECT_EQ(valueAt(reader, "/tb/t", 0), "0 fs");
    EXPECT_EQ(valueAt(reader, "/tb/t", 16000000), "6 ps");

    // Records and arrays of vectors stay compound, element by element.
    const auto* pair = dynamic_cast<const IRecordType*>(type("/tb/pair"));
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->getNumFields(), 3);
    EXPECT_EQ(pair->getFieldName(1).str(), "data");
    EXPECT_EQ(valueAt(reader, "/tb/pair.data", 16000000), "0110");
    // The integer field reads in binary radix as all 32 bits, two's complement.
    EXPECT_EQ(valueAt(reader, "/tb/pair.count", 16000000), "11111111111111111111111111111100");
    const auto* mem = dynamic_cast<const IArrayType*>(type("/tb/mem"));
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->getLength(), 4u);
    EXPECT_EQ(valueAt(reader, "/tb/mem[1]", 0), "UUUUUUUU");
    EXPECT_EQ(valueAt(reader, "/tb/mem[1]", 16000000), "00000000");
    // A generate instance keeps its parenthesised index in the path.
    EXPECT_EQ(reader.findDataObject("/tb/gen(1)/g")->getName().str(), "g");
}

TEST_F(GhwImportTest, ReadsAGzipCompressedWaveform) {
    // gzip -c leaves the plain file in place, so the plain import and the compressed import can be
    // compared.
    ASSERT_EQ(std::system(("gzip -c " + m_ghw + " > " + m_ghw + ".gz").c_str()), 0);
    importGhw(m_ghw, scratch("plain.wdb"));
    importGhw(m_ghw + ".gz", scratch("packed.wdb"));
    EXPECT_GT(OskTest::diffResults(scratch("plain.wdb"), scratch("packed.wdb")).transitions, 300u);
}

TEST_F(GhwImportTest, NamesTheByteAndTheFault) {
    const std::string good = readFile(m_ghw);
    ASSERT_GT(good.size(), 100u);
    // The damage below is placed relative to the first cycle section, found by its tag.
    const size_t cycles = good.find(std::string("CYC\0", 4));
    ASSERT_NE(cycles, std::string::npos);
    struct Case {
        std::string bytes;
        std::string message;
    };
    std::string badVersion = good, badOrder = good, manyStrings = good, badSection = good,
                badSignal = good;
    // Byte 11 holds the version and byte 12 the byte order, as the expected messages show.
    badVersion[11] = 7;
    badOrder[12] = 3;
    // The string table: "STR", 4 zeros, then the count.
    manyStrings.replace(24, 4, std::string("\xff\xff\xff\x7f", 4));
    // Renaming the tag makes the section unknown, and the error is named at the tag.
    badSection.replace(cycles, 4, std::string("XYZ\0", 4));
    badSignal.replace(cycles + 12, 2, std::string("\xff\x7f", 2));  // first change's signal step
    // Unlike the FST test, each message must equal the whole error.
    const std::vector<Case> cases = {
        {"", "0: not a GHW file"},
        {"GHDLwavX\n" + good.substr(9), "0: not a GHW file"},
        {badVersion, "11: unknown version 7"},
        {badOrder, "12: unknown byte order"},
        {manyStrings, "24: 2147483647 strings cannot fit in the file"},
        {badSection, std::to_string(cycles) + ": unknown section 'XYZ'"},
        {badSignal, std::to_string(cycles + 12) + ": change of an unknown signal"},
        {good.substr(0, cycles + 20), std::to_string(cycles + 20) + ": unexpected end of file"},
    };
    const std::string prefix = std::string(OSK_TEST_BINARY_DIR) + "/bad.ghw: byte ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(importError(c.bytes), prefix + c.message);
    }
    EXPECT_EQ(importError(good), "imported");
    EXPECT_THROW(importGhw(scratch("no-such.ghw"), scratch("x.wdb")), std::runtime_error);

    // A failed import leaves the target untouched.
    writeFile(scratch("untouched.wdb"), "previous");
    writeFile(scratch("broken.ghw"), good.substr(0, cycles + 20));
    EXPECT_THROW(importGhw(scratch("broken.ghw"), scratch("untouched.wdb")), GhwImportError);
    EXPECT_EQ(readFile(scratch("untouched.wdb")), "previous");
}

// Crafted inputs that cost time or memory out of proportion to their size
// end quickly: imported, or refused on one line naming the file and the byte.
TEST(GhwHostileTest, ChainsWideVectorsAndHugeArraysEndQuickly) {
    const std::string prefix = std::string(OSK_TEST_BINARY_DIR) + "/bad.ghw: byte ";
    {
        SCOPED_TRACE("a chain of 100 000 unbounded array subtypes");
        // Link i is type 6 + i and refers to type 5 + i, and the first link refers to type 3.
        // Resolving the last link would therefore walk 100 000 levels, and the import must refuse
        // with a message about nesting.
        std::string chain = basicTypes();
        constexpr uint32_t kLinks = 100000;
        for (uint32_t i = 0; i < kLinks; ++i)
            chain += std::string{kUnboundedArray, 0} + GhwBytes::uleb(i == 0 ? 3 : 5 + i);
        GhwBytes ghw;
        ghw.strings(kStrings).types(5 + kLinks, chain);
        EXPECT_THAT(importError(ghw.bytes()), ::testing::AllOf(::testing::StartsWith(prefix),
                                                               ::testing::HasSubstr("nested")));
    }
    {
        SCOPED_TRACE("a vector of 2^22 elements with 20 000 one-element changes");
        // 2^22 elements hold 4 194 304 snapshot bytes, and the changes cycle through elements 1 to
        // 1000 with alternating values.
        constexpr uint64_t kWidth = 1u << 22;
        GhwBytes ghw;
        std::vector<std::string> changes(20000);
        for (size_t i = 0; i < changes.size(); ++i)
            changes[i] = GhwBytes::uleb(1 + i % 1000) + static_cast<char>(2 + i % 2);
        ghw.strings(kStrings)
            .types(6, basicTypes() + arrayOf(3, kWidth))
            .wellKnown(std::string{3, 1})
            .hierarchy(1, 1, kWidth, oneSignal(6, kWidth))
            .snapshot(std::string(kWidth, '\x02'))
            .cycles(changes);
        // Starting with the prefix means the import refused; "imported" would fail here.
        EXPECT_THAT(importError(ghw.bytes()), ::testing::StartsWith(prefix));
    }
    {
        SCOPED_TRACE("an array of 2^20 enumeration elements");
        // 2^20 is 1 048 576 enumeration elements, each given snapshot value 1, and this file must
        // be refused too.
        constexpr uint64_t kLength = 1u << 20;
        GhwBytes ghw;
        ghw.strings(kStrings)
            .types(6, basicTypes() + arrayOf(5, kLength))
            .wellKnown(std::string{3, 1})
            .hierarchy(1, 1, kLength, oneSignal(6, kLength))
            .snapshot(std::string(kLength, '\x01'));
        EXPECT_THAT(importError(ghw.bytes()), ::testing::StartsWith(prefix));
    }
}
