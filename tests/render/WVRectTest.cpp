/*
 * Tests the rectangle type: construction and setters that always store left <= right and top <=
 * bottom, plus corners, size and centre. It also covers edge-inclusive containment and
 * intersection, and the startMerge, merge, endMerge sequence that grows a box. Table rows are read
 * back through fetchCoords, so each edge is compared separately and SCOPED_TRACE names the way of
 * building that failed.
 */
#include <Osk_Model/WVRect.h>

#include "GeometryPrinters.h"

#include <gtest/gtest.h>

#include <climits>

using Osk_Model::WVPoint;
using Osk_Model::WVRect;

namespace {

// One row: a rect built one way, and the four stored edges expected after normalizing.
struct Built {
    const char* how;
    WVRect rect;
    int left, top, right, bottom;
};

TEST(WVRectTest, EveryConstructorAndSetterNormalizes) {
    // A negative size extends back from the point: width -4 from x 10 gives 6 to 10. The around
    // form puts the first count before the centre and the second after it, so (-3, (10,10), -5)
    // gives 13 and 5 on each axis, stored as 5..13.
    const Built kBuilt[] = {
        {"default", WVRect(), 0, 0, 0, 0},
        {"coords", WVRect(5, 5, 1, 1), 1, 1, 5, 5},
        {"coords mixed", WVRect(1, 9, 5, 2), 1, 2, 5, 9},
        {"points", WVRect(WVPoint(4, 1), WVPoint(2, 3)), 2, 1, 4, 3},
        {"size", WVRect(WVPoint(10, 10), -4, 3), 6, 10, 10, 13},
        {"square", WVRect(WVPoint(10, 10), -4), 6, 6, 10, 10},
        {"around", WVRect(2, WVPoint(10, 10), 3), 8, 8, 13, 13},
        {"around inverted", WVRect(-3, WVPoint(10, 10), -5), 5, 5, 13, 13},
        {"setCoords", WVRect().setCoords(9, 8, 7, 6), 7, 6, 9, 8},
        {"setCoords around", WVRect().setCoords(1, WVPoint(0, 0), 1), -1, -1, 1, 1},
        {"setPoints", WVRect().setPoints(WVPoint(3, 3), WVPoint(0, 0)), 0, 0, 3, 3},
        {"MakeSquare", WVRect().MakeSquare(WVPoint(1, 2), 3), 1, 2, 4, 5},
        {"setWidth", WVRect(10, 0, 20, 5).setWidth(-4), 6, 0, 10, 5},
        {"setHeight", WVRect(0, 10, 5, 20).setHeight(3), 0, 10, 5, 13},
        {"expand", WVRect(0, 0, 10, 10).expand(2, -1), -2, 1, 12, 9},
        {"expand inverted", WVRect(0, 0, 10, 10).expand(-8, 0), 2, 0, 8, 10},
    };
    for (const Built& c : kBuilt) {
        SCOPED_TRACE(c.how);
        int l = 0, t = 0, r = 0, b = 0;
        // expand(-8, 0) pushes the edges past each other to 8 and 2, and the stored rect is again
        // normalized to 2..8.
        c.rect.fetchCoords(l, t, r, b);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(t, c.top);
        EXPECT_EQ(r, c.right);
        EXPECT_EQ(b, c.bottom);
    }
}

TEST(WVRectTest, CornersSizeAndCentre) {
    const WVRect r(1, 2, 8, 12);
    // Width and height are plain differences, right minus left and bottom minus top: 8 - 1 = 7.
    EXPECT_EQ(r.getWidth(), 7);
    EXPECT_EQ(r.getHeight(), 10);
    EXPECT_EQ(r.getLeftTop(), WVPoint(1, 2));
    EXPECT_EQ(r.getRightTop(), WVPoint(8, 2));
    EXPECT_EQ(r.getLeftBottom(), WVPoint(1, 12));
    EXPECT_EQ(r.getRightBottom(), WVPoint(8, 12));
    // The centre is left-top plus half the size: 1 + 7/2 = 4 and 2 + 10/2 = 7. For -9..-2 this
    // gives -9 + 3 = -6.
    EXPECT_EQ(r.getCenter(), WVPoint(4, 7));
    EXPECT_EQ(WVRect(-9, -9, -2, -2).getCenter(), WVPoint(-6, -6));  // halves toward zero
    WVPoint a, b;
    r.fetchPoints(a, b);
    EXPECT_EQ(a, WVPoint(1, 2));
    EXPECT_EQ(b, WVPoint(8, 12));
    // Square means width equals height: 3 by 3 passes, while 7 by 10 does not.
    EXPECT_TRUE(WVRect(0, 0, 3, 3).IsSquare());
    EXPECT_FALSE(r.IsSquare());

    WVRect moved = r;
    moved += WVPoint(1, -2);
    EXPECT_EQ(moved, WVRect(2, 0, 9, 10));
    moved -= WVPoint(1, -2);
    EXPECT_EQ(moved, r);
}

TEST(WVRectTest, ContainmentAndIntersectionIncludeEdges) {
    const WVRect r(0, 0, 10, 10);
    // Edges count as inside: (0,10) lies on the bottom edge.
    EXPECT_TRUE(r.contains(WVPoint(0, 10)));
    EXPECT_TRUE(r.contains(WVPoint(5, 5)));
    EXPECT_FALSE(r.contains(WVPoint(11, 5)));
    EXPECT_FALSE(r.contains(WVPoint(5, -1)));
    EXPECT_TRUE(r.contains(WVRect(0, 0, 10, 10)));
    // (5,5,11,6) sticks out one past the right edge, so it is not contained.
    EXPECT_FALSE(r.contains(WVRect(5, 5, 11, 6)));

    struct Pair {
        WVRect other;
        bool intersects;
    };
    const Pair kPairs[] = {
        {WVRect(10, 10, 20, 20), true},  // touching corner
        {WVRect(-5, 3, 0, 4), true},     // touching edge
        {WVRect(2, 2, 3, 3), true},      // inside
        {WVRect(-5, -5, 20, 20), true},  // around
        {WVRect(11, 0, 20, 10), false}, {WVRect(0, -5, 10, -1), false},
    };
    for (const Pair& c : kPairs) {
        SCOPED_TRACE(testing::PrintToString(c.other));
        EXPECT_EQ(r.intersects(c.other), c.intersects);
        // Each pair is checked both ways round, so intersection must be symmetric.
        EXPECT_EQ(c.other.intersects(r), c.intersects);
    }
}

TEST(WVRectTest, MergeGrowsToHoldEverythingMerged) {
    WVRect r;
    // startMerge leaves the rect inverted, with left at INT_MAX and bottom at INT_MIN, so the
    // first merged value sets those edges.
    r.startMerge();
    EXPECT_EQ(r.getLeft(), INT_MAX);
    EXPECT_EQ(r.getBottom(), INT_MIN);
    r.merge(WVPoint(5, -3));
    r.merge(WVRect(-1, 2, 3, 4));
    r.merge(WVPoint(4, 0));
    r.endMerge();
    // The result spans x from -1 (from the rect) to 5 (from a point), and y from -3 (from a point)
    // to 4 (from the rect).
    EXPECT_EQ(r, WVRect(-1, -3, 5, 4));

    WVRect nothing(1, 2, 3, 4);
    nothing.startMerge();
    // With nothing merged between the calls, endMerge is expected to leave an empty rect rather
    // than the inverted extremes.
    nothing.endMerge();
    EXPECT_TRUE(nothing.isEmpty());

    WVRect cleared(1, 2, 3, 4);
    EXPECT_FALSE(cleared.isEmpty());
    cleared.empty();
    // empty() brings the rect back to the default, and a rect that differs in one edge compares
    // unequal.
    EXPECT_EQ(cleared, WVRect());
    EXPECT_NE(cleared, WVRect(0, 0, 0, 1));
}

}  // namespace
