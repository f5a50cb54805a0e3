#include <Osk_Model/Ruler.h>

#include <Osk_Model/IRulerFeaturePainter.h>
#include <Osk_Model/ZoomLevel.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using Osk_Model::IRulerFeaturePainter;
using Osk_Model::Ruler;
using Osk_Model::ZoomLevel;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

struct Tick {
    int x;
    int kind;
    bool operator==(const Tick& o) const { return x == o.x && kind == o.kind; }
};

struct Label {
    int x;
    int64_t time;
    bool operator==(const Label& o) const { return x == o.x && time == o.time; }
};

void PrintTo(const Tick& t, std::ostream* os) {
    *os << "tick(" << t.x << ", " << t.kind << ")";
}
void PrintTo(const Label& l, std::ostream* os) {
    *os << "label(" << l.x << ", " << l.time << ")";
}

// The viewer's side: answers with a fixed label width and records every call.
class RecordingPainter : public IRulerFeaturePainter {
public:
    explicit RecordingPainter(int labelWidth)
        : m_labelWidth(labelWidth) {}

    int getLabelWidth(int64_t time) const override {
        widthAsked.push_back(time);
        return m_labelWidth;
    }
    void drawTick(int x, int kind) const override {
        (kind == kLabelTick ? labelTicks : ticks).push_back({x, kind});
    }
    void drawLabel(int x, int64_t time, int a, int b) const override {
        labels.push_back({x, time});
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        // Each label is followed by its label tick at the same column.
        EXPECT_EQ(labelTicks.size() + 1, labels.size());
    }

    mutable std::vector<int64_t> widthAsked;
    mutable std::vector<Tick> ticks;
    mutable std::vector<Tick> labelTicks;
    mutable std::vector<Label> labels;

private:
    int m_labelWidth;
};

// Labels every `stepColumns` columns from `first`, time `unitPerColumn` per column.
std::vector<Label> labelsEvery(int first, int stepColumns, int last, int64_t timePerColumn,
                               int64_t start) {
    std::vector<Label> out;
    for (int x = first; x <= last; x += stepColumns)
        out.push_back({x, start + x * timePerColumn});
    return out;
}

TEST(RulerTest, TicksAtTenthsWithHalfAndWholeUnitsMarked) {
    const ZoomLevel zoom(1, 6, 100);  // unit 1000000 fs, 10000 fs per pixel
    const RecordingPainter painter(60);
    Ruler(10).paint(painter, zoom, 800, 0);

    std::vector<Tick> expected;
    for (int x = 0; x <= 800; x += 10)
        expected.push_back({x, x % 100 == 0 ? 2 : (x % 50 == 0 ? 1 : 0)});
    ASSERT_EQ(painter.ticks.size(), 81u);
    EXPECT_THAT(painter.ticks, ElementsAreArray(expected));
    EXPECT_THAT(painter.widthAsked, ElementsAre(8000000));  // the label of the end time
}

TEST(RulerTest, LabelsAtTheFinestSpacingTheirWidthAllows) {
    struct Case {
        int labelWidth;
        int gap;
        int stepColumns;
    };
    const Case kCases[] = {
        {60, 10, 100},    // minimum span 690001 fs: every unit
        {150, 10, 200},   // minimum span 1590001 fs: rung 2e6
        {0, 1, 100},      // no width at all: every unit
        {89, 11, 100},    // 99 pixels: one unit is enough
        {90, 11, 200},    // 100 pixels need 1000001 fs: one more than a unit
        {350, 10, 500},   // rung 5e6
        {550, 10, 1000},  // rung 1e7: only the label at 0 fits
    };
    const ZoomLevel zoom(1, 6, 100);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.labelWidth << " + " << c.gap);
        const RecordingPainter painter(c.labelWidth);
        Ruler(c.gap).paint(painter, zoom, 800, 0);
        EXPECT_THAT(painter.labels, ElementsAreArray(labelsEvery(0, c.stepColumns, 800, 10000, 0)));
        std::vector<Tick> labelTicks;
        for (const Label& l : painter.labels)
            labelTicks.push_back({l.x, 3});
        EXPECT_THAT(painter.labelTicks, ElementsAreArray(labelTicks));
    }
}

TEST(RulerTest, StartsAtTheFirstMultipleAtOrAboveTheStart) {
    const ZoomLevel zoom(1, 6, 100);

    // A start between ticks: the first tick is the next multiple of the minor step.
    const RecordingPainter late(150);
    Ruler(10).paint(late, zoom, 800, 1050000);
    EXPECT_EQ(late.ticks.front().x, 5);   // at 1100000
    EXPECT_EQ(late.ticks.back().x, 795);  // at 9000000; the end is 9050000
    EXPECT_THAT(late.labels, ElementsAreArray(labelsEvery(95, 200, 800, 10000, 1050000)));

    // A negative start: ticks at the multiples of minor from the first at or above it.
    const RecordingPainter negative(60);
    Ruler(10).paint(negative, zoom, 100, -250000);
    EXPECT_THAT(negative.ticks,
                ElementsAre(Tick{5, 0}, Tick{15, 0}, Tick{25, 2}, Tick{35, 0}, Tick{45, 0},
                            Tick{55, 0}, Tick{65, 0}, Tick{75, 1}, Tick{85, 0}, Tick{95, 0}));
    EXPECT_THAT(negative.labels, ElementsAre(Label{25, 0}));

    // A start on a unit and on a label step: unit tick and label at column 0.
    const RecordingPainter onUnit(60);
    Ruler(10).paint(onUnit, zoom, 150, 3000000);
    EXPECT_EQ(onUnit.ticks.front(), (Tick{0, 2}));
    EXPECT_THAT(onUnit.labels, ElementsAre(Label{0, 3000000}, Label{100, 4000000}));
}

TEST(RulerTest, LevelFiveHasFiveDivisionsAndPowerZeroOneFemtosecond) {
    // Level 5: minor steps of a fifth, so no tick falls on half a unit.
    const RecordingPainter five(10);
    Ruler(10).paint(five, ZoomLevel(5, 6, 100), 200, 0);  // unit 5e6, 50000 fs per pixel
    std::vector<Tick> expected;
    for (int x = 0; x <= 200; x += 20)
        expected.push_back({x, x % 100 == 0 ? 2 : 0});
    EXPECT_THAT(five.ticks, ElementsAreArray(expected));
    EXPECT_THAT(five.labels, ElementsAre(Label{0, 0}, Label{100, 5000000}, Label{200, 10000000}));

    // Power 0: one tick per femtosecond; with 2 fs units the odd ones are half units.
    const RecordingPainter zero(10);
    Ruler(10).paint(zero, ZoomLevel(2, 0, 100), 200, 1);  // unit 2 fs, 0.02 fs per pixel
    EXPECT_THAT(zero.ticks,
                ElementsAre(Tick{0, 1}, Tick{50, 2}, Tick{100, 1}, Tick{150, 2}, Tick{200, 1}));
}

TEST(RulerTest, DegenerateZoomLevelsAndTheEndsOfTimeStayBounded) {
    // Below one femtosecond per unit every femtosecond is a unit.
    const RecordingPainter fraction(10);
    Ruler(10).paint(fraction, ZoomLevel(1, -1, 100), 3000, 0);  // 0.001 fs per pixel
    EXPECT_THAT(fraction.ticks,
                ElementsAre(Tick{0, 2}, Tick{1000, 2}, Tick{2000, 2}, Tick{3000, 2}));
    EXPECT_EQ(fraction.labels.size(), 4u);

    // No pixels per unit: no time maps to a column, nothing is drawn.
    const RecordingPainter flat(10);
    Ruler(10).paint(flat, ZoomLevel(1, 6, 0), 800, 0);
    EXPECT_THAT(flat.ticks, IsEmpty());
    EXPECT_THAT(flat.labels, IsEmpty());

    // The end of the 64-bit range: the ruler stops at the last tick instead of wrapping.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const RecordingPainter atEnd(10);
    Ruler(10).paint(atEnd, ZoomLevel(1, 6, 100), 800, kMax - 1500000);
    EXPECT_EQ(atEnd.ticks.size(), 15u);
    EXPECT_EQ(atEnd.labels.size(), 1u);

    // Labels wider than any rung span that fits in 64 bits: ticks but no labels.
    const RecordingPainter wide(std::numeric_limits<int>::max());
    Ruler(10).paint(wide, ZoomLevel(5, 17, 100), 800, 0);
    EXPECT_EQ(wide.ticks.size(), 41u);
    EXPECT_THAT(wide.labels, IsEmpty());
}

TEST(RulerTest, AssignmentCopiesTheLabelGap) {
    Ruler ruler(1);
    ruler = Ruler(11);
    const RecordingPainter painter(91);
    ruler.paint(painter, ZoomLevel(1, 6, 100), 800, 0);
    EXPECT_EQ(painter.labels.size(), 5u);  // every second unit
}

}  // namespace
