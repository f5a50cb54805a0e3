#include <Osk_Model/WVArc.h>

#include "GeometryPrinters.h"

#include <gtest/gtest.h>

using Osk_Model::WVArc;
using Osk_Model::WVPoint;
using Osk_Model::WVRect;

namespace {

const WVRect kCircle(0, 0, 20, 20);  // centre (10, 10)

TEST(WVArcTest, HoldsItsRectangleAndEnds) {
    const WVArc a(20, 20, 0, 0, 20, 10, 10, 0);
    EXPECT_EQ(a.getRect(), kCircle);
    EXPECT_EQ(a.getStart(), WVPoint(20, 10));
    EXPECT_EQ(a.getEnd(), WVPoint(10, 0));
    EXPECT_EQ(a, WVArc(kCircle, WVPoint(20, 10), WVPoint(10, 0)));
    EXPECT_NE(a, WVArc(kCircle, WVPoint(20, 10), WVPoint(10, 1)));

    WVArc moved = a;
    moved += WVPoint(1, 2);
    EXPECT_EQ(moved, WVArc(1, 2, 21, 22, 21, 12, 11, 2));
    moved -= WVPoint(1, 2);
    EXPECT_EQ(moved, a);

    WVArc onlyEnds(WVRect(), WVPoint(3, 4), WVPoint(5, 6));
    EXPECT_TRUE(onlyEnds.isEmpty());  // the ends are not looked at
    onlyEnds.setRect(kCircle);
    EXPECT_FALSE(onlyEnds.isEmpty());
    onlyEnds.setStart(WVPoint(20, 10));
    onlyEnds.setEnd(WVPoint(10, 0));
    EXPECT_EQ(onlyEnds, a);
}

struct Arc {
    WVPoint start, end;
    int startAngle, length;  // sixteenths of a degree
    WVRect bounds;
};

// Angles run counter-clockwise on screen. The computations use PI = 3.1415926 against a
// full-precision arc tangent, so some angles land one sixteenth below the exact value.
const Arc kArcs[] = {
    {{20, 10}, {10, 0}, 0, 1440, WVRect(10, 0, 20, 10)},       // 0 to 90 degrees
    {{10, 0}, {0, 10}, 1440, 1440, WVRect(0, 0, 10, 10)},      // 90 to 180
    {{10, 0}, {20, 10}, 1440, 4320, kCircle},                  // 90 round to 0
    {{0, 10}, {20, 10}, 2880, 2880, WVRect(0, 10, 20, 20)},    // lower half
    {{20, 10}, {0, 10}, 0, 2880, WVRect(0, 0, 20, 10)},        // upper half
    {{10, 20}, {20, 10}, 4319, 1440, WVRect(10, 10, 20, 20)},  // 270 to 360
    {{20, 0}, {0, 0}, 720, 1439, WVRect(0, 0, 20, 0)},         // across the top
    {{20, 10}, {20, 10}, 0, 0, kCircle},                       // coinciding ends
    {{18, 4}, {16, 2}, 589, 260, WVRect(16, 2, 18, 4)},        // within one quadrant
    {{16, 2}, {18, 4}, 850, 5499, kCircle},                    // all the way round
    {{4, 18}, {2, 16}, 3730, 5499, kCircle},                   // lower half, round
};

TEST(WVArcTest, AnglesAndBoundsFollowTheArcCounterClockwise) {
    for (const Arc& c : kArcs) {
        SCOPED_TRACE(testing::PrintToString(c.start) + " to " + testing::PrintToString(c.end));
        const WVArc arc(kCircle, c.start, c.end);
        int start = -1;
        int length = -1;
        arc.getAngleStartAndLength(start, length);
        EXPECT_EQ(start, c.startAngle);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(arc.getBounds(), c.bounds);
    }
}

}  // namespace
