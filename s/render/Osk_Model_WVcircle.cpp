/*
 * Stores a circle as the square WVRect that bounds it. Radius, centre and moves are all worked out
 * from that square and applied back to it through the rect's own operations.
 */
#include <Osk_Model/WVcircle.h>

#include <algorithm>

namespace Osk_Model {

WVcircle::WVcircle() = default;

WVcircle::WVcircle(int cx, int cy, int radius)
    : m_bounds(cx - radius, cy - radius, cx + radius, cy + radius) {
}

WVcircle::WVcircle(const WVPoint& centre, int radius)
    : WVcircle(centre.x, centre.y, radius) {
}

WVcircle::WVcircle(const WVRect& bounds) {
    setBounds(bounds);
}

// Keeps a square by taking the smaller side of the given bounds, anchored at its left-top corner;
// the rest of the longer side is dropped.
void WVcircle::setBounds(const WVRect& bounds) {
    const int side = std::min(bounds.getWidth(), bounds.getHeight());
    m_bounds = WVRect(bounds.getLeftTop(), side);
}

int WVcircle::getRadius() const {
    // Half of the bounds' width, truncated toward zero.
    return m_bounds.getWidth() / 2;
}

void WVcircle::setCenter(const WVPoint& centre) {
    // Moves the square by the offset from the current centre to the new one, so its size stays the
    // same.
    m_bounds += centre - getCenter();
}

void WVcircle::setCenter(int cx, int cy) {
    setCenter(WVPoint(cx, cy));
}

void WVcircle::setRadius(int radius) {
    // expand moves each side out by d, so the side changes by 2d. Integer division truncates; e.g.
    // width 10 and radius 8 give d = 3.
    const int d = (2 * radius - m_bounds.getWidth()) / 2;
    m_bounds.expand(d, d);
}

WVcircle& WVcircle::operator+=(const WVPoint& offset) {
    m_bounds += offset;
    return *this;
}

WVcircle& WVcircle::operator-=(const WVPoint& offset) {
    m_bounds -= offset;
    return *this;
}

}  // namespace Osk_Model
