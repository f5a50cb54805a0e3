// GHW import: GHDL's waveform compared with GHDL's VCD of the same run, the
// VHDL types it keeps, and damaged files for the errors.

#include <Tolvan/GhwImport.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>

#include "ResultDiff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Tolvan;

namespace {

std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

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
    const std::string cmd = "cd " + std::string(OSK_TEST_BINARY_DIR) + " && ghdl -a --std=08 " +
                            OSK_TEST_DATA_DIR +
                            "/ghw/ghw_design.vhd && ghdl -e --std=08 tb && ghdl -r --std=08 tb "
                            "--stop-time=300ns --wave=" +
                            ghw + " --vcd=" + vcd + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// GHDL's VCD shows booleans as bits.
std::string booleanAsBit(const IDataObj& obj, const std::string& value) {
    if (obj.getType()->isInstanceOf(kEnumTypeId) && obj.getType()->getName().str() == "boolean")
        return value == "true" ? "1" : value == "false" ? "0" : value;
    return value;
}

std::string valueAt(const IReader& reader, const char* path, int64_t time) {
    Value v;
    reader.getValue(reader.findDataObject(path), time, ValueFormat(RadixBinary, 0, false), v);
    return v.getKind() == Value::Logic ? std::string(1, v.getLogic()) : v.getString();
}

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

class GhwImportTest : public ::testing::Test {
protected:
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

    // Records and arrays of vectors stay compound, element by element.
    const auto* pair = dynamic_cast<const IRecordType*>(type("/tb/pair"));
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->getNumFields(), 3);
    EXPECT_EQ(pair->getFieldName(1).str(), "data");
    EXPECT_EQ(valueAt(reader, "/tb/pair.data", 16000000), "0110");
    EXPECT_EQ(valueAt(reader, "/tb/pair.count", 16000000), "11111111111111111111111111111100");
    const auto* mem = dynamic_cast<const IArrayType*>(type("/tb/mem"));
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->getLength(), 4u);
    EXPECT_EQ(valueAt(reader, "/tb/mem[1]", 0), "UUUUUUUU");
    EXPECT_EQ(valueAt(reader, "/tb/mem[1]", 16000000), "00000000");
    EXPECT_EQ(reader.findDataObject("/tb/gen(1)/g")->getName().str(), "g");
}

TEST_F(GhwImportTest, ReadsAGzipCompressedWaveform) {
    ASSERT_EQ(std::system(("gzip -c " + m_ghw + " > " + m_ghw + ".gz").c_str()), 0);
    importGhw(m_ghw, scratch("plain.wdb"));
    importGhw(m_ghw + ".gz", scratch("packed.wdb"));
    EXPECT_GT(OskTest::diffResults(scratch("plain.wdb"), scratch("packed.wdb")).transitions, 300u);
}

TEST_F(GhwImportTest, NamesTheByteAndTheFault) {
    const std::string good = readFile(m_ghw);
    ASSERT_GT(good.size(), 100u);
    const size_t cycles = good.find(std::string("CYC\0", 4));
    ASSERT_NE(cycles, std::string::npos);
    struct Case {
        std::string bytes;
        std::string message;
    };
    std::string badVersion = good, badOrder = good, manyStrings = good, badSection = good,
                badSignal = good;
    badVersion[11] = 7;
    badOrder[12] = 3;
    // The string table: "STR", 4 zeros, then the count.
    manyStrings.replace(24, 4, std::string("\xff\xff\xff\x7f", 4));
    badSection.replace(cycles, 4, std::string("XYZ\0", 4));
    badSignal.replace(cycles + 12, 2, std::string("\xff\x7f", 2));  // first change's signal step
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
