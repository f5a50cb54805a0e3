#include <Osk_Model/WVFiguresHelper.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Osk_Model {

namespace {

// Intersections this far out are beyond any drawing area.
constexpr double kIntersectLimit = 8192;
// Circles this large are beyond any drawing area.
constexpr int kRadiusLimit = 16384;

// Products of two coordinate differences need up to 66 bits.
__extension__ typedef __int128 Wide;

double diff(int a, int b) {
    return static_cast<double>(a) - static_cast<double>(b);
}

// Adds 0.5 to a positive value and subtracts it otherwise, then truncates.
int roundAway(double v) {
    return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5);
}

// Truncates toward zero into out; false when the value is not a number or out of range.
bool truncToInt(double v, int& out) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

double WVFiguresHelper::getAngle(double dx, double dy) {
    if (dx == 0)
        return dy > 0 ? PI * 90 / 180 : PI * 270 / 180;
    if (dy == 0)
        return dx > 0 ? 0 : PI;
    const double a = std::atan(std::fabs(dy / dx));
    if (dx > 0 && dy > 0)
        return a;
    if (dx < 0 && dy > 0)
        return PI - a;
    if (dx < 0)
        return PI + a;
    return 2 * PI - a;
}

int WVFiguresHelper::distanceOfPoints(const WVPoint& a, const WVPoint& b) {
    const double dx = diff(a.x, b.x);
    const double dy = diff(a.y, b.y);
    return static_cast<int>(std::min(std::sqrt(dx * dx + dy * dy) + 0.5, 2147483647.0));
}

int WVFiguresHelper::posOfPoint2Line(const WVPoint& p, const WVPoint& a, const WVPoint& b) {
    // Exact: in 32 bits the products overflow for points a few tens of thousands apart.
    const Wide c = Wide(int64_t(b.y) - a.y) * (int64_t(p.x) - a.x) -
                   Wide(int64_t(p.y) - a.y) * (int64_t(b.x) - a.x);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

int WVFiguresHelper::distanceOfPoint2Line(const WVPoint& p, const WVPoint& a, const WVPoint& b) {
    if (a == b)
        return -1;
    const double dx = diff(b.x, a.x);
    const double dy = diff(b.y, a.y);
    // Truncated, with 0.5 under the root: a point 5 pixels from a line is 4 away. The
    // hit tests of the figures are tuned to exactly this. Doubles: no product overflows.
    const double d =
        std::fabs(diff(p.y, a.y) * dx - diff(p.x, a.x) * dy) / std::sqrt(dx * dx + dy * dy + 0.5);
    return static_cast<int>(std::min(d, 2147483647.0));
}

void WVFiguresHelper::circleRadius2Rect(int r, const WVPoint& c, WVPoint* lt, WVPoint* rb) {
    *lt = WVPoint(c.x - r, c.y - r);
    *rb = WVPoint(c.x + r, c.y + r);
}

void WVFiguresHelper::circleDiameter2Rect(const WVPoint& a, const WVPoint& b, WVPoint* lt,
                                          WVPoint* rb) {
    const int r = distanceOfPoints(a, b) / 2;
    const WVPoint m((a.x + b.x) / 2, (a.y + b.y) / 2);
    circleRadius2Rect(r, m, lt, rb);
}

void WVFiguresHelper::circleRect2Radius(const WVPoint& a, const WVPoint& b, WVPoint* centre,
                                        int* r) {
    const int adx = std::abs(b.x - a.x);
    const int ady = std::abs(b.y - a.y);
    const int d = adx / 2 >= ady / 2 ? ady : adx;
    *r = d / 2;
    *centre = WVPoint(std::min(a.x, b.x) + *r, std::min(a.y, b.y) + *r);
}

bool WVFiguresHelper::isPointOnVHLine(const WVPoint& p, const WVLine& l) {
    const WVPoint& a = l[0];
    const WVPoint& b = l[1];
    if (l.isHorizontal() && p.y == a.y)
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x);
    if (l.isVertical() && p.x == a.x)
        return std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
    return false;
}

int WVFiguresHelper::intersectPointOfLines(const WVPoint& p1, double dx1, double dy1,
                                           const WVPoint& p2, double dx2, double dy2,
                                           WVPoint* out) {
    if ((dx1 == 0 && dy1 == 0) || (dx2 == 0 && dy2 == 0))
        return 0;
    if (dx1 == 0 && dx2 == 0)
        return 0;  // both vertical: parallel
    if (dx1 == 0 || dx2 == 0) {
        // One vertical line: x is its x; only y can be out of reach.
        const bool firstVertical = dx1 == 0;
        const WVPoint& v = firstVertical ? p1 : p2;
        const WVPoint& o = firstVertical ? p2 : p1;
        const double odx = firstVertical ? dx2 : dx1;
        const double ody = firstVertical ? dy2 : dy1;
        const double y = o.y + ody * diff(v.x, o.x) / odx;
        if (!(std::fabs(y) < kIntersectLimit))
            return 0;
        *out = WVPoint(v.x, static_cast<int>(y));
        return 1;
    }
    const double m1 = dy1 / dx1;
    const double m2 = dy2 / dx2;
    if (m1 == m2)
        return 0;
    const double x = (p1.x * m1 - p2.x * m2 + p2.y - p1.y) / (m1 - m2);
    if (!(std::fabs(x) < kIntersectLimit))
        return 0;
    const double y = p1.y + m1 * (x - p1.x);
    // Rounded half up, also left of and above the origin, where truncating x + 0.5 would
    // move an exact -1 to 0. A steep line can put y beyond any int even when x is in reach.
    int outX = 0;
    int outY = 0;
    if (!truncToInt(std::floor(x + 0.5), outX) || !truncToInt(std::floor(y + 0.5), outY))
        return 0;
    *out = WVPoint(outX, outY);
    return 1;
}

WVPoint WVFiguresHelper::getArcThirdPoint(const WVRect& r, const WVPoint& start,
                                          const WVPoint& end) {
    const int radius = std::min(r.getWidth(), r.getHeight()) / 2;
    const WVPoint c(r.getLeft() + radius, r.getTop() + radius);
    const double a1 = getAngle(diff(start.x, c.x), diff(c.y, start.y));
    double a2 = getAngle(diff(end.x, c.x), diff(c.y, end.y));
    if (a1 > a2)
        a2 += 2 * PI;
    const double m = (a1 + a2) * 0.5;
    return WVPoint(c.x + roundAway(radius * std::cos(m)), c.y - roundAway(radius * std::sin(m)));
}

WVRect WVFiguresHelper::arcGetBoundBox(const WVPoint& a, const WVPoint& b, const WVPoint& c) {
    if (a.y == b.y && b.y == c.y)
        return WVRect();
    // The perpendicular bisectors of a-c and b-c, in doubled coordinates to stay integral.
    WVPoint doubled;
    if (!intersectPointOfLines(a + c, diff(a.y, c.y), diff(c.x, a.x), b + c, diff(b.y, c.y),
                               diff(c.x, b.x), &doubled))
        return WVRect();
    // Halving rounds toward minus infinity.
    const WVPoint centre(doubled.x >> 1, doubled.y >> 1);
    const auto radiusTo = [&centre](const WVPoint& p) {
        const double dx = diff(p.x, centre.x);
        const double dy = diff(p.y, centre.y);
        return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) + 0.5);
    };
    const int64_t radius = (radiusTo(a) + radiusTo(b)) / 2;
    if (radius >= kRadiusLimit)
        return WVRect();
    const int r = static_cast<int>(radius);
    return WVRect(centre.x - r, centre.y - r, centre.x + r, centre.y + r);
}

}  // namespace Osk_Model
