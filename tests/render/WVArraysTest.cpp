/*
 * Exercises the point, line and rectangle arrays through what they share: range-checked indexing,
 * copying and appending. It also covers the point array's search, sort and resize, and the line
 * and rect arrays' shrink. Each test builds its arrays locally with add, so no state carries
 * between tests. pointsOf flattens a point array into a std::vector, so a whole content can be
 * compared in one assertion and printed on failure.
 */
#include <Osk_Model/WVLineArray.h>
#include <Osk_Model/WVPointArray.h>
#include <Osk_Model/WVRectArray.h>

#include "GeometryPrinters.h"

#include <gtest/gtest.h>

#include <vector>

using Osk_Model::WVLine;
using Osk_Model::WVLineArray;
using Osk_Model::WVPoint;
using Osk_Model::WVPointArray;
using Osk_Model::WVRect;
using Osk_Model::WVRectArray;

namespace {

// Reads through operator[] from 0 up to getSize, so the vector keeps the array's order and any
// duplicates.
std::vector<WVPoint> pointsOf(const WVPointArray& a) {
    std::vector<WVPoint> out;
    for (int i = 0; i < a.getSize(); ++i)
        out.push_back(a[i]);
    return out;
}

TEST(WVArraysTest, IndexingOutOfRangeReadsZeroAndWritesNothing) {
    WVPointArray a;
    a.add(WVPoint(1, 2));
    a.add(WVPoint(3, 4));
    // Both -1 and getSize lie one step outside the array; each read is expected to give the
    // default point (0, 0).
    EXPECT_EQ(a.getAt(-1), WVPoint());
    EXPECT_EQ(a.getAt(a.getSize()), WVPoint());
    // Writes at 2 (equal to the size) and at -1 are dropped, so only the write at index 1 shows in
    // the result.
    a.setAt(2, WVPoint(9, 9));
    a.setAt(-1, WVPoint(9, 9));
    a.setAt(1, WVPoint(5, 6));
    EXPECT_EQ(pointsOf(a), (std::vector<WVPoint>{{1, 2}, {5, 6}}));

    WVLineArray lines;
    EXPECT_EQ(lines.getAt(0), WVLine());
    WVRectArray rects;
    rects.add(WVRect(1, 1, 2, 2));
    // With one element, index 1 is out of range and yields the default rect.
    EXPECT_EQ(rects[1], WVRect());
    rects.setAt(0, WVRect(3, 3, 4, 4));
    EXPECT_EQ(rects[0], WVRect(3, 3, 4, 4));
}

TEST(WVArraysTest, CopiesAndAppendsOwnTheirElements) {
    WVPointArray a;
    a.add(WVPoint(1, 1));
    // The copy is expected to be independent: adding to it leaves the source at one element.
    WVPointArray copy(a);
    copy.add(WVPoint(2, 2));
    EXPECT_EQ(a.getSize(), 1);
    EXPECT_EQ(copy.getSize(), 2);

    a = copy;
    EXPECT_EQ(pointsOf(a), pointsOf(copy));
    // Assigning the array to itself through a reference must keep both elements rather than lose
    // them.
    WVPointArray& self = a;
    a = self;
    EXPECT_EQ(a.getSize(), 2);
    a.add(self);  // appending an array to itself doubles it
    EXPECT_EQ(pointsOf(a), (std::vector<WVPoint>{{1, 1}, {2, 2}, {1, 1}, {2, 2}}));
    a.clear();
    EXPECT_EQ(a.getSize(), 0);

    WVLineArray lines;
    lines.add(WVLine(0, 0, 1, 1));
    WVLineArray moreLines;
    moreLines.add(WVLine(2, 2, 3, 3));
    // Appended elements go after the existing ones, so the line from lines ends up at index 1.
    moreLines.add(lines);
    EXPECT_EQ(moreLines[1], WVLine(0, 0, 1, 1));
    WVRectArray rects;
    rects.add(WVRect(0, 0, 1, 1));
    WVRectArray rectCopy;
    // After assignment rectCopy holds one rect, and appending rects adds one more, giving 2.
    rectCopy = rects;
    rectCopy.add(rects);
    EXPECT_EQ(rectCopy.getSize(), 2);
}

TEST(WVArraysTest, PointArraySearchesSortsAndSizes) {
    WVPointArray a;
    // An empty point array reports the default rect as its bounds.
    EXPECT_EQ(a.getBounds(), WVRect());
    a.add(WVPoint(2, 1));
    a.add(WVPoint(1, 5));
    a.add(WVPoint(2, 1));
    EXPECT_TRUE(a.contains(WVPoint(1, 5)));
    EXPECT_FALSE(a.contains(WVPoint(5, 1)));
    EXPECT_TRUE(a.hasContainee(WVRect(0, 5, 1, 9)));  // edges inside
    // No point has x between 3 and 9, so this rect holds none of them.
    EXPECT_FALSE(a.hasContainee(WVRect(3, 0, 9, 9)));
    // Bounds take the min and max of each coordinate over all points: x 1..2 and y 1..5.
    EXPECT_EQ(a.getBounds(), WVRect(1, 1, 2, 5));

    // (2,1),(1,5),(2,1) keeps one copy of (2,1), and the remaining points come out in ascending
    // order.
    a.removeDuplicatePoints();
    EXPECT_EQ(pointsOf(a), (std::vector<WVPoint>{{1, 5}, {2, 1}}));

    a.add(WVPoint(1, -3));
    // Sorting compares x first, then y, so (1,-3) comes before (1,5).
    a.sort();
    EXPECT_EQ(pointsOf(a), (std::vector<WVPoint>{{1, -3}, {1, 5}, {2, 1}}));
    // Growing fills the new slots with the given value, shrinking drops elements from the end and
    // ignores the fill value, and a negative size empties the array.
    a.setSize(5, WVPoint(7, 7));
    EXPECT_EQ(pointsOf(a), (std::vector<WVPoint>{{1, -3}, {1, 5}, {2, 1}, {7, 7}, {7, 7}}));
    a.setSize(1, WVPoint(7, 7));
    EXPECT_EQ(pointsOf(a), (std::vector<WVPoint>{{1, -3}}));
    a.setSize(-1, WVPoint());
    EXPECT_EQ(a.getSize(), 0);
}

TEST(WVArraysTest, LineArrayFindsReversedLinesAndShrinks) {
    WVLineArray lines;
    lines.add(WVLine(1, 1, 5, 5));
    // Finds the line even when it is given with its ends swapped.
    EXPECT_TRUE(lines.contains(WVLine(5, 5, 1, 1)));
    EXPECT_FALSE(lines.contains(WVLine(1, 1, 5, 6)));

    struct Shrink {
        int n;
        int left;
    };
    // Each row gives n and the count left out of 4. Zero or negative n removes nothing, n below
    // the size removes n from the end, and n at or past the size leaves none.
    const Shrink kShrinks[] = {{0, 4}, {-2, 4}, {1, 3}, {3, 1}, {4, 0}, {9, 0}};
    for (const Shrink& c : kShrinks) {
        SCOPED_TRACE(c.n);
        WVLineArray l;
        WVRectArray r;
        for (int i = 0; i < 4; ++i) {
            l.add(WVLine(i, 0, i, 1));
            r.add(WVRect(i, 0, i + 1, 1));
        }
        l.shrink(c.n);
        r.shrink(c.n);
        ASSERT_EQ(l.getSize(), c.left);
        ASSERT_EQ(r.getSize(), c.left);
        if (c.left > 0) {
            // The first elements stay.
            EXPECT_EQ(l[c.left - 1], WVLine(c.left - 1, 0, c.left - 1, 1));
            // Removal is from the end, so the first rect is still (0,0,1,1).
            EXPECT_EQ(r[0], WVRect(0, 0, 1, 1));
        }
    }
}

}  // namespace
