/*
 * Tests point indexing, lexicographic comparison, and component-wise arithmetic with other points
 * and with scalars.
 */
#include <Osk_Model/WVPoint.h>

#include "GeometryPrinters.h"

#include <gtest/gtest.h>

using Osk_Model::WVPoint;

namespace {

TEST(WVPointTest, IndexesCoordinatesAndOrdersLexicographically) {
    WVPoint p(3, 4);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p.getAt(1), 4);
    EXPECT_EQ(p.getAt(7), 4);  // any index other than 0 is y
    p.setAt(0, -1);
    // Index 2 writes y, just as any index other than 0 reads y.
    p.setAt(2, 9);
    EXPECT_EQ(p, WVPoint(-1, 9));
    EXPECT_EQ(WVPoint(), WVPoint(0, 0));

    // Comparison looks at x first and at y only on a tie, so (1,9) < (2,0).
    EXPECT_LT(WVPoint(1, 9), WVPoint(2, 0));
    EXPECT_LT(WVPoint(1, 1), WVPoint(1, 2));
    EXPECT_GT(WVPoint(2, 0), WVPoint(1, 9));
    EXPECT_FALSE(WVPoint(1, 1) < WVPoint(1, 1));
    EXPECT_NE(WVPoint(1, 1), WVPoint(1, 2));
}

TEST(WVPointTest, ArithmeticIsComponentWise) {
    WVPoint p(7, -7);
    p += WVPoint(1, 2);
    EXPECT_EQ(p, WVPoint(8, -5));
    // A scalar applies to both coordinates: (8,-5) minus 3 is (5,-8).
    p -= 3;
    EXPECT_EQ(p, WVPoint(5, -8));
    p += 1;
    p *= 2;
    EXPECT_EQ(p, WVPoint(12, -14));
    // (12,-14) / 5 is (2.4, -2.8), which gives (2, -2).
    p /= 5;  // toward zero
    EXPECT_EQ(p, WVPoint(2, -2));
    p -= WVPoint(2, 2);
    EXPECT_EQ(p, WVPoint(0, -4));
    EXPECT_EQ(WVPoint(1, 2) + WVPoint(3, 4), WVPoint(4, 6));
    EXPECT_EQ(WVPoint(1, 2) - WVPoint(3, 4), WVPoint(-2, -2));
    EXPECT_EQ(WVPoint(1, -2) * 3, WVPoint(3, -6));
}

}  // namespace
