// The one import entry: the format told by the content, where a dump's result
// goes, when an earlier import serves again, and one error type for all.

#include <Tolvan/Import.h>

#include "ResultDiff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Tolvan;
namespace fs = std::filesystem;

namespace {

// Checks the single import entry on small files written into the test binary directory. The format
// is told by the first bytes, and the name decides only where the content cannot. A result is
// named and placed after its dump's path, and an earlier result serves until the dump is written
// after it. Every failure is one ImportError that names the file and a line or byte position. Each
// test writes its own inputs first.
std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

// Truncates and writes in binary mode, so an earlier, longer file is replaced whole and zero bytes
// reach the file unchanged.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Given an explicit length because the heads hold zero bytes, where the literal alone would be cut
// short.
const std::string kGhwHead("GHDLwave\n\x10\x00\x01", 12);
const std::string kFstHead("\0\0\0\0\0\0\0\x01\x49\0\0", 11);
// An FST compressed whole: a wrapper block around a gzip stream.
const std::string kWrappedFstHead("\xFE\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x1F\x8B\0", 20);
const std::string kVcdHead("$timescale 1ns $end\n");

// One case: the file name, the bytes written under it, the format dumpFormatOf must report, and
// whether isDump accepts it.
struct Named {
    const char* name;
    const std::string* content;
    DumpFormat format;
    bool dump;
};

TEST(ImportTest, TellsTheFormatByContentThenByName) {
    // Content wins over name: trace.dat with the FST head is Fst, and packed.vcd with the wrapped
    // head is Fst. run.ghw.gz is Ghw though it holds a VCD head. sim.wdb and notes.txt each get a
    // format, but isDump refuses them.
    const Named cases[] = {
        {"a.vcd", &kVcdHead, DumpFormat::Vcd, true},
        {"A.VCD", &kVcdHead, DumpFormat::Vcd, true},
        {"trace.fst", &kFstHead, DumpFormat::Fst, true},
        {"trace.dat", &kFstHead, DumpFormat::Fst, true},  // the content tells
        {"packed.vcd", &kWrappedFstHead, DumpFormat::Fst, true},
        {"run.GHW", &kGhwHead, DumpFormat::Ghw, true},
        {"run.bin", &kGhwHead, DumpFormat::Ghw, true},
        {"run.ghw.gz", &kVcdHead, DumpFormat::Ghw, true},  // compressed: the name tells
        {"sim.wdb", &kFstHead, DumpFormat::Fst, false},    // a result file is never imported
        {"notes.txt", &kVcdHead, DumpFormat::Vcd, false},
    };
    for (const Named& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch(c.name);
        writeFile(path, *c.content);
        EXPECT_EQ(dumpFormatOf(path), c.format);
        EXPECT_EQ(isDump(path), c.dump);
    }
    // With no file to read, the extension alone gives the format.
    EXPECT_EQ(dumpFormatOf(scratch("missing.fst")), DumpFormat::Fst);
    EXPECT_STREQ(dumpFormatName(DumpFormat::Ghw), "GHW");
}

TEST(ImportTest, NamesTheResultAfterTheWholeDumpNameButForVcd) {
    // A trailing .vcd, in any case, is replaced, so a.b.vcd gives a.b.wdb. run.fst and run.ghw.gz
    // keep their whole name before .wdb, and a bare run gains .wdb.
    const std::pair<const char*, const char*> cases[] = {
        {"/w/run.vcd", "run.wdb"},           {"/w/RUN.VCD", "RUN.wdb"},
        {"/w/a.b.vcd", "a.b.wdb"},           {"/w/run.fst", "run.fst.wdb"},
        {"/w/run.ghw.gz", "run.ghw.gz.wdb"}, {"run", "run.wdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(importedResultName(c.first), c.second);
    }
}

TEST(ImportTest, PutsTheResultBesideTheDumpElseInTheCache) {
    const std::string dump = scratch("beside.vcd");
    writeFile(dump, kVcdHead);
    // A writable folder keeps the result beside the dump, even with a cache given.
    EXPECT_EQ(importedResultPath(dump, scratch("cache")), scratch("beside.wdb"));

    // Nothing can be made in /proc, not even by root.
    const std::string cache = scratch("cache");
    // The folder is unwritable, so the result goes into the cache, which the call creates, under
    // the dump's name and a dash.
    const std::string cached = importedResultPath("/proc/version", cache);
    EXPECT_EQ(fs::path(cached).parent_path(), fs::path(cache));
    EXPECT_EQ(cached.find(cache + "/version-"), 0u) << cached;
    EXPECT_TRUE(fs::is_directory(cache));
    // Dumps of one name in two folders keep apart; one dump always goes to one place.
    EXPECT_NE(importedResultPath("/proc/self/version", cache), cached);
    EXPECT_EQ(importedResultPath("/proc/version", cache), cached);
    // With no cache and an unwritable folder there is no place left, and the path is empty.
    EXPECT_EQ(importedResultPath("/proc/version", ""), "");
}

TEST(ImportTest, AnEarlierImportServesUntilTheDumpChanges) {
    const std::string dump = scratch("current.vcd"), wdb = scratch("current.wdb");
    writeFile(dump, kVcdHead);
    EXPECT_FALSE(isImportCurrent(dump, wdb));
    writeFile(wdb, "result");
    const auto now = fs::last_write_time(dump);
    // Times are set rather than waited for, so the file system's time resolution cannot matter:
    // the result is one second after the dump, then the dump moves one second past it.
    fs::last_write_time(wdb, now + std::chrono::seconds(1));
    EXPECT_TRUE(isImportCurrent(dump, wdb));
    fs::last_write_time(dump, now + std::chrono::seconds(2));
    EXPECT_FALSE(isImportCurrent(dump, wdb));
}

TEST(ImportTest, OneErrorTypeNamesFileAndPlace) {
    const std::string vcd = scratch("broken.vcd");
    writeFile(vcd, "$timescale 1ns $end\n$scope module t $end\n$var wire 1 ! a $end\n"
                   "$upscope $end\n$enddefinitions $end\n#0\n1%\n");
    try {
        importDump(vcd, scratch("broken.wdb"));
        FAIL() << "a broken VCD was imported";
    } catch (const ImportError& e) {
        EXPECT_EQ(e.getUnit(), ImportError::Unit::Line);
        EXPECT_EQ(e.getPosition(), 7u);
        EXPECT_NE(std::string(e.what()).find(vcd + ":7:"), std::string::npos) << e.what();
    }
    const std::string fst = scratch("broken.fst");
    writeFile(fst, kFstHead);
    try {
        importDump(fst, scratch("broken-fst.wdb"));
        FAIL() << "a cut FST was imported";
    } catch (const ImportError& e) {
        // A cut FST is placed by byte, not by line, and its message starts with the path.
        EXPECT_EQ(e.getUnit(), ImportError::Unit::Byte);
        EXPECT_EQ(std::string(e.what()).find(fst), 0u) << e.what();
    }
    try {
        importDump(scratch("absent.vcd"), scratch("absent.wdb"));
        FAIL() << "a missing dump was imported";
    } catch (const ImportError& e) {
        EXPECT_EQ(std::string(e.what()).find("cannot import " + scratch("absent.vcd") + ": "), 0u)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(scratch("broken.wdb")));
}

// A real run's FST under a name that says nothing goes to the FST importer, and
// gives what the VCD of the same run gives.
TEST(ImportTest, ImportsARealDumpByItsContent) {
    if (std::system("command -v vcd2fst >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "vcd2fst is not installed";
    const std::string vcd = scratch("entry.vcd"), vvp = scratch("entry.vvp");
    // The .trace name says nothing of the format, so the FST importer must be chosen from the
    // content.
    const std::string fst = scratch("entry.trace");
    const std::string cmd = "iverilog -DVCD_FILE='\"" + vcd + "\"' -o " + vvp + " " +
                            OSK_TEST_DATA_DIR + "/vcd/engine_design.v && vvp -n " + vvp +
                            " >/dev/null && vcd2fst " + vcd + " " + fst + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const ImportResult fromVcd = importDump(vcd, scratch("entry.wdb"));
    const ImportResult fromFst = importDump(fst, scratch("entry.trace.wdb"));
    EXPECT_EQ(fromVcd.format, DumpFormat::Vcd);
    EXPECT_EQ(fromFst.format, DumpFormat::Fst);
    EXPECT_GT(OskTest::diffResults(scratch("entry.wdb"), scratch("entry.trace.wdb")).transitions,
              100u);
}

}  // namespace
