// The writer's store: blocks sealed on other threads while appends go on, and
// the rules for values appended twice at one time across a block boundary.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Tolvan;

namespace {

std::string scratch(const std::string& name) {
    return std::string(OSK_TEST_BINARY_DIR) + "/" + name;
}

std::vector<int64_t> timesOf(IReader& reader, const std::string& name, int64_t end) {
    std::vector<Transition> out;
    reader.getTransitions(reader.findDataObject(name), 0, end, 0, ValueFormat(), out);
    std::vector<int64_t> times;
    for (const Transition& t : out)
        times.push_back(t.time);
    return times;
}

}  // namespace

// A block holds 4096 transitions: the value at 5000 opens the second block,
// and the value replacing it equals the last of the first block, so that
// there is no transition at 5000 at all.
TEST(WdbStoreTest, ReplacedValueEqualToTheBlockBeforeLeavesNoTransition) {
    for (bool spill : {true, false}) {
        SCOPED_TRACE(spill);
        WdbWriter writer(scratch("store_replace.wdb"), spill);
        writer.setPrecision(0);
        const auto vec = writer.vectorType(15, 0);
        writer.beginScope("dut");
        const auto cnt = writer.addSignal("cnt", vec);
        writer.endScope();
        for (int64_t t = 0; t < 4096; ++t)
            writer.appendNumber(cnt, t, static_cast<uint64_t>(t));
        writer.appendNumber(cnt, 5000, 7);
        writer.appendNumber(cnt, 5000, 4095);
        writer.appendNumber(cnt, 6000, 1);
        writer.finish();
        StaticSimClient file(scratch("store_replace.wdb"));
        const std::vector<int64_t> times = timesOf(*file.getReader(), "/dut/cnt", 7000);
        ASSERT_EQ(times.size(), 4097u);
        EXPECT_EQ(times[4095], 4095);
        EXPECT_EQ(times[4096], 6000);
    }
}

// Many streams fill blocks at once, so that sealed blocks queue up: every
// transition is read back in order and in its own stream from the file, and a
// second store of the same appends writes the same bytes.
TEST(WdbStoreTest, BlocksSealedOnOtherThreadsKeepTheirOrder) {
    auto write = [](const std::string& path) {
        WdbWriter writer(path);
        writer.setPrecision(0);
        const auto vec = writer.vectorType(63, 0);
        writer.beginScope("dut");
        std::vector<WdbWriter::SignalId> signals;
        for (int i = 0; i < 16; ++i)
            signals.push_back(writer.addSignal("s" + std::to_string(i), vec));
        writer.endScope();
        WdbWriter::Batch batch(writer);
        for (int64_t t = 0; t < 20000; ++t)
            for (int i = 0; i < 16; ++i)
                writer.appendNumber(signals[static_cast<size_t>(i)], t * 16 + i,
                                    static_cast<uint64_t>(t * 2654435761u + i));
        writer.finish();
    };
    write(scratch("store_seal_a.wdb"));
    write(scratch("store_seal_b.wdb"));
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(bytes(scratch("store_seal_a.wdb")) == bytes(scratch("store_seal_b.wdb")));
    StaticSimClient file(scratch("store_seal_a.wdb"));
    for (int i : {0, 15}) {
        const std::vector<int64_t> times =
            timesOf(*file.getReader(), "/dut/s" + std::to_string(i), 400000);
        ASSERT_EQ(times.size(), 20000u);
        for (size_t k = 0; k < times.size(); ++k)
            ASSERT_EQ(times[k], static_cast<int64_t>(k) * 16 + i);
    }
}
