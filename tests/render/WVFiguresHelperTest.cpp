/*
 * Checks the static geometry helpers against hand-worked values. It covers vector angles, point
 * and point-to-line distances, which side of a line a point lies on, circle rectangles, points on
 * axis-parallel segments, line crossings, the midpoint of an arc and the box of the circle through
 * three points. The tables pin down the helpers' integer behaviour: distances round or truncate,
 * results past the int range are clamped, and crossings or circles too far off are reported as
 * missing. Table rows run under SCOPED_TRACE, so a failure names its input.
 */
#include <Osk_Model/WVFiguresHelper.h>

#include "GeometryPrinters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using Osk_Model::WVFiguresHelper;
using Osk_Model::WVLine;
using Osk_Model::WVPoint;
using Osk_Model::WVRect;

namespace {

// Expected angles are built from the helper's own short PI, so they match its arithmetic rather
// than the true constant.
constexpr double PI = WVFiguresHelper::PI;

TEST(WVFiguresHelperTest, AnglesRunCounterClockwiseFromZeroToTwoPi) {
    EXPECT_EQ(PI, 3.1415926);
    struct Angle {
        double dx, dy, radians;
    };
    // Angles are expected in [0, 2*PI) with (0, 5) at PI/2, so (1, -1) gives 7*PI/4 rather than
    // -PI/4.
    const Angle kAngles[] = {
        {0, 0, 3 * PI / 2},  // the zero vector
        {-1, 0, PI},
        {3, 0, 0},
        {0, 5, PI / 2},
        {0, -5, 3 * PI / 2},
        {1, 1, PI / 4},
        {-1, 1, 3 * PI / 4},
        {-1, -1, 5 * PI / 4},
        {1, -1, 2 * PI - PI / 4},
        {2, 1, std::atan(0.5)},
    };
    for (const Angle& c : kAngles) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // The 1e-6 tolerance covers floating-point rounding and the atan row, whose expected value
        // uses the library's full-precision arc tangent.
        EXPECT_NEAR(WVFiguresHelper::getAngle(c.dx, c.dy), c.radians, 1e-6);
    }
}

TEST(WVFiguresHelperTest, DistancesAndSides) {
    // Point distances are rounded to the nearest integer: exactly 5, then sqrt(2) = 1.41 to 1, and
    // sqrt(13) = 3.61 to 4.
    EXPECT_EQ(WVFiguresHelper::distanceOfPoints(WVPoint(0, 0), WVPoint(3, 4)), 5);
    EXPECT_EQ(WVFiguresHelper::distanceOfPoints(WVPoint(1, 1), WVPoint(0, 0)), 1);
    EXPECT_EQ(WVFiguresHelper::distanceOfPoints(WVPoint(0, 0), WVPoint(2, 3)), 4);  // 3.6
    // The true distance here is far beyond INT_MAX, so the result is clamped to INT_MAX.
    EXPECT_EQ(
        WVFiguresHelper::distanceOfPoints(WVPoint(INT_MIN, INT_MIN), WVPoint(INT_MAX, INT_MAX)),
        INT_MAX);

    const WVPoint a(0, 0);
    const WVPoint b(10, 0);
    // trunc(|cross| / sqrt(dx² + dy² + 0.5)): whole distances come out one less.
    struct LineCase {
        WVPoint p, a, b;
        int distance;
    } const lineCases[] = {
        {WVPoint(5, 5), a, b, 4},                   // 50 / 10.025 = 4.99
        {WVPoint(-7, -3), a, b, 2},                 // 30 / 10.025 = 2.99
        {WVPoint(0, 3), a, WVPoint(4, 4), 2},       // 12 / 5.70 = 2.10
        {WVPoint(500, 7), a, WVPoint(1000, 0), 6},  // 6.999998
        {WVPoint(3, 0), a, WVPoint(0, 1), 2},       // 3 / 1.22 = 2.45
        {WVPoint(20, 0), a, b, 0},                  // on the line, beyond its end
        {WVPoint(3, 4), a, a, -1},
        {a, a, a, -1},
        {WVPoint(INT_MAX, INT_MIN), WVPoint(INT_MIN, INT_MIN), WVPoint(INT_MIN, INT_MIN + 1),
         INT_MAX},  // clamped
    };
    // A point on the line but past its end gives 0, so the distance is measured to the whole
    // straight line, not the segment. A line whose two ends coincide has no direction, and -1 is
    // expected instead of a distance.
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(testing::Message()
                     << c.p.x << "," << c.p.y << " to " << c.b.x << "," << c.b.y);
        EXPECT_EQ(WVFiguresHelper::distanceOfPoint2Line(c.p, c.a, c.b), c.distance);
    }

    // For a line from a to b pointing along +x, a point with larger y gives -1, one with smaller y
    // gives 1, and one on the line gives 0. Swapping a and b flips the sign.
    EXPECT_EQ(WVFiguresHelper::posOfPoint2Line(WVPoint(5, 5), a, b), -1);
    EXPECT_EQ(WVFiguresHelper::posOfPoint2Line(WVPoint(5, -5), a, b), 1);
    EXPECT_EQ(WVFiguresHelper::posOfPoint2Line(WVPoint(20, 0), a, b), 0);
    EXPECT_EQ(WVFiguresHelper::posOfPoint2Line(WVPoint(5, 5), b, a), 1);
    // Far-apart points: the products need more than 32 bits and still give the right side.
    const WVPoint far1(-2000000000, -2000000000);
    const WVPoint far2(2000000000, 2000000000);
    EXPECT_EQ(WVFiguresHelper::posOfPoint2Line(WVPoint(-2000000000, 2000000000), far1, far2), -1);
    EXPECT_EQ(WVFiguresHelper::posOfPoint2Line(WVPoint(2000000000, -2000000000), far1, far2), 1);
    // (7,7) lies on the diagonal through far1 and far2, so the result is 0.
    EXPECT_EQ(WVFiguresHelper::posOfPoint2Line(WVPoint(7, 7), far1, far2), 0);
}

TEST(WVFiguresHelperTest, CircleRectangles) {
    WVPoint lt, rb;
    // The box runs from centre minus radius to centre plus radius on each axis: 10±3 and 20±3.
    WVFiguresHelper::circleRadius2Rect(3, WVPoint(10, 20), &lt, &rb);
    EXPECT_EQ(lt, WVPoint(7, 17));
    EXPECT_EQ(rb, WVPoint(13, 23));

    // The box's side is the distance between the two points, 10, centred on their midpoint (3,4):
    // 3-5 = -2 and 4-5 = -1 up to 8 and 9.
    WVFiguresHelper::circleDiameter2Rect(WVPoint(0, 0), WVPoint(6, 8), &lt, &rb);  // d = 10
    EXPECT_EQ(lt, WVPoint(-2, -1));
    EXPECT_EQ(rb, WVPoint(8, 9));

    WVPoint centre;
    int r = 0;
    // The radius is half the shorter side, 6/2 = 3, and the centre lies that far in from the
    // left-top corner (0,4), giving (3,7).
    WVFiguresHelper::circleRect2Radius(WVPoint(10, 10), WVPoint(0, 4), &centre, &r);  // 10 x 6
    EXPECT_EQ(r, 3);
    EXPECT_EQ(centre, WVPoint(3, 7));
    // Half of the shorter side 3 truncates to a radius of 1, so the centre is (0+1, 0+1).
    WVFiguresHelper::circleRect2Radius(WVPoint(0, 0), WVPoint(3, 9), &centre, &r);  // 3 x 9
    EXPECT_EQ(r, 1);
    EXPECT_EQ(centre, WVPoint(1, 1));
}

TEST(WVFiguresHelperTest, PointOnHorizontalOrVerticalSegment) {
    // The segment is given right to left, yet both ends and everything between x 1 and 8 count as
    // on it.
    const WVLine h(8, 2, 1, 2);
    EXPECT_TRUE(WVFiguresHelper::isPointOnVHLine(WVPoint(1, 2), h));
    EXPECT_TRUE(WVFiguresHelper::isPointOnVHLine(WVPoint(5, 2), h));
    EXPECT_FALSE(WVFiguresHelper::isPointOnVHLine(WVPoint(9, 2), h));
    EXPECT_FALSE(WVFiguresHelper::isPointOnVHLine(WVPoint(5, 3), h));
    const WVLine v(4, -3, 4, 3);
    EXPECT_TRUE(WVFiguresHelper::isPointOnVHLine(WVPoint(4, 0), v));
    EXPECT_FALSE(WVFiguresHelper::isPointOnVHLine(WVPoint(4, 4), v));
    // A diagonal segment gives false even for a point lying on it.
    EXPECT_FALSE(WVFiguresHelper::isPointOnVHLine(WVPoint(1, 1), WVLine(0, 0, 2, 2)));
}

// One row: two lines, each given as a point and a direction, whether a crossing should be found,
// and the crossing point after rounding to integers.
struct Crossing {
    const char* what;
    WVPoint p1;
    double dx1, dy1;
    WVPoint p2;
    double dx2, dy2;
    int found;
    WVPoint at;
};

// Crossings far from the origin are rejected: the first vertical line at x 9000 crosses y = 5 and
// is accepted, but a crossing at (9000, 9000) is refused. Parallel lines and a zero direction give
// no crossing either.
const Crossing kCrossings[] = {
    {"diagonals", {0, 0}, 1, 1, {10, 0}, -1, 1, 1, {5, 5}},
    {"rounded", {0, 0}, 1, 3, {1, 0}, 1, -1, 1, {0, 1}},  // (0.25, 0.75)
    {"left of the origin", {-2, 1}, -1, 0, {-1, 1}, -1, -1, 1, {-1, 1}},
    {"first vertical", {3, 0}, 0, 1, {0, 0}, 1, 2, 1, {3, 6}},
    {"second vertical", {0, 1}, 2, 1, {4, 100}, 0, -1, 1, {4, 3}},
    {"vertical, x far", {9000, 0}, 0, 1, {0, 5}, 1, 0, 1, {9000, 5}},
    {"vertical, y far", {9000, 0}, 0, 1, {0, 0}, 1, 1, 0, {}},
    {"both vertical", {0, 0}, 0, 1, {5, 0}, 0, -1, 0, {}},
    {"parallel", {0, 0}, 1, 1, {0, 5}, 2, 2, 0, {}},
    {"no direction", {0, 0}, 0, 0, {0, 5}, 1, 2, 0, {}},
    {"x far", {0, 0}, 1, 1, {0, 9000}, 1, 0, 0, {}},
    {"y beyond any int", {0, 0}, 1, 1e9, {10, 0}, 1, 9e8, 0, {}},
};

TEST(WVFiguresHelperTest, IntersectsLinesWithinReach) {
    for (const Crossing& c : kCrossings) {
        SCOPED_TRACE(c.what);
        WVPoint out(-99, -99);
        EXPECT_EQ(
            WVFiguresHelper::intersectPointOfLines(c.p1, c.dx1, c.dy1, c.p2, c.dx2, c.dy2, &out),
            c.found);
        // When no crossing is found the output must stay untouched, so the -99 sentinel has to
        // survive.
        EXPECT_EQ(out, c.found ? c.at : WVPoint(-99, -99));
    }
}

TEST(WVFiguresHelperTest, ArcThirdPointLiesHalfwayCounterClockwise) {
    const WVRect square(0, 0, 20, 20);
    // The third point is halfway along the arc going counter-clockwise on screen. From (20,10) at
    // 0 degrees to (10,0) at 90 degrees, the 45-degree point is (10+7.07, 10-7.07), which rounds
    // to (17,3).
    EXPECT_EQ(WVFiguresHelper::getArcThirdPoint(square, WVPoint(20, 10), WVPoint(10, 0)),
              WVPoint(17, 3));
    // With the ends swapped the arc goes the long way round, from 90 degrees to 360, and its
    // midpoint at 225 degrees rounds to (3,17).
    EXPECT_EQ(WVFiguresHelper::getArcThirdPoint(square, WVPoint(10, 0), WVPoint(20, 10)),
              WVPoint(3, 17));
    EXPECT_EQ(WVFiguresHelper::getArcThirdPoint(square, WVPoint(20, 10), WVPoint(0, 10)),
              WVPoint(10, 0));
    // The circle sits in the left-top corner of a wider rectangle.
    EXPECT_EQ(
        WVFiguresHelper::getArcThirdPoint(WVRect(0, 0, 30, 20), WVPoint(20, 10), WVPoint(10, 0)),
        WVPoint(17, 3));
}

TEST(WVFiguresHelperTest, BoundBoxOfTheCircleThroughThreePoints) {
    // The three points lie on the circle of radius 5 about (10,10), so the box is (5,5)-(15,15).
    EXPECT_EQ(WVFiguresHelper::arcGetBoundBox(WVPoint(15, 10), WVPoint(10, 5), WVPoint(5, 10)),
              WVRect(5, 5, 15, 15));
    EXPECT_EQ(
        WVFiguresHelper::arcGetBoundBox(WVPoint(-3000, 0), WVPoint(0, 3000), WVPoint(3000, 0)),
        WVRect(-3000, -3000, 3000, 3000));
    // A half-pixel centre is halved toward minus infinity.
    EXPECT_EQ(WVFiguresHelper::arcGetBoundBox(WVPoint(-1, 0), WVPoint(0, 0), WVPoint(-1, 1)),
              WVRect(-1, 0, -1, 0));
    // No circle: same height, on one straight line, or out of reach.
    EXPECT_TRUE(
        WVFiguresHelper::arcGetBoundBox(WVPoint(0, 4), WVPoint(9, 4), WVPoint(5, 4)).isEmpty());
    // All three points lie on y = x, so no circle passes through them.
    EXPECT_TRUE(
        WVFiguresHelper::arcGetBoundBox(WVPoint(0, 0), WVPoint(1, 1), WVPoint(2, 2)).isEmpty());
    // The circle through these points has its centre near (100, -4999.5) and a radius of about
    // 5000, which counts as out of reach and gives an empty box.
    EXPECT_TRUE(
        WVFiguresHelper::arcGetBoundBox(WVPoint(0, 0), WVPoint(100, 1), WVPoint(200, 0)).isEmpty());
}

}  // namespace
