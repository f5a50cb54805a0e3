// The writer's store: blocks sealed on other threads while appends go on, and
// the rules for values appended twice at one time across a block boundary.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/WdbWriter.h>

#include "wdb/Tolvan_WdbFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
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

// Declares `count` 64-bit signals "<prefix>0"... in a scope of their own.
std::vector<WdbWriter::SignalId> wideSignals(WdbWriter& writer, const std::string& scope,
                                             const std::string& prefix, int count) {
    writer.setPrecision(0);
    const auto vec = writer.vectorType(63, 0);
    writer.beginScope(scope);
    std::vector<WdbWriter::SignalId> signals;
    for (int i = 0; i < count; ++i)
        signals.push_back(writer.addSignal(prefix + std::to_string(i), vec));
    writer.endScope();
    return signals;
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
        const std::vector<WdbWriter::SignalId> signals = wideSignals(writer, "dut", "s", 16);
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

// Signals that carry the same data (a port and the net it connects) keep one
// copy of it: whole streams become one, and a block equal to one written
// before is not written again. Each still reads back its own transitions, in
// memory and spilled alike.
TEST(WdbStoreTest, SignalsWithTheSameDataShareIt) {
    for (bool spill : {true, false}) {
        SCOPED_TRACE(spill);
        const std::string path = scratch("store_shared.wdb");
        WdbWriter writer(path, spill);
        writer.setPrecision(0);
        const auto vec = writer.vectorType(15, 0);
        writer.beginScope("dut");
        const auto q = writer.addSignal("q", vec);
        const auto port = writer.addSignal("port", vec);  // q, always
        const auto late = writer.addSignal("late", vec);  // q until its second block
        const auto other = writer.addSignal("other", vec);
        writer.endScope();
        const int64_t n = 10000;
        for (int64_t t = 0; t < n; ++t) {
            const uint64_t v = static_cast<uint64_t>(t * 7919) & 0xFFFF;
            writer.appendNumber(q, t * 10, v);
            writer.appendNumber(port, t * 10, v);
            writer.appendNumber(late, t * 10, t < 5000 ? v : v ^ 1);
            writer.appendNumber(other, t * 10, v ^ 2);
        }
        writer.finish();

        StaticSimClient file(path);
        IReader& reader = *file.getReader();
        for (const char* name : {"/dut/q", "/dut/port", "/dut/late", "/dut/other"}) {
            SCOPED_TRACE(name);
            std::vector<Transition> out;
            reader.getTransitions(reader.findDataObject(name), 0, n * 10, 0,
                                  ValueFormat(RadixUnsignedDecimal, 0, false), out);
            ASSERT_EQ(out.size(), static_cast<size_t>(n));
            for (int64_t t : {int64_t(0), int64_t(4095), int64_t(4096), int64_t(6000), n - 1}) {
                const uint64_t v = static_cast<uint64_t>(t * 7919) & 0xFFFF;
                const uint64_t want = std::string(name) == "/dut/other"               ? v ^ 2
                                      : std::string(name) == "/dut/late" && t >= 5000 ? v ^ 1
                                                                                      : v;
                ASSERT_EQ(out[static_cast<size_t>(t)].time, t * 10);
                ASSERT_EQ(out[static_cast<size_t>(t)].value.getString(), std::to_string(want)) << t;
            }
        }
        auto source = Wdb::FileSource::open(path);
        const Wdb::Design& design = source->design();
        ASSERT_EQ(design.streams.size(), 3u);  // q and port are one
        uint32_t qs = 0, ports = 0, lates = 0;
        for (const Wdb::VarDesc& v : design.vars) {
            if (v.name == "q")
                qs = v.stream;
            if (v.name == "port")
                ports = v.stream;
            if (v.name == "late")
                lates = v.stream;
        }
        EXPECT_EQ(qs, ports);
        size_t qBlocks = 0, lateBlocks = 0;
        const Wdb::BlockInfo* qInfo = source->blocks(qs, qBlocks);
        const Wdb::BlockInfo* lateInfo = source->blocks(lates, lateBlocks);
        ASSERT_EQ(qBlocks, 3u);
        ASSERT_EQ(lateBlocks, 3u);
        EXPECT_EQ(lateInfo[0].offset, qInfo[0].offset);  // the first 4096 are shared
        EXPECT_NE(lateInfo[1].offset, qInfo[1].offset);
    }
}

// Thousands of streams each fill a block in memory: the blocks are cut shorter
// so that together they stay within a bound, at one length for every stream.
TEST(WdbStoreTest, ManyStreamsKeepTheirOpenBlocksBounded) {
    const std::string path = scratch("store_many.wdb");
    WdbWriter writer(path);
    const std::vector<WdbWriter::SignalId> cells = wideSignals(writer, "mesh", "c", 2000);
    size_t peak = 0;
    for (int64_t step = 0; step < 1000; step += 100) {
        {
            WdbWriter::Batch batch(writer);
            for (int64_t t = step; t < step + 100; ++t)
                for (size_t i = 0; i < cells.size(); ++i)
                    writer.appendNumber(cells[i], t, static_cast<uint64_t>(t * 2654435761u + i));
        }
        peak = std::max(peak, writer.memoryBytes());
    }
    // Whole blocks of 1000 values of 40 bytes (time and value) would take 80
    // MB; the bound is 32 MiB of blocks being filled and 8 being sealed.
    EXPECT_LT(peak, size_t(56) << 20);
    writer.finish();
    auto source = Wdb::FileSource::open(path);
    size_t first = 0, last = 0;
    const Wdb::BlockInfo* a = source->blocks(0, first);
    const Wdb::BlockInfo* b = source->blocks(1999, last);
    ASSERT_EQ(first, last);
    EXPECT_GT(first, 1u);
    for (size_t k = 0; k < first; ++k)
        EXPECT_EQ(a[k].count, b[k].count);
    StaticSimClient file(path);
    EXPECT_EQ(timesOf(*file.getReader(), "/mesh/c1999", 1000).size(), 1000u);
}

// Signals of one type share it (a dump declares thousands of vectors of a few
// widths); types that differ in anything stay apart.
TEST(WdbStoreTest, EqualTypesAreOne) {
    WdbWriter writer(scratch("store_types.wdb"));
    EXPECT_EQ(writer.vectorType(7, 0), writer.vectorType(7, 0));
    EXPECT_NE(writer.vectorType(7, 0), writer.vectorType(0, 7));
    EXPECT_NE(writer.vectorType(7, 0), writer.vectorType(7, 0, "logic_vector", true));
    EXPECT_NE(writer.vectorType(7, 0), writer.vectorType(7, 0, "bit_vector"));
    EXPECT_EQ(writer.enumType("state", {"idle", "busy"}),
              writer.enumType("state", {"idle", "busy"}));
    EXPECT_NE(writer.enumType("state", {"idle", "busy"}),
              writer.enumType("state", {"idle", "bus"}));
    EXPECT_NE(writer.integerType(32), writer.integerType(64));
    EXPECT_NE(writer.physicalType("time", "fs"), writer.physicalType("time", "ps"));
    const auto bit = writer.logicType();
    EXPECT_NE(writer.arrayType(bit, 0, 3), writer.arrayType(writer.integerType(32), 0, 3));
    EXPECT_NE(writer.recordType("r", {"a", "b"}, {bit, bit}),
              writer.recordType("r", {"a", "b"}, {bit, writer.realType()}));
}

// Runs of values give the file that appending the same values one by one, in
// the same order, gives: repeats dropped (kept for events), a second value at
// one time replacing the first, blocks cut at the same transitions.
TEST(WdbStoreTest, RunsAppendAsValuesOneByOne) {
    struct Signal {
        WdbWriter::SignalId id;
        size_t size;  // bytes of a value
        bool real;
    };
    auto declare = [](WdbWriter& w) {
        w.setPrecision(0);
        w.beginScope("top");
        std::vector<Signal> s;
        s.push_back({w.addSignal("bit", w.logicType()), 1, false});
        s.push_back({w.addSignal("nibble", w.vectorType(3, 0)), 2, false});
        s.push_back({w.addSignal("word", w.vectorType(63, 0)), 32, false});
        s.push_back({w.addSignal("odd", w.vectorType(8, 0)), 5, false});
        s.push_back({w.addSignal("r", w.realType()), 8, true});
        s.push_back({w.addSignal("ev", w.logicType("event")), 1, false});
        w.endScope();
        w.keepRepeats(s.back().id);
        return s;
    };
    // Runs of random length for every signal in turn: times step by 0 to 2
    // (a second value at one time), values from a few (repeats).
    std::mt19937 random(7);
    struct Run {
        size_t signal;
        std::vector<int64_t> times;
        std::vector<uint8_t> values;
    };
    std::vector<Run> runs;
    {
        WdbWriter shape(scratch("store_runs_shape.wdb"));
        const std::vector<Signal> signals = declare(shape);
        std::vector<int64_t> now(signals.size(), 0);
        for (int round = 0; round < 60; ++round)
            for (size_t k = 0; k < signals.size(); ++k) {
                Run r{k, {}, {}};
                const size_t n = 1 + random() % 400;
                for (size_t i = 0; i < n; ++i) {
                    now[k] += random() % 3;
                    r.times.push_back(now[k]);
                    const uint8_t pick = static_cast<uint8_t>(random() % 3);
                    for (size_t b = 0; b < signals[k].size; ++b)
                        r.values.push_back(signals[k].real ? static_cast<uint8_t>(pick * 17)
                                                           : static_cast<uint8_t>(0x32 + pick));
                }
                runs.push_back(std::move(r));
            }
    }
    auto write = [&](const std::string& path, int how) {
        WdbWriter w(path);
        const std::vector<Signal> signals = declare(w);
        std::vector<WdbWriter::Run> batch;
        for (const Run& r : runs) {
            const Signal& s = signals[r.signal];
            if (how == 0) {
                for (size_t i = 0; i < r.times.size(); ++i) {
                    const uint8_t* v = r.values.data() + i * s.size;
                    if (s.real) {
                        double d;
                        uint64_t bits = 0;
                        for (int b = 7; b >= 0; --b)
                            bits = bits << 8 | v[b];
                        std::memcpy(&d, &bits, 8);
                        w.appendReal(s.id, r.times[i], d);
                    } else {
                        w.appendPackedLogic(s.id, r.times[i], v);
                    }
                }
            } else if (how == 1) {
                w.appendRun(s.id, r.times.data(), r.values.data(), r.times.size());
            } else {
                batch.push_back(
                    {s.id, static_cast<uint32_t>(r.times.size()), r.times.data(), r.values.data()});
                if (batch.size() == 5) {
                    w.appendRuns(batch);
                    batch.clear();
                }
            }
        }
        w.appendRuns(batch);
        w.finish();
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string single = write(scratch("store_runs_0.wdb"), 0);
    EXPECT_EQ(write(scratch("store_runs_1.wdb"), 1), single);
    EXPECT_EQ(write(scratch("store_runs_2.wdb"), 2), single);
    StaticSimClient file(scratch("store_runs_1.wdb"));
    EXPECT_GT(timesOf(*file.getReader(), "/top/word", INT64_MAX).size(), 4096u);

    // Times that go back and values of no fixed size are refused.
    WdbWriter w(scratch("store_runs_bad.wdb"));
    w.setPrecision(0);
    w.beginScope("top");
    const auto bit = w.addSignal("bit", w.logicType());
    const auto text = w.addSignal("text", w.stringType());
    w.endScope();
    const int64_t times[] = {5, 4};
    const uint8_t values[] = {2, 3};
    EXPECT_THROW(w.appendRun(bit, times, values, 2), std::invalid_argument);
    EXPECT_THROW(w.appendRun(text, times, values, 1), std::invalid_argument);
}

// Of the objects kept, every value; of the rest, none: a record's fields
// through the record, a vector through one of its bits. Objects of another
// writer leave out nothing.
TEST(WdbStoreTest, KeepsTheValuesOfTheObjectsKeptOnly) {
    for (bool ours : {true, false}) {
        SCOPED_TRACE(ours);
        const std::string path = scratch("store_kept.wdb");
        WdbWriter writer(path);
        WdbWriter other(std::string(), false);
        for (WdbWriter* w : {&writer, &other}) {
            w->setPrecision(0);
            const auto bit = w->logicType();
            const auto nibble = w->vectorType(3, 0);
            const auto cfg = w->recordType("cfg_t", {"mode", "on"}, {nibble, bit});
            w->beginScope("dut");
            w->addSignal("clk", bit);
            w->addSignal("bus", w->vectorType(7, 0));
            w->addSignal("cfg", cfg);
            w->endScope();
        }
        const IReader& reader = *(ours ? writer : other).getReader();
        const auto* bus = dynamic_cast<const ICompoundDataObj*>(reader.findDataObject("/dut/bus"));
        ASSERT_NE(bus, nullptr);
        writer.keepValuesOf({bus->getChild(3), reader.findDataObject("/dut/cfg")});
        // clk, bus, cfg.mode and cfg.on: the first leaf of each, then the record's second.
        const WdbWriter::SignalId clk = 0, busId = 1, mode = 2, on = 3;
        for (int64_t t = 0; t < 100; ++t) {
            writer.appendLogic(clk, t * 10, t % 2 ? "1" : "0");
            writer.appendNumber(busId, t * 10, static_cast<uint64_t>(t));
            writer.appendNumber(mode, t * 10, static_cast<uint64_t>(t % 16));
            writer.appendLogic(on, t * 10, t % 3 ? "1" : "0");
        }
        writer.setLatestTime(1000);
        writer.finish();

        StaticSimClient file(path);
        IReader& result = *file.getReader();
        EXPECT_EQ(timesOf(result, "/dut/clk", 2000).size(), ours ? 0u : 100u);
        EXPECT_EQ(timesOf(result, "/dut/bus", 2000).size(), 100u);
        EXPECT_EQ(timesOf(result, "/dut/cfg.mode", 2000).size(), 100u);
        EXPECT_EQ(timesOf(result, "/dut/cfg.on", 2000).size(), 67u);  // 0, then 1 1 0 ...
        EXPECT_EQ(result.getLatestTime(), 1000);
    }
}
