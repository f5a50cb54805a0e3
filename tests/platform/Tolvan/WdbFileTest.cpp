// Result files: written by the writer, read back by StaticSimClient, and refused
// with a reason when missing, truncated, damaged or foreign.

#include <Tolvan/Exceptions.h>
#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/SampleData.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

#include "wdb/Tolvan_WdbBlocks.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Tolvan;

namespace {

// Every file the tests create lives under the build directory given by OSK_TEST_BINARY_DIR.
std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an exception.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Truncates first, so a shorter damaged copy never keeps the tail of an earlier, longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns the reason of the OpenException the constructor throws, or "opened" when it succeeds;
// exceptions of any other type pass through and fail the test.
std::string openError(const std::string& path) {
    try {
        StaticSimClient client(path);
    } catch (const Orvo::OpenException& e) {
        return e.getReason();
    }
    return "opened";
}

// Depth first, each object before its children, so two readers of the same design give lists that
// can be compared index by index.
void collect(const IDataObj* obj, std::vector<const IDataObj*>& out) {
    out.push_back(obj);
    if (const auto* c = dynamic_cast<const ICompoundDataObj*>(obj))
        for (int i = 0; i < c->getNumChildren(); ++i)
            collect(c->getChild(i), out);
}

// A scope's own signals come before those of its child scopes, keeping the order the same across
// readers.
void allObjects(const IScope* scope, std::vector<const IDataObj*>& out) {
    for (int i = 0; i < scope->getNumSignals(); ++i)
        collect(scope->getSignal(i), out);
    for (int i = 0; i < scope->getNumChildren(); ++i)
        allObjects(scope->getChild(i), out);
}

// Each transition becomes time:kind:value:summary, a logic value as its one character and any
// other kind as its string, so two lists compare as text.
std::string dump(const std::vector<Transition>& list) {
    std::string s;
    for (const Transition& t : list)
        s += std::to_string(t.time) + ":" + std::to_string(t.value.getKind()) + ":" +
             (t.value.getKind() == Value::Logic ? std::string(1, t.value.getLogic())
                                                : t.value.getString()) +
             ":" + std::to_string(t.value.getSummaryState()) + " ";
    return s;
}

// Little-endian, like every header field the tests read or patch; at + 8 must lie within b.
uint64_t getU64(const std::string& b, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

void putU32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

void putU64(std::string& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// XXH3 64-bit hash of size bytes from at, used to recompute the checksums stored in the file after
// an edit.
uint64_t hashOf(const std::string& b, size_t at, size_t size) {
    return XXH3_64bits(b.data() + at, size);
}

// Makes the checksums of the stream table, of the first stream's index and of
// the header match again after an edit: a file made to look valid.
void resealIndex(std::string& b) {
    // The word at 104 gives where the stream table starts, and the table's first word where the
    // first stream's index starts.
    const size_t streams = getU64(b, 104);
    const size_t indexAt = getU64(b, streams);
    // Only the low 32 bits of the word at streams + 8 count as the number of blocks.
    const size_t blocks = static_cast<uint32_t>(getU64(b, streams + 8));
    // The index hash goes into the table, then the table (size at 112) is hashed into the header,
    // then the header's first 152 bytes: each hash covers the one written before it, so this order
    // is required.
    putU64(b, streams + 24, hashOf(b, indexAt, blocks * 56));
    putU64(b, 120, hashOf(b, streams, getU64(b, 112)));
    putU64(b, 152, hashOf(b, 0, 152));
}

// Every answer a reader gives about every object, or the reason it refused.
std::string everything(const std::string& path) {
    std::string text;
    try {
        StaticSimClient file(path);
        IReader& r = *file.getReader();
        std::vector<const IDataObj*> objs;
        allObjects(r.getTopScope(), objs);
        std::vector<Transition> out;
        Value v;
        for (const IDataObj* o : objs) {
            r.getTransitions(o, 0, r.getLatestTime() + 1, 0, ValueFormat(), out);
            text += dump(out);
            // 55555 lies past the small design's latest time of 50000, so lookups after the last
            // transition are checked too.
            for (int64_t t : {int64_t(0), int64_t(55555), r.getLatestTime()}) {
                r.getValue(o, t, ValueFormat(), v);
                text += v.getString() + std::to_string(r.getNextTransitionTime(o, t)) + " " +
                        std::to_string(r.getPrevTransitionTime(o, t));
            }
        }
    } catch (const Orvo::OpenException& e) {
        return "refused: " + e.getReason();
    }
    return text;
}

// A counter, a clock and a rare signal: several blocks each, every encoding.
void writeSmallDesign(const std::string& path) {
    // Writes 10000 steps 5 time units apart: clk changes every step, count every second step,
    // strobe at multiples of 3 or 7, bus every 700 steps and name every 2500, then sets the latest
    // time to 50000, just after the last step at 49995.
    WdbWriter writer(path);
    writer.setPrecision(0);
    writer.beginScope("top");
    const auto clk = writer.addSignal("clk", writer.logicType());
    const auto count = writer.addSignal("count", writer.integerType(32));
    const auto bus = writer.addSignal("bus", writer.vectorType(3, 0));
    const auto name = writer.addSignal("name", writer.stringType());
    const auto strobe = writer.addSignal("strobe", writer.logicType());
    writer.endScope();
    for (int i = 0; i < 10000; ++i) {
        writer.appendLogic(clk, i * 5, i % 2 ? "1" : "0");
        if (i % 3 == 0 || i % 7 == 0)  // irregular steps in a unit of 5
            writer.appendLogic(strobe, i * 5, (i / 3) % 2 ? "1" : "0");
        if (i % 2 == 0)
            writer.appendNumber(count, i * 5, static_cast<uint64_t>(i / 2));
        if (i % 700 == 0)
            writer.appendLogic(bus, i * 5, i % 1400 ? "01XZ" : "0H1L");
        if (i % 2500 == 0)
            writer.appendText(name, i * 5, "phase " + std::to_string(i / 2500));
    }
    writer.setLatestTime(50000);
    writer.finish();
}

class WdbFileTest : public ::testing::Test {
protected:
    // Writes the sample file once for every test of the fixture; they read it and must not change
    // it.
    static void SetUpTestSuite() {
        WdbWriter writer(path());
        writeSampleData(writer);
        writer.finish();
    }
    static std::string path() { return scratch("sample.wdb"); }
};

}  // namespace

TEST_F(WdbFileTest, FileReadsLikeTheSampleItWasWrittenFrom) {
    // The fake reader and the file must give equal answers; the comparison relies on both
    // hierarchies yielding objects in the same order.
    FakeStaticSimClient fake;
    StaticSimClient file(path());
    IReader& a = *fake.getReader();
    IReader& b = *file.getReader();
    EXPECT_EQ(b.getLatestTime(), a.getLatestTime());
    EXPECT_EQ(b.getPrecision(), a.getPrecision());
    EXPECT_EQ(b.getDataFilePath().str(), path());
    std::vector<const IDataObj*> objsA, objsB;
    allObjects(a.getTopScope(), objsA);
    allObjects(b.getTopScope(), objsB);
    ASSERT_EQ(objsA.size(), objsB.size());
    const int64_t end = a.getLatestTime();
    std::vector<Transition> ta, tb;
    for (size_t i = 0; i < objsA.size(); ++i) {
        SCOPED_TRACE(objsA[i]->getFullName().str());
        ASSERT_EQ(objsB[i]->getFullName().str(), objsA[i]->getFullName().str());
        EXPECT_STREQ(objsB[i]->getType()->getClassName(), objsA[i]->getType()->getClassName());
        // findDataObject must return the very object the traversal found, not an equal copy.
        EXPECT_EQ(b.findDataObject(objsA[i]->getFullName()), objsB[i]);
        // Each object is queried from 123456 to the end with three values of the fourth argument:
        // 0, 7000000 and a fiftieth of the end time.
        for (int64_t r : {int64_t(0), int64_t(7000000), end / 50}) {
            a.getTransitions(objsA[i], 123456, end, r, ValueFormat(), ta);
            b.getTransitions(objsB[i], 123456, end, r, ValueFormat(), tb);
            EXPECT_EQ(dump(ta), dump(tb));
        }
        for (int64_t t : {int64_t(0), int64_t(1500000000), end}) {
            EXPECT_EQ(a.getNextTransitionTime(objsA[i], t), b.getNextTransitionTime(objsB[i], t));
            EXPECT_EQ(a.getPrevTransitionTime(objsA[i], t), b.getPrevTransitionTime(objsB[i], t));
        }
    }
}

TEST_F(WdbFileTest, RefusesFilesItCannotRead) {
    const std::string good = readFile(path());
    ASSERT_GT(good.size(), 1000u);
    std::string flipped = good;
    flipped[good.size() - 20] ^= 0x55;  // inside the hierarchy
    std::string header = good;
    // Byte 30 lies within the first 152 bytes the header checksum covers, so one flipped bit there
    // fails the header check.
    header[30] ^= 0x01;
    std::string version = good;
    // Byte 8 holds the format version; 9 is refused as a damaged header, not as an unknown format.
    version[8] = 9;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.wdb", "", "is not a simulation result file"},
        {"text.wdb", "$date today $end\n$timescale 1ns $end\n", "is not a simulation result file"},
        {"short.wdb", good.substr(0, 100), "is truncated"},
        {"cut.wdb", good.substr(0, good.size() - 10), "is truncated"},
        {"flipped.wdb", flipped, "is corrupt (damaged hierarchy)"},
        {"header.wdb", header, "is corrupt (damaged header)"},
        {"version.wdb", version, "is corrupt (damaged header)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(scratch(c.name), c.bytes);
        // openError runs again only to show the reason when the expectation fails.
        EXPECT_NE(openError(scratch(c.name)).find(c.reason), std::string::npos)
            << openError(scratch(c.name));
    }
    EXPECT_NE(openError(scratch("missing.wdb")).find("does not exist"), std::string::npos);
}

// One changed byte anywhere (data blocks, block indexes, tables, header) is
// found and reported with the file and the signal: never a plausible wrong
// answer, never "no data".
TEST(WdbDamageTest, EveryChangedByteIsReported) {
    const std::string good = scratch("small.wdb");
    writeSmallDesign(good);
    // The undamaged file must answer every query before any damage is tried.
    const std::string intact = everything(good);
    ASSERT_EQ(intact.find("refused"), std::string::npos) << intact;
    const std::string bytes = readFile(good);
    const std::string damaged = scratch("small-damaged.wdb");
    // The words at 56, 64 and 72 give the data size and the bound below which blocks and their
    // indexes lie; bytes below that bound are sampled more densely.
    const uint64_t dataSize = getU64(bytes, 56);
    const uint64_t indexEnd = getU64(bytes, 64) + getU64(bytes, 72);
    ASSERT_GT(dataSize, 2000u);  // blocks of all four streams
    // Steps of 23 below indexEnd and 31 after it, with the flipped bit at position at % 8, reach
    // every bit position and every region without testing each byte.
    for (size_t at = 0; at < bytes.size(); at += at < indexEnd ? 23 : 31) {
        std::string copy = bytes;
        copy[at] = static_cast<char>(copy[at] ^ (1 << (at % 8)));
        writeFile(damaged, copy);
        const std::string seen = everything(damaged);
        SCOPED_TRACE("byte " + std::to_string(at));
        // rfind from position 0 is a prefix test: every damaged copy must be refused, and the
        // reason must start with the file's path.
        ASSERT_EQ(seen.rfind("refused: The file " + damaged, 0), 0u) << seen.substr(0, 200);
        // Bytes past the header's checksum at 152 and below indexEnd must be blamed on the data of
        // a named signal.
        if (at >= 160 && at < indexEnd) {
            EXPECT_NE(seen.find("is corrupt (data of /top/"), std::string::npos) << seen;
        }
    }
}

// A block index that claims more than a block can hold (a decompression bomb,
// checksums made to match) is refused at once.
TEST(WdbDamageTest, BlocksClaimingTooMuchAreRefused) {
    const std::string good = scratch("bomb-source.wdb");
    writeSmallDesign(good);
    const std::string bytes = readFile(good);
    // The first word of the stream table is the offset of the first stream's index, whose first
    // entry belongs to clk, the first signal added.
    const size_t entry = getU64(bytes, getU64(bytes, 104));  // the first block of the clock
    struct Claim {
        const char* what;
        size_t field;
        uint32_t value;
    };
    // Each claim writes a 32-bit value into one field of that entry, at 36 a raw size and at 40 a
    // transition count, far beyond what one block of this design holds.
    const Claim claims[] = {
        {"raw size of a gigabyte", 36, (1u << 30) - 1},
        {"raw size beyond what zstd can expand", 36, 4000000},
        {"more transitions than a block holds", 40, 5000},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.what);
        std::string copy = bytes;
        putU32(copy, entry + c.field, c.value);
        // Without resealing, the checksums would reject the file first and the limits on claimed
        // sizes would go untested.
        resealIndex(copy);
        writeFile(scratch("bomb.wdb"), copy);
        const auto begin = std::chrono::steady_clock::now();
        const std::string seen = everything(scratch("bomb.wdb"));
        EXPECT_NE(seen.find("is corrupt (data of /top/clk: bad entry 0 of"), std::string::npos)
            << seen.substr(0, 200);
        // A reader that began expanding the claimed size would exceed five seconds and fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    }
}

// A hierarchy with valid checksums that unpacks to 3 GiB: its own bytes, then
// zeros in blocks of 64 KiB that zstd repeats from one byte each (196 KB in
// the file, within the limits of expansion and size). It is refused where the
// hierarchy ends, before the zeros are unpacked.
TEST(WdbDamageTest, AHierarchyBombIsRefusedWhereTheHierarchyEnds) {
    const std::string source = scratch("hierarchy-bomb-source.wdb");
    writeSmallDesign(source);
    std::string bytes = readFile(source);
    // The header gives the hierarchy's offset at 80, its stored size at 88 and its unpacked size
    // at 128.
    const size_t hierAt = getU64(bytes, 80), hierSize = getU64(bytes, 88);
    std::string hierarchy;
    Wdb::uncompressBlock(reinterpret_cast<const uint8_t*>(bytes.data()) + hierAt, hierSize,
                         getU64(bytes, 128), hierarchy);
    // The hierarchy must fit in one raw block within the 64 KiB window.
    ASSERT_LT(hierarchy.size(), 1u << 16);

    auto blockHeader = [](bool last, int type, uint32_t size) {
        // A zstd block header is three little-endian bytes: the last-block bit, the block type
        // from bit 1, the size from bit 3. Type 0 stores its bytes as they are; type 1 repeats its
        // single byte size times.
        const uint32_t h = (last ? 1u : 0u) | static_cast<uint32_t>(type) << 1 | size << 3;
        return std::string{static_cast<char>(h), static_cast<char>(h >> 8),
                           static_cast<char>(h >> 16)};
    };
    constexpr uint32_t kBlock = 1u << 16;
    constexpr uint64_t kZeros = 3ull << 30;
    std::string frame("\x28\xb5\x2f\xfd\x00\x30", 6);  // magic, no sizes, window 64 KiB
    frame += blockHeader(false, 0, static_cast<uint32_t>(hierarchy.size())) + hierarchy;
    // 3 GiB in blocks of 64 KiB gives 49152 run blocks of four bytes each, 196608 bytes, only the
    // final one marked last.
    for (uint64_t i = 0; i < kZeros / kBlock; ++i)
        frame += blockHeader(i + 1 == kZeros / kBlock, 1, kBlock) + '\0';

    // The new hierarchy goes at the end of the file, the header points at it.
    putU64(bytes, 80, bytes.size());
    putU64(bytes, 88, frame.size());
    // The unpacked size now counts the zeros, matching what the frame really expands to.
    putU64(bytes, 128, hierarchy.size() + kZeros);
    bytes += frame;
    // Patches the total file size at 40 and the hierarchy hash at 96, then reseals the header
    // checksum at 152 last, since it covers both.
    putU64(bytes, 40, bytes.size());
    putU64(bytes, 96, hashOf(bytes, getU64(bytes, 80), frame.size()));
    putU64(bytes, 152, hashOf(bytes, 0, 152));
    writeFile(scratch("hierarchy-bomb.wdb"), bytes);
    EXPECT_LT(bytes.size(), 256u << 10);
    EXPECT_EQ(openError(scratch("hierarchy-bomb.wdb")),
              "The file " + scratch("hierarchy-bomb.wdb") +
                  " is corrupt (trailing bytes after the hierarchy)");
}

TEST(WdbDamageTest, FilesOfAnOlderFormatAreRefusedWithTheReason) {
    const std::string good = scratch("old-source.wdb");
    writeSmallDesign(good);
    std::string bytes = readFile(good);
    // Version 1 goes at byte 8; only the header checksum needs resealing, since nothing else
    // changed.
    putU32(bytes, 8, 1);
    putU64(bytes, 152, hashOf(bytes, 0, 152));
    writeFile(scratch("old.wdb"), bytes);
    EXPECT_NE(openError(scratch("old.wdb")).find("is corrupt (made by an older version"),
              std::string::npos)
        << openError(scratch("old.wdb"));
}

// Files of the version before (no shared blocks, times or compressed
// hierarchy yet) read as they did.
TEST(WdbDamageTest, FilesOfTheVersionBeforeStillOpen) {
    const std::string path = scratch("v3.wdb");
    writeSmallDesign(path);
    std::string bytes = readFile(path);
    // Taken from a fresh file: at, size and raw are the hierarchy's offset, stored size and
    // unpacked size.
    const size_t at = getU64(bytes, 80), size = getU64(bytes, 88), raw = getU64(bytes, 128);
    ASSERT_GT(raw, size);  // compressed
    std::string plain;
    Wdb::uncompressBlock(reinterpret_cast<const uint8_t*>(bytes.data()) + at, size, raw, plain);
    ASSERT_EQ(at + size, bytes.size());  // the hierarchy comes last
    // Replaces the compressed hierarchy with its plain bytes and marks the file version 2; the
    // unpacked size at 128 becomes 0 and the hash at 96 is taken over the plain bytes.
    bytes = bytes.substr(0, at) + plain;
    putU32(bytes, 8, 2);
    putU64(bytes, 40, bytes.size());
    putU64(bytes, 88, plain.size());
    putU64(bytes, 96, hashOf(bytes, at, plain.size()));
    putU64(bytes, 128, 0);
    putU64(bytes, 152, hashOf(bytes, 0, 152));
    writeFile(scratch("v2.wdb"), bytes);
    const std::string seen = everything(scratch("v2.wdb"));
    EXPECT_EQ(seen.find("refused"), std::string::npos) << seen.substr(0, 200);
    // The version 2 copy must answer every query exactly as the file it came from.
    EXPECT_EQ(seen, everything(path));
}

// A FIFO named as a result file would block open() until a writer comes.
TEST(WdbDamageTest, FifosAndOtherNonRegularFilesAreRefusedAtOnce) {
    const std::string fifo = scratch("pipe.wdb");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (const std::string& path :
         {fifo, std::string(OSK_TEST_BINARY_DIR), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        // Opening runs on another thread so that a blocked open is detected after ten seconds
        // instead of stalling the test.
        auto result = std::async(std::launch::async, [&] { return openError(path); });
        // Whatever path is under test, the FIFO's write end is opened, which lets a blocked
        // reader's open return.
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Release the blocked open so that the test fails instead of hanging.
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "opening blocked";
            result.wait();
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // The directory and /dev/null exist but are not regular files, and get the same reason as
        // the FIFO.
        EXPECT_NE(result.get().find("is not a regular file"), std::string::npos);
    }
    ::unlink(fifo.c_str());
}

TEST_F(WdbFileTest, UnfinishedWriteLeavesNoFileAndKeepsTheOldOne) {
    const std::string target = scratch("kept.wdb");
    // An existing file under the target name must survive a writer that never finishes.
    writeFile(target, "old contents");
    {
        WdbWriter writer(target);
        writeSampleData(writer);
        // destroyed without finish(): as after a failure
    }
    EXPECT_EQ(readFile(target), "old contents");
    const std::string fresh = scratch("never.wdb");
    std::remove(fresh.c_str());
    {
        WdbWriter writer(fresh);
        writeSampleData(writer);
    }
    // A writer that never finishes must not create its target.
    EXPECT_FALSE(std::ifstream(fresh).good());
    // No temporary file is left beside them.
    for (const char* name : {"kept.wdb", "never.wdb"}) {
        // A leading dot, the target's name and another dot: the pattern looks for a hidden
        // temporary file named after the target.
        std::string cmd =
            "ls -a " + std::string(OSK_TEST_BINARY_DIR) + " | grep -q '^\\." + name + "\\.'";
        EXPECT_NE(std::system(cmd.c_str()), 0) << name;
    }
    // finish() into a folder that does not exist must throw, not fail silently.
    EXPECT_THROW(WdbWriter("/nonexistent-folder/x.wdb").finish(), std::runtime_error);
}

// A writer killed with SIGKILL leaves no temporary file behind where the file
// system has files without names.
TEST(WdbWriterTest, KilledWriterLeavesNothingBehind) {
    // Opening the test directory with O_TMPFILE checks whether the file system supports unnamed
    // files; otherwise the test is skipped.
    const int probe = ::open(OSK_TEST_BINARY_DIR, O_TMPFILE | O_RDWR, 0600);
    if (probe < 0)
        GTEST_SKIP() << "no O_TMPFILE here: a hidden temporary file may remain";
    ::close(probe);
    const std::string target = scratch("killed.wdb");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child writes and prepares the file, then kills itself, so neither a destructor nor
    // finish() runs.
    if (child == 0) {
        WdbWriter writer(target);
        writeSampleData(writer);
        writer.prepare();
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died from the signal, not exited.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string cmd =
        "ls -a " + std::string(OSK_TEST_BINARY_DIR) + " | grep -q '^\\.killed\\.wdb'";
    // Neither a hidden temporary file nor the target may remain after the kill.
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(std::ifstream(target).good());
    // Finished, the file has its name and nothing else is left.
    {
        WdbWriter writer(target);
        writeSampleData(writer);
        writer.finish();
    }
    // A finished write to the same place leaves only the named file, which then reads without
    // refusal.
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_EQ(everything(target).find("refused"), std::string::npos);
}

TEST(WdbLiveTest, ReadersQueryWhileTheProducerAppends) {
    WdbWriter writer(scratch("live.wdb"));
    writer.setPrecision(0);
    const auto logic = writer.logicType();
    const auto vec = writer.vectorType(7, 0);
    writer.beginScope("dut");
    const auto clk = writer.addSignal("clk", logic);
    const auto cnt = writer.addSignal("cnt", vec);
    writer.endScope();
    // This reader comes from the writer itself; two threads query it while the main thread
    // appends.
    IReader* reader = writer.getReader();
    const IDataObj* clkObj = reader->findDataObject("/dut/clk");
    const IDataObj* cntObj = reader->findDataObject("/dut/cnt");
    constexpr int64_t kSteps = 5000;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    auto query = [&] {
        std::vector<Transition> out;
        // Each query checks that transition times never decrease and that, once the latest time is
        // past 0, the counter has a value at that time.
        while (!done) {
            const int64_t latest = reader->getLatestTime();
            reader->getTransitions(clkObj, 0, latest + 1, latest / 500 + 1, ValueFormat(), out);
            for (size_t i = 1; i < out.size(); ++i)
                if (out[i].time < out[i - 1].time)
                    ++failures;
            Value v;
            reader->getValue(cntObj, latest, ValueFormat(), v);
            if (latest > 0 && v.isEmpty())
                ++failures;
        }
    };
    std::thread q1(query), q2(query);
    for (int64_t t = 0; t < kSteps; ++t) {
        writer.appendLogic(clk, t * 10, t % 2 ? "1" : "0");
        writer.appendNumber(cnt, t * 10, static_cast<uint64_t>(t / 2));
        // The latest time moves only after both signals have their value for the step.
        writer.setLatestTime(t * 10);
    }
    done = true;
    q1.join();
    q2.join();
    EXPECT_EQ(failures.load(), 0);
    writer.finish();
    std::vector<Transition> out;
    reader->getTransitions(clkObj, 0, kSteps * 10, 0, ValueFormat(), out);
    // clk changes on every step, so kSteps transitions are expected from the live reader after
    // finish() and from the reopened file.
    EXPECT_EQ(out.size(), static_cast<size_t>(kSteps));
    StaticSimClient file(scratch("live.wdb"));
    file.getReader()->getTransitions(file.getReader()->findDataObject("/dut/clk"), 0, kSteps * 10,
                                     0, ValueFormat(), out);
    EXPECT_EQ(out.size(), static_cast<size_t>(kSteps));
}

// A live run that starts again from time 0: the data so far are dropped, with
// the blocks already sealed (spilled to the temporary file or kept in memory),
// and the reader shows only what comes next, as does the file written at the end.
TEST(WdbLiveTest, ClearedDataStartAgainFromTimeZero) {
    for (const bool spill : {true, false}) {
        SCOPED_TRACE(spill ? "spilled" : "in memory");
        const std::string path = scratch("cleared.wdb");
        // The second argument chooses whether sealed blocks spill to a temporary file (true) or
        // stay in memory.
        WdbWriter writer(path, spill);
        writer.setPrecision(0);
        writer.beginScope("dut");
        const auto clk = writer.addSignal("clk", writer.logicType());
        writer.endScope();
        IReader* reader = writer.getReader();
        const IDataObj* clkObj = reader->findDataObject("/dut/clk");
        // Far more than one block: the old data reach the spill file and the block cache.
        constexpr int64_t kOld = 20000;
        for (int64_t t = 0; t < kOld; ++t)
            writer.appendLogic(clk, t * 10, t % 2 ? "1" : "0");
        writer.setLatestTime(kOld * 10);
        std::vector<Transition> out;
        reader->getTransitions(clkObj, 0, kOld * 10, 0, ValueFormat(), out);
        ASSERT_EQ(out.size(), static_cast<size_t>(kOld));

        writer.clearData();
        // clearData keeps the hierarchy: the same object is found, but the latest time is 0 and no
        // transitions remain.
        EXPECT_EQ(reader->findDataObject("/dut/clk"), clkObj);
        EXPECT_EQ(reader->getLatestTime(), 0);
        reader->getTransitions(clkObj, 0, kOld * 10, 0, ValueFormat(), out);
        EXPECT_TRUE(out.empty());
        // The new run: its first value equals the last one dropped and still counts.
        constexpr int64_t kNew = 5000;
        // The new run starts with 1 at time 0; the old one ended with 1 at step 19999, so the
        // first new value repeats the last one dropped yet must still count.
        for (int64_t t = 0; t < kNew; ++t)
            writer.appendLogic(clk, t * 7, t % 2 ? "0" : "1");
        writer.setLatestTime(kNew * 7);
        reader->getTransitions(clkObj, 0, kOld * 10, 0, ValueFormat(), out);
        ASSERT_EQ(out.size(), static_cast<size_t>(kNew));
        EXPECT_EQ(out.back().time, (kNew - 1) * 7);
        EXPECT_EQ(reader->getLatestTime(), kNew * 7);
        writer.finish();

        StaticSimClient file(path);
        const IReader& written = *file.getReader();
        written.getTransitions(written.findDataObject("/dut/clk"), 0, kOld * 10, 0, ValueFormat(),
                               out);
        ASSERT_EQ(out.size(), static_cast<size_t>(kNew));
        EXPECT_EQ(out[0].value.getLogic(), '1');
        // The file holds only the new run with its period of 7: 1 at time 0, then a change at 7.
        EXPECT_EQ(out[1].time, 7);
        EXPECT_EQ(written.getLatestTime(), kNew * 7);
    }
}
