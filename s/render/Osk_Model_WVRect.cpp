/*
 * Keeps an axis-aligned integer rectangle as left, top, right and bottom edges. Every setter that
 * takes coordinates passes through setCoords or normalize, so left <= right and top <= bottom hold
 * afterwards. Translation by a point keeps that order without normalizing. Containment and
 * intersection tests include the edges. Bounds of many points or rects are built by calling
 * startMerge, then merge for each one, then endMerge.
 */
#include <Osk_Model/WVRect.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace Osk_Model {

WVRect::WVRect()
    : m_left(0)
    , m_top(0)
    , m_right(0)
    , m_bottom(0) {
}

// Corners may be given in any order; normalize swaps them, so (10, 0, 2, 5) becomes left 2, right
// 10.
WVRect::WVRect(int left, int top, int right, int bottom)
    : WVRect() {
    setCoords(left, top, right, bottom);
}

WVRect::WVRect(const WVPoint& a, const WVPoint& b)
    : WVRect() {
    setPoints(a, b);
}

WVRect::WVRect(const WVPoint& p, int width, int height)
    : WVRect() {
    setCoords(p.x, p.y, p.x + width, p.y + height);
}

WVRect::WVRect(const WVPoint& p, int size)
    : WVRect() {
    MakeSquare(p, size);
}

// Spans from p minus before to p plus after on both axes; e.g. before 2, p (5,5), after 3 gives
// (3,3)-(8,8).
WVRect::WVRect(int before, const WVPoint& p, int after)
    : WVRect() {
    setCoords(before, p, after);
}

WVRect& WVRect::setCoords(int left, int top, int right, int bottom) {
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    normalize();
    return *this;
}

WVRect& WVRect::setCoords(int before, const WVPoint& p, int after) {
    return setCoords(p.x - before, p.y - before, p.x + after, p.y + after);
}

WVRect& WVRect::setPoints(const WVPoint& a, const WVPoint& b) {
    return setCoords(a.x, a.y, b.x, b.y);
}

WVRect& WVRect::MakeSquare(const WVPoint& p, int size) {
    return setCoords(p.x, p.y, p.x + size, p.y + size);
}

void WVRect::fetchCoords(int& left, int& top, int& right, int& bottom) const {
    left = m_left;
    top = m_top;
    right = m_right;
    bottom = m_bottom;
}

void WVRect::fetchPoints(WVPoint& leftTop, WVPoint& rightBottom) const {
    leftTop = getLeftTop();
    rightBottom = getRightBottom();
}

WVPoint WVRect::getCenter() const {
    // Halves the span and adds the left or top edge, truncating toward zero; e.g. left -3, right 4
    // gives 7/2 = 3, plus -3, so x = 0.
    return WVPoint((m_right - m_left) / 2 + m_left, (m_bottom - m_top) / 2 + m_top);
}

// A negative width moves right before left, and normalize then swaps them; e.g. left 10, width -4
// gives edges 6 and 10.
WVRect& WVRect::setWidth(int width) {
    m_right = m_left + width;
    normalize();
    return *this;
}

WVRect& WVRect::setHeight(int height) {
    m_bottom = m_top + height;
    normalize();
    return *this;
}

// Negative dx or dy shrink the rect; if they cross the edges over, setCoords normalizes them back
// into order.
WVRect& WVRect::expand(int dx, int dy) {
    return setCoords(m_left - dx, m_top - dy, m_right + dx, m_bottom + dy);
}

WVRect& WVRect::operator+=(const WVPoint& offset) {
    m_left += offset.x;
    m_right += offset.x;
    m_top += offset.y;
    m_bottom += offset.y;
    return *this;
}

WVRect& WVRect::operator-=(const WVPoint& offset) {
    m_left -= offset.x;
    m_right -= offset.x;
    m_top -= offset.y;
    m_bottom -= offset.y;
    return *this;
}

// Points on any edge count as inside.
bool WVRect::contains(const WVPoint& p) const {
    return m_left <= p.x && p.x <= m_right && m_top <= p.y && p.y <= m_bottom;
}

// Both corners inside is enough, since both rects are axis-aligned and normalized.
bool WVRect::contains(const WVRect& other) const {
    return contains(other.getLeftTop()) && contains(other.getRightBottom());
}

// Rects that only share an edge or a corner count as intersecting.
bool WVRect::intersects(const WVRect& other) const {
    return m_left <= other.m_right && other.m_left <= m_right && m_top <= other.m_bottom &&
           other.m_top <= m_bottom;
}

bool WVRect::IsSquare() const {
    return getWidth() == getHeight();
}

// Only the all-zero rect counts as empty; a zero-area rect elsewhere, such as (5,5,5,5), does not.
bool WVRect::isEmpty() const {
    return m_left == 0 && m_top == 0 && m_right == 0 && m_bottom == 0;
}

void WVRect::empty() {
    m_left = m_top = m_right = m_bottom = 0;
}

// Starts inverted at the int extremes, so the first merged point or rect sets all four edges.
void WVRect::startMerge() {
    m_left = m_top = std::numeric_limits<int>::max();
    m_right = m_bottom = std::numeric_limits<int>::min();
}

void WVRect::merge(const WVPoint& p) {
    m_left = std::min(m_left, p.x);
    m_top = std::min(m_top, p.y);
    m_right = std::max(m_right, p.x);
    m_bottom = std::max(m_bottom, p.y);
}

void WVRect::merge(const WVRect& r) {
    m_left = std::min(m_left, r.m_left);
    m_top = std::min(m_top, r.m_top);
    m_right = std::max(m_right, r.m_right);
    m_bottom = std::max(m_bottom, r.m_bottom);
}

// If nothing was merged, the edges are still inverted and the rect is reset to all zeros.
void WVRect::endMerge() {
    if (m_left > m_right || m_top > m_bottom)
        empty();
}

bool WVRect::operator==(const WVRect& other) const {
    return m_left == other.m_left && m_top == other.m_top && m_right == other.m_right &&
           m_bottom == other.m_bottom;
}

void WVRect::normalize() {
    if (m_left > m_right)
        std::swap(m_left, m_right);
    if (m_top > m_bottom)
        std::swap(m_top, m_bottom);
}

}  // namespace Osk_Model
