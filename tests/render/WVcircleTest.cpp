/*
 * Checks that a circle is kept as the square around it. Whether it is built from a centre and
 * radius, from a point and a negative radius, or from a rectangle, the circle compares by that
 * square. Moves and radius changes keep the centre fixed.
 */
#include <Osk_Model/WVcircle.h>

#include "GeometryPrinters.h"

#include <gtest/gtest.h>

using Osk_Model::WVcircle;
using Osk_Model::WVPoint;
using Osk_Model::WVRect;

namespace {

TEST(WVcircleTest, StoredAsItsBoundingSquare) {
    const WVcircle c(10, 10, 5);
    EXPECT_EQ(c.getBounds(), WVRect(5, 5, 15, 15));
    EXPECT_EQ(c.getCenter(), WVPoint(10, 10));
    EXPECT_EQ(c.getRadius(), 5);
    EXPECT_EQ(WVcircle(WVPoint(10, 10), -5), c);  // normalized
    // A rectangle that is not square keeps its top-left corner and shrinks to its shorter side: 10
    // wide by 6 tall becomes 6 by 6, so the right edge moves from 12 to 8.
    EXPECT_EQ(WVcircle(WVRect(2, 3, 12, 9)).getBounds(), WVRect(2, 3, 8, 9));
    EXPECT_EQ(WVcircle(WVRect(2, 3, 5, 9)).getBounds(), WVRect(2, 3, 5, 6));
    WVcircle set;
    EXPECT_TRUE(set.isEmpty());
    set.setBounds(WVRect(0, 0, 7, 9));
    EXPECT_EQ(set.getBounds(), WVRect(0, 0, 7, 7));
    // A 7-wide square gives radius 3, half the side rounded down.
    EXPECT_EQ(set.getRadius(), 3);
    EXPECT_NE(set, c);
}

TEST(WVcircleTest, MovesAndResizesAroundItsCentre) {
    WVcircle c(10, 10, 5);
    c.setCenter(20, 0);
    EXPECT_EQ(c.getBounds(), WVRect(15, -5, 25, 5));
    c.setCenter(WVPoint(10, 10));
    c.setRadius(8);
    EXPECT_EQ(c.getBounds(), WVRect(2, 2, 18, 18));
    c.setRadius(2);
    EXPECT_EQ(c.getBounds(), WVRect(8, 8, 12, 12));
    c.setRadius(-10);  // each side moves inward past the other: normalized
    // Radius -10 about (10, 10) puts left and top at 20 and right and bottom at 0; swapping the
    // edges gives the square from 0 to 20.
    EXPECT_EQ(c.getBounds(), WVRect(0, 0, 20, 20));
    c += WVPoint(1, 2);
    EXPECT_EQ(c.getBounds(), WVRect(1, 2, 21, 22));
    c -= WVPoint(1, 2);
    EXPECT_EQ(c.getCenter(), WVPoint(10, 10));
}

}  // namespace
