/*
 * An integer point with in-place arithmetic and a left-to-right ordering. The binary operators
 * copy the point and apply the matching compound operator to the copy, so both forms share one
 * implementation.
 */
#include <Osk_Model/WVPoint.h>

namespace Osk_Model {

WVPoint::WVPoint()
    : x(0)
    , y(0) {
}

WVPoint::WVPoint(int xValue, int yValue)
    : x(xValue)
    , y(yValue) {
}

void WVPoint::setAt(int i, int v) {
    // Index 0 sets x; every other index, not only 1, sets y.
    if (i == 0)
        x = v;
    else
        y = v;
}

bool WVPoint::operator<(const WVPoint& other) const {
    // Orders by x first, then y, e.g. (1,9) sorts before (2,0).
    return x < other.x || (x == other.x && y < other.y);
}

bool WVPoint::operator>(const WVPoint& other) const {
    return other < *this;
}

WVPoint& WVPoint::operator+=(const WVPoint& other) {
    x += other.x;
    y += other.y;
    return *this;
}

WVPoint& WVPoint::operator-=(const WVPoint& other) {
    x -= other.x;
    y -= other.y;
    return *this;
}

// Shifts both coordinates by the same amount, e.g. (2,5) += 3 gives (5,8).
WVPoint& WVPoint::operator+=(int v) {
    x += v;
    y += v;
    return *this;
}

WVPoint& WVPoint::operator-=(int v) {
    x -= v;
    y -= v;
    return *this;
}

WVPoint& WVPoint::operator*=(int v) {
    x *= v;
    y *= v;
    return *this;
}

WVPoint& WVPoint::operator/=(int v) {
    // Integer division truncates toward zero, e.g. (-3,5) /= 2 gives (-1,2).
    x /= v;
    y /= v;
    return *this;
}

WVPoint WVPoint::operator+(const WVPoint& other) const {
    return WVPoint(*this) += other;
}

WVPoint WVPoint::operator-(const WVPoint& other) const {
    return WVPoint(*this) -= other;
}

WVPoint WVPoint::operator*(int v) const {
    return WVPoint(*this) *= v;
}

}  // namespace Osk_Model
