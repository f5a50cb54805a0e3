#include <Tolvan/WdbWriter.h>

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/Value.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tolvan;

namespace {

constexpr int64_t kNs = 1000000;  // femtoseconds

struct Box {
    int64_t time;
    int summary;
};

std::vector<Box> boxes(const std::vector<Transition>& out) {
    std::vector<Box> found;
    for (const Transition& t : out) {
        if (t.value.getKind() == Value::Box)
            found.push_back({t.time, t.value.getSummaryState()});
    }
    return found;
}

}  // namespace

// Zoomed out, a box shows the states of its own stretch of the window: the X
// of the first nanoseconds does not colour the whole row.
TEST(WdbZoomTest, BoxesKeepTheStatesOfTheirOwnStretch) {
    WdbWriter writer(std::string(), false);
    writer.setPrecision(0);
    writer.beginScope("top");
    const auto count = writer.addSignal("count", writer.vectorType(7, 0));
    const auto mixed = writer.addSignal("mixed", writer.vectorType(3, 0));
    writer.endScope();
    writer.appendLogic(count, 0, "XXXXXXXX");
    writer.appendLogic(count, 1 * kNs, "XXXX0000");
    for (int i = 0; i < 100000; ++i)
        writer.appendNumber(count, (3 + i) * kNs, static_cast<uint64_t>(i));
    // Known and high-impedance values taking turns faster than any pixel.
    for (int i = 0; i < 100000; ++i)
        writer.appendLogic(mixed, i * kNs, i % 2 ? "ZZZZ" : "0101");
    writer.setLatestTime(100003 * kNs);
    IReader* reader = writer.getReader();

    const int64_t end = 100003 * kNs;
    const int64_t r = end / 1000;  // about two pixels of a 2000-pixel row
    std::vector<Transition> out;
    reader->getTransitions(reader->findDataObject("/top/count"), 0, end, r, ValueFormat(), out);
    const std::vector<Box> found = boxes(out);
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found.front().time, 0);
    EXPECT_EQ(found.front().summary, SummaryUnknown);  // the power-up X, in the first stretch only
    EXPECT_EQ(found.back().summary, SummaryKnown);     // the rest is known
    EXPECT_LT(found[1].time, 2 * r);
    EXPECT_LE(out.size(), 8u);  // one state after the first stretch: one long box

    // States mixed in every stretch: cut at most once per stretch.
    reader->getTransitions(reader->findDataObject("/top/mixed"), 0, end, r, ValueFormat(), out);
    EXPECT_LE(out.size(), static_cast<std::size_t>(2 * (end / r) + 4));
    for (const Box& b : boxes(out))
        EXPECT_EQ(b.summary, SummaryHighImpedance);
}
