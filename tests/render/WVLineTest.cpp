/*
 * Tests the two-point line type: index access to its ends, moving and emptying it, equality that
 * ignores direction, ordering of ends, direction predicates and the straight-continuation check.
 * Table tests run every row under SCOPED_TRACE, with the line printed by the shared PrintTo.
 */
#include <Osk_Model/WVLine.h>

#include "GeometryPrinters.h"

#include <gtest/gtest.h>

using Osk_Model::WVLine;
using Osk_Model::WVPoint;
using Osk_Model::WVRect;

namespace {

TEST(WVLineTest, PointsAreAccessedByIndexAndKeepTheirOrder) {
    // This constructor takes a start point and a direction: (1,2) plus (3,-4) gives the second end
    // (4,-2).
    WVLine l(WVPoint(1, 2), 3, -4);
    EXPECT_EQ(l[0], WVPoint(1, 2));
    EXPECT_EQ(l.getPoint(1), WVPoint(4, -2));
    EXPECT_EQ(l.getPoint(5), WVPoint(4, -2));  // any index other than 0 is the second
    // operator[] gives a writable point, so assigning x changes the line in place.
    l[0].x = 7;
    // setCoord takes the point index first, then the coordinate index. Point 1's y becomes 9, and
    // point 0's x becomes 8, overwriting the 7.
    l.setCoord(1, 1, 9);
    l.setCoord(0, 0, 8);
    EXPECT_EQ(l, WVLine(8, 2, 4, 9));
    l.setPoint(0, WVPoint(0, 0));
    WVPoint a, b;
    l.fetchPoints(a, b);
    EXPECT_EQ(a, WVPoint(0, 0));
    EXPECT_EQ(b, WVPoint(4, 9));
    EXPECT_EQ(l.getOtherEnd(WVPoint(0, 0)), WVPoint(4, 9));
    EXPECT_EQ(l.getOtherEnd(WVPoint(4, 9)), WVPoint(0, 0));
    // A point that is neither end yields the first end.
    EXPECT_EQ(l.getOtherEnd(WVPoint(5, 5)), WVPoint(0, 0));
    // Bounds take the min and max of each coordinate whichever end holds them, as the (5,1,2,8)
    // case shows.
    EXPECT_EQ(l.getBounds(), WVRect(0, 0, 4, 9));
    EXPECT_EQ(WVLine(5, 1, 2, 8).getBounds(), WVRect(2, 1, 5, 8));

    l += WVPoint(1, 1);
    EXPECT_EQ(l, WVLine(1, 1, 5, 10));
    l -= WVPoint(1, 1);
    l.setPoints(WVPoint(3, 3), WVPoint(3, 3));
    // A zero-length line with non-zero ends is not empty. Only empty() brings it back to the
    // default line.
    EXPECT_FALSE(l.isEmpty());
    l.empty();
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(l, WVLine());
}

TEST(WVLineTest, EqualityIgnoresDirectionAndOrderPointsSortsThem) {
    EXPECT_EQ(WVLine(1, 1, 5, 5), WVLine(5, 5, 1, 1));
    // Swapping only one coordinate pair makes a different line.
    EXPECT_NE(WVLine(1, 1, 5, 5), WVLine(1, 5, 5, 1));

    struct Ordered {
        WVLine line;
        WVLine ordered;
    };
    // The smaller x comes first, and for equal x the smaller y. (1,5,3,0) is already in order even
    // though y falls.
    const Ordered kOrdered[] = {
        {WVLine(5, 0, 1, 0), WVLine(1, 0, 5, 0)},
        {WVLine(3, 9, 3, 1), WVLine(3, 1, 3, 9)},
        {WVLine(1, 5, 3, 0), WVLine(1, 5, 3, 0)},
        {WVLine(3, 1, 3, 9), WVLine(3, 1, 3, 9)},
    };
    for (const Ordered& c : kOrdered) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        WVLine l = c.line;
        l.orderPoints();
        EXPECT_EQ(l[0], c.ordered[0]);
        EXPECT_EQ(l[1], c.ordered[1]);
    }
}

TEST(WVLineTest, DirectionTests) {
    struct Direction {
        WVLine line;
        bool horizontal, vertical, diagonal;
    };
    // A zero-length line counts as horizontal, vertical and 45-degree at once. Slopes of +1 and -1
    // both count as 45-degree.
    const Direction kDirections[] = {
        {WVLine(0, 4, 9, 4), true, false, false},  {WVLine(2, 0, 2, -9), false, true, false},
        {WVLine(0, 0, 3, -3), false, false, true}, {WVLine(5, 5, 2, 8), false, false, true},
        {WVLine(0, 0, 2, 3), false, false, false}, {WVLine(1, 1, 1, 1), true, true, true},
    };
    for (const Direction& c : kDirections) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(c.line.isHorizontal(), c.horizontal);
        EXPECT_EQ(c.line.isVertical(), c.vertical);
        EXPECT_EQ(c.line.isMultipleOf45(), c.diagonal);
    }
}

TEST(WVLineTest, JoinsAt180DegreesWhenContinuingFromASharedEnd) {
    struct Join {
        WVLine a, b;
        bool joins;
    };
    // Lines join when they share an end and go on in the same direction through it. The order of
    // ends within each line does not matter, and a zero-length line never joins.
    const Join kJoins[] = {
        {WVLine(0, 0, 5, 0), WVLine(5, 0, 9, 0), true},
        {WVLine(0, 0, 0, 5), WVLine(0, 9, 0, 5), true},
        {WVLine(0, 0, 5, 5), WVLine(5, 5, 9, 9), true},
        {WVLine(5, 5, 0, 0), WVLine(9, 9, 5, 5), true},
        {WVLine(0, 0, 2, 4), WVLine(2, 4, 3, 6), true},
        {WVLine(0, 0, 5, 5), WVLine(5, 5, 9, 10), false},
        {WVLine(0, 0, 5, 0), WVLine(6, 0, 9, 0), false},  // no shared end
        {WVLine(0, 0, 5, 0), WVLine(5, 0, 5, 5), false},  // a right angle
        {WVLine(0, 0, 0, 5), WVLine(0, 5, 3, 8), false},  // vertical against sloped
        {WVLine(2, 4, 2, 4), WVLine(2, 4, 3, 6), false},  // zero length
    };
    for (const Join& c : kJoins) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
        EXPECT_EQ(c.a.joinsAt180Degrees(c.b), c.joins);
        // Each row is checked both ways round, so the relation must be symmetric.
        EXPECT_EQ(c.b.joinsAt180Degrees(c.a), c.joins);
    }
}

}  // namespace
