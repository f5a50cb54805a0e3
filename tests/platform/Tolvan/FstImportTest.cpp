// FST import: dumps of real simulators compared with the VCD of the same run,
// and damaged files for the errors.

#include <Tolvan/FstImport.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>

#include "ResultDiff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Tolvan;

namespace {

// Every dump, database and damaged file is written to the test binary directory, and a repeated
// name overwrites the earlier file.
std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

// Only a zero exit status from the shell's command -v counts as installed, so tests skip rather
// than fail on machines without the tool.
bool have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads every byte unchanged; a file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is truncated and then written in binary mode, so no line ending is translated.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Verilator builds the design with a trace of the given kind and runs it,
// writing `dump`. Compiles are cached with ccache when it is there.
bool verilate(const std::string& trace, const std::string& dump) {
    // Each trace kind gets its own build directory, so the FST build and the VCD build share no
    // objects.
    const std::string dir = scratch("verilator" + trace);
    const std::string data = std::string(OSK_TEST_DATA_DIR) + "/fst/";
    const std::string cache = have("ccache") ? "OBJCACHE=ccache " : "";
    // The build and the run are chained with &&, so a failed build never runs an old sim, and the
    // returned status is that of the first step that fails.
    const std::string cmd = cache + "verilator --cc --exe --build -j 2 -Wno-fatal -Wno-lint " +
                            trace + " " + data + "fst_design.sv " + data +
                            "fst_main.cpp --top-module fst_tb --Mdir " + dir +
                            " -o sim >/dev/null 2>&1 && " + dir + "/sim " + dump;
    return std::system(cmd.c_str()) == 0;
}

std::string icarusVcd() {
    const std::string vcd = scratch("engine_design.vcd"), vvp = scratch("engine_design.vvp");
    // The dump's path reaches the Verilog source as the quoted string macro VCD_FILE.
    const std::string cmd = "iverilog -DVCD_FILE='\"" + vcd + "\"' -o " + vvp + " " +
                            OSK_TEST_DATA_DIR + "/vcd/engine_design.v && vvp -n " + vvp +
                            " >/dev/null";
    // An empty string signals failure, and the caller asserts against it.
    return std::system(cmd.c_str()) == 0 ? vcd : std::string();
}

// vcd2fst with its options ("" for its defaults); true when it succeeded.
bool vcd2fst(const std::string& options, const std::string& vcd, const std::string& fst) {
    return std::system(
               ("vcd2fst " + options + " " + vcd + " " + fst + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes the bytes to one fixed scratch file and imports them. It returns the FstImportError
// message, or "imported" when nothing is thrown; any other exception escapes and fails the calling
// test.
std::string importError(const std::string& bytes) {
    const std::string fst = scratch("bad.fst");
    writeFile(fst, bytes);
    try {
        importFst(fst, scratch("bad.wdb"));
    } catch (const FstImportError& e) {
        return e.what();
    }
    return "imported";
}

// The blocks of an FST: type byte and where its section (length first) begins and ends.
struct Block {
    int type;
    size_t begin, end;
};
// Walks the file as back-to-back blocks: a type byte, then an 8-byte big-endian length that counts
// itself, so the next block starts 1 + length further on. Example: a type byte at 0 with length
// 0x20 gives begin 1, end 33 and the next block at 33. The walk stops when fewer than 9 bytes
// remain, and end can lie past the data when a length is damaged.
std::vector<Block> blocks(const std::string& bytes) {
    std::vector<Block> list;
    size_t at = 0;
    while (at + 9 <= bytes.size()) {
        uint64_t length = 0;
        for (int i = 1; i <= 8; ++i)
            length = length << 8 | static_cast<uint8_t>(bytes[at + i]);
        list.push_back({static_cast<uint8_t>(bytes[at]), at + 1, at + 1 + length});
        at += 1 + length;
    }
    return list;
}
// Stores v big-endian in the 8 bytes starting at `at`; putU64(b, 1, 0x0102) leaves b[7] = 0x01 and
// b[8] = 0x02, with the bytes before them zero.
void putU64(std::string& bytes, size_t at, uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8)
        bytes[at + i] = static_cast<char>(v & 0xFF);
}

}  // namespace

TEST(FstImportTest, VerilatorFstEqualsTheVcdOfTheSameRun) {
    if (!have("verilator"))
        GTEST_SKIP() << "verilator is not installed";
    const std::string fst = scratch("verilator.fst"), vcd = scratch("verilator.vcd");
    // Both dumps come from separate builds of the same design and bench, so their two imports must
    // agree.
    ASSERT_TRUE(verilate("--trace-fst", fst));
    ASSERT_TRUE(verilate("--trace", vcd));
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    const FstImportResult r =
        importFst(fst, scratch("verilator_fst.wdb"),
                  [&](uint64_t done, uint64_t total) { progress.emplace_back(done, total); });
    importVcd(vcd, scratch("verilator_vcd.wdb"));
    EXPECT_EQ(r.blocks, 5u);  // one per flush
    ASSERT_FALSE(progress.empty());
    // The last progress report must give the byte count of the result as both done and total.
    EXPECT_EQ(progress.back().first, r.bytes);
    EXPECT_EQ(progress.back().second, r.bytes);
    // The VCD shows an enumeration's bits, the FST its literals: back to bits.
    const auto bitsOfLiteral = [](const IDataObj& obj, const std::string& value) {
        const auto* e = dynamic_cast<const IEnumType*>(obj.getType());
        if (!e)
            return value;
        int width = 0;
        // The width is the smallest w for which 2^w is at least the literal count minus one. With
        // 4 literals, 3 needs w = 2, and the literal at index 2 becomes "10", most significant bit
        // first.
        while ((1 << width) < e->getNumLiterals() - 1)
            ++width;
        for (int i = 0; i < e->getNumLiterals(); ++i)
            if (e->getLiteral(i).str() == value) {
                std::string bits;
                for (int k = width - 1; k >= 0; --k)
                    bits += (i >> k) & 1 ? '1' : '0';
                return bits;
            }
        return value;
    };
    const OskTest::DiffCount n = OskTest::diffResults(scratch("verilator_vcd.wdb"),
                                                      scratch("verilator_fst.wdb"), bitsOfLiteral);
    // The lower bounds guard against a comparison that covered almost no signals or transitions.
    EXPECT_GT(n.signals, 12u);
    EXPECT_GT(n.transitions, 500u);

    StaticSimClient client(scratch("verilator_fst.wdb"));
    IReader& reader = *client.getReader();
    EXPECT_TRUE(reader.findDataObject("/TOP/fst_tb/r")->getType()->isInstanceOf(kFloatTypeId));
    EXPECT_TRUE(reader.findDataObject("/TOP/fst_tb/counter")->getType()->isInstanceOf(kIntTypeId));
    const auto* wide =
        dynamic_cast<const IArrayType*>(reader.findDataObject("/TOP/fst_tb/wide")->getType());
    ASSERT_NE(wide, nullptr);
    // Left 69 and right 0 give the 70-bit vector as a descending range.
    EXPECT_EQ(wide->getLeft(), 69);
    EXPECT_EQ(wide->getRight(), 0);
    // Verilator's enumeration shows its literals.
    const auto* state =
        dynamic_cast<const IEnumType*>(reader.findDataObject("/TOP/fst_tb/state")->getType());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getName().str(), "state_t");
    ASSERT_GE(state->getNumLiterals(), 4);
    EXPECT_EQ(state->getLiteral(2).str(), "RUN");
    // Only the first five changes are collected, and they must be these literals in this order.
    const std::vector<std::string> literals = {"IDLE", "LOAD", "RUN", "DONE", "IDLE"};
    std::vector<std::string> seen;
    for (const auto& change :
         OskTest::changesOf(reader, reader.findDataObject("/TOP/fst_tb/state")))
        if (seen.size() < literals.size())
            seen.push_back(change.second);
    EXPECT_EQ(seen, literals);
    // The port shares the data of the net it is bound to.
    EXPECT_EQ(OskTest::changesOf(reader, reader.findDataObject("/TOP/fst_tb/u1/clk")),
              OskTest::changesOf(reader, reader.findDataObject("/TOP/fst_tb/clk")));
}

TEST(FstImportTest, Vcd2fstOfAnIcarusDumpEqualsTheDumpInEveryPacking) {
    if (!have("iverilog") || !have("vcd2fst"))
        GTEST_SKIP() << "iverilog or vcd2fst is not installed";
    // The VCD is imported once and serves as the reference for every packing.
    const std::string vcd = icarusVcd();
    ASSERT_FALSE(vcd.empty());
    importVcd(vcd, scratch("icarus_vcd.wdb"));
    // LZ4, FastLZ and zlib for the value changes; the whole file compressed.
    for (const char* packing : {"-4", "-F", "-Z", "-c"}) {
        SCOPED_TRACE(packing);
        // Each packing writes its own FST, while the imported database name is reused and
        // overwritten on each round.
        const std::string fst = scratch(std::string("icarus") + packing + ".fst");
        ASSERT_TRUE(vcd2fst(packing, vcd, fst));
        importFst(fst, scratch("icarus_fst.wdb"));
        const OskTest::DiffCount n =
            OskTest::diffResults(scratch("icarus_vcd.wdb"), scratch("icarus_fst.wdb"));
        EXPECT_GT(n.transitions, 100u);

        // Scopes keep their kinds, signals their types.
        StaticSimClient e(scratch("icarus_vcd.wdb")), a(scratch("icarus_fst.wdb"));
        // Each scope's kind string must match between the VCD database and the FST database.
        for (const char* path : {"/engine_tb/c4", "/engine_tb/step/body", "/engine_tb/sampler"}) {
            SCOPED_TRACE(path);
            const auto* want = dynamic_cast<const IScope*>(e.getReader()->findDataObject(path));
            const auto* got = dynamic_cast<const IScope*>(a.getReader()->findDataObject(path));
            ASSERT_NE(want, nullptr);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->getKind().str(), want->getKind().str());
        }
        for (const char* path : {"/engine_tb/cycles", "/engine_tb/ratio", "/engine_tb/up",
                                 "/engine_tb/clk", "/engine_tb/up[1]"}) {
            SCOPED_TRACE(path);
            const IType* want = e.getReader()->findDataObject(path)->getType();
            const IType* got = a.getReader()->findDataObject(path)->getType();
            // Class id and type name must agree for each signal, including the single element
            // up[1].
            EXPECT_EQ(got->getClassId(), want->getClassId());
            EXPECT_EQ(got->getName().str(), want->getName().str());
        }
    }
}

// Escaped identifiers end at a blank: in FST names the range follows that
// blank ("\\bus[3] [3:0]"), and only it is the range.
TEST(FstImportTest, EscapedNamesAreTheNamesOfTheVcd) {
    if (!have("iverilog") || !have("vcd2fst"))
        GTEST_SKIP() << "iverilog or vcd2fst is not installed";
    // The module gives both dumps escaped names that contain brackets, a dollar sign and a
    // backslash.
    const std::string v = scratch("escaped.v"), vcd = scratch("escaped.vcd");
    writeFile(v, "module top;\n"
                 "  reg [3:0] \\bus[3] = 0;\n"
                 "  reg [7:0] \\$weird\\name = 0;\n"
                 "  reg \\a[1] = 0;\n"
                 "  initial begin\n"
                 "    $dumpfile(\"" +
                     vcd +
                     "\"); $dumpvars(0, top);\n"
                     "    #1 \\bus[3] = 5; \\$weird\\name = 8'h3c; \\a[1] = 1;\n"
                     "    #1 \\bus[3] = 4'hz; \\$weird\\name = 8'hx1;\n"
                     "  end\n"
                     "endmodule\n");
    // The cd keeps escaped.vvp in the scratch directory; the dump's absolute path is written into
    // the source.
    ASSERT_EQ(std::system(("cd " + scratch("") + " && iverilog -o escaped.vvp " + v +
                           " && vvp -n escaped.vvp >/dev/null")
                              .c_str()),
              0);
    ASSERT_TRUE(vcd2fst("", vcd, scratch("escaped.fst")));
    importVcd(vcd, scratch("escaped_vcd.wdb"));
    importFst(scratch("escaped.fst"), scratch("escaped_fst.wdb"));
    const OskTest::DiffCount n =
        OskTest::diffResults(scratch("escaped_vcd.wdb"), scratch("escaped_fst.wdb"));
    // Exactly the three regs of the module must be compared.
    EXPECT_EQ(n.signals, 3u);
    StaticSimClient client(scratch("escaped_fst.wdb"));
    // The escaped name keeps its "[3]", and only the "[3:0]" after the blank gives the range, so
    // the left bound is 3.
    const IType* bus = client.getReader()->findDataObject("/top/\\bus[3]")->getType();
    ASSERT_TRUE(bus->isInstanceOf(kArrayTypeId));
    EXPECT_EQ(dynamic_cast<const IArrayType&>(*bus).getLeft(), 3);
}

TEST(FstImportTest, NamesTheByteAndTheFault) {
    if (!have("vcd2fst"))
        GTEST_SKIP() << "vcd2fst is not installed";
    // A 4-bit vector and a 1-bit wire over three time steps, including x and z, give a small FST
    // whose blocks can be damaged at known offsets.
    writeFile(scratch("small.vcd"),
              "$timescale 1ns $end\n$scope module m $end\n$var wire 4 ! v [3:0] $end\n"
              "$var wire 1 \" b $end\n$upscope $end\n$enddefinitions $end\n"
              "#0\nb0000 !\n0\"\n#10\nb1010 !\n1\"\n#20\nbxx01 !\nz\"\n");
    ASSERT_TRUE(vcd2fst("", scratch("small.vcd"), scratch("small.fst")));
    const std::string good = readFile(scratch("small.fst"));
    // The intact file must import, or the failures below would prove nothing.
    EXPECT_EQ(importError(good), "imported");
    const std::vector<Block> list = blocks(good);
    // Returns the first block in file order whose type is one of those given; if none matches, the
    // test fails and a zeroed Block comes back.
    auto find = [&](std::initializer_list<int> types) {
        for (const Block& b : list)
            for (int t : types)
                if (b.type == t)
                    return b;
        ADD_FAILURE() << "no such block";
        return Block{0, 0, 0};
    };
    const Block values = find({1, 5, 8}), geometry = find({3}), hierarchy = find({4, 6, 7});
    // Every expected message below follows this path and "byte ", then the offset.
    const std::string prefix = std::string(OSK_TEST_BINARY_DIR) + "/bad.fst: byte ";

    struct Case {
        std::string bytes;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({std::string(), "0: empty file"});
    cases.push_back({"\x07" + good.substr(1), "0: not an FST file: no header block"});
    // Cutting five bytes from the end of the value block also drops everything after it. The error
    // is named at the block's type byte and states the full section length that no longer fits.
    cases.push_back({good.substr(0, values.end - 5), std::to_string(values.begin - 1) +
                                                         ": block of " +
                                                         std::to_string(values.end - values.begin) +
                                                         " bytes beyond the end of the file"});
    {
        std::string b = good;
        // The unpacked size sits 8 bytes into the section. The error is named 24 bytes in and
        // compares that size with the end - begin - 24 bytes actually present.
        putU64(b, geometry.begin + 8, uint64_t(1) << 40);  // unpacked size
        cases.push_back({b, std::to_string(geometry.begin + 24) + ": geometry: " +
                                std::to_string(uint64_t(1) << 40) + " unpacked bytes claimed for " +
                                std::to_string(geometry.end - geometry.begin - 24)});
    }
    {
        std::string b = good;
        // The packed size of the time table sits at end - 16, and the error is named at end - 24.
        putU64(b, values.end - 16, uint64_t(1) << 50);  // packed time table
        cases.push_back({b, std::to_string(values.end - 24) + ": time table of " +
                                std::to_string(uint64_t(1) << 50) +
                                " bytes larger than its block"});
    }
    {
        std::string b = good;
        putU64(b, values.end - 8, uint64_t(1) << 40);  // times in the table
        // The table starts its packed size before end - 24, so the untouched size is read back
        // big-endian from good to find the offset. The message is matched only up to "of ".
        const size_t timeAt = values.end - 24 - [&] {
            uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                v = v << 8 | static_cast<uint8_t>(good[values.end - 16 + i]);
            return v;
        }();
        cases.push_back({b, std::to_string(timeAt) + ": " + std::to_string(uint64_t(1) << 40) +
                                " times in a time table of "});
    }
    {
        std::string b = good;
        // The start time sits 8 bytes into the section, just after the length.
        putU64(b, values.begin + 8, 5);  // the block starts at 5 ns, its first change is at 0
        cases.push_back({b, std::to_string(values.begin + 8) +
                                ": value change block starting after its first change"});
    }
    if (hierarchy.type != 7) {  // the twice-packed hierarchy has one more size first
        std::string b = good;
        putU64(b, hierarchy.begin + 8, uint64_t(1) << 40);  // unpacked size
        // Here the payload starts 16 bytes into the section, after the length and the unpacked
        // size.
        cases.push_back({b, std::to_string(hierarchy.begin + 16) + ": hierarchy: " +
                                std::to_string(uint64_t(1) << 40) + " unpacked bytes claimed for " +
                                std::to_string(hierarchy.end - hierarchy.begin - 16)});
    }
    // The whole file compressed: its wrapper checked before anything is unpacked.
    ASSERT_TRUE(vcd2fst("-c", scratch("small.vcd"), scratch("small_c.fst")));
    const std::string wrapped = readFile(scratch("small_c.fst"));
    // The intact wrapped file must import too.
    EXPECT_EQ(importError(wrapped), "imported");
    {
        std::string b = wrapped;
        // Bytes 1 to 8 of the wrapper hold its block length and bytes 9 to 16 the content's
        // length, so the compressed stream is size - 17 bytes long.
        putU64(b, 9, uint64_t(1) << 50);  // the content's length
        cases.push_back({b, "9: compressed wrapper claiming " + std::to_string(uint64_t(1) << 50) +
                                " bytes from " + std::to_string(wrapped.size() - 17)});
        // With four bytes dropped, the block length, size - 1, reaches past the end, and the error
        // is named at byte 1.
        cases.push_back({wrapped.substr(0, wrapped.size() - 4),
                         "1: compressed wrapper of " + std::to_string(wrapped.size() - 1) +
                             " bytes beyond the end of the file"});
        b = wrapped;
        // A block length of size - 9 makes the block end at byte size - 8, cutting the stream
        // there, and that is where the fault is reported.
        putU64(b, 1, b.size() - 9);  // the stream cut short
        cases.push_back({b, std::to_string(b.size() - 8) + ": damaged compressed wrapper"});
        b = wrapped;
        // Claiming one byte fewer than the plain file's size leaves one unpacked byte over,
        // because the content unpacks to as many bytes as good.
        putU64(b, 9, good.size() - 1);  // one byte more than it claims
        cases.push_back({b, "9: compressed wrapper holding more than the " +
                                std::to_string(good.size() - 1) + " bytes it claims"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string error = importError(c.bytes);
        // Only the prefix plus the expected message must match, so an error may continue with
        // detail the test does not predict; on failure the whole error is printed.
        EXPECT_EQ(error.substr(0, prefix.size() + c.message.size()), prefix + c.message) << error;
    }
    // A missing input must throw std::runtime_error rather than report a byte.
    EXPECT_THROW(importFst(scratch("no-such.fst"), scratch("x.wdb")), std::runtime_error);
}

TEST(FstImportTest, FailedImportLeavesTheTargetUntouched) {
    const std::string target = scratch("untouched.wdb");
    writeFile(target, "previous");
    // These few bytes are not a valid FST, so the import must throw FstImportError.
    writeFile(scratch("broken.fst"), std::string("\0\0\0\0\0\0\0\x01\x49", 9) + "short");
    EXPECT_THROW(importFst(scratch("broken.fst"), target), FstImportError);
    // The target still holds its earlier bytes after the failed import.
    EXPECT_EQ(readFile(target), "previous");
}
