/*
 * An editable segment between two integer points, with tests for direction, joining and equality
 * that ignore which end comes first. Differences and slopes are taken in 64-bit integers so that
 * coordinates near the int limits do not overflow.
 */
#include <Osk_Model/WVLine.h>

#include <cmath>
#include <cstdint>
#include <utility>

namespace Osk_Model {

namespace {

// Slopes closer than this are the same direction.
constexpr double kSlopeTolerance = 1e-6;

// A 64-bit difference covers the full span, e.g. INT_MAX minus INT_MIN, which overflows int.
int64_t distance(int a, int b) {
    const int64_t d = static_cast<int64_t>(a) - b;
    return d < 0 ? -d : d;
}

}  // namespace

WVLine::WVLine() = default;

WVLine::WVLine(int x1, int y1, int x2, int y2)
    : m_first(x1, y1)
    , m_second(x2, y2) {
}

WVLine::WVLine(const WVPoint& a, const WVPoint& b)
    : m_first(a)
    , m_second(b) {
}

// The second point lies dx and dy away from p, e.g. p (2,3) with dx 4 and dy -1 gives (6,2).
WVLine::WVLine(const WVPoint& p, int dx, int dy)
    : m_first(p)
    , m_second(p.x + dx, p.y + dy) {
}

void WVLine::fetchPoints(WVPoint& a, WVPoint& b) const {
    a = m_first;
    b = m_second;
}

void WVLine::setPoint(int i, const WVPoint& p) {
    (*this)[i] = p;
}

void WVLine::setPoints(const WVPoint& a, const WVPoint& b) {
    m_first = a;
    m_second = b;
}

void WVLine::setCoord(int point, int coord, int value) {
    (*this)[point].setAt(coord, value);
}

// Puts the smaller x first and breaks ties by the smaller y, e.g. (5,3)-(5,1) becomes (5,1)-(5,3).
void WVLine::orderPoints() {
    if (m_second.x < m_first.x || (m_second.x == m_first.x && m_first.y > m_second.y))
        std::swap(m_first, m_second);
}

// Any p that is not the first point, even one on neither end, yields the first point.
WVPoint WVLine::getOtherEnd(const WVPoint& p) const {
    return p == m_first ? m_second : m_first;
}

// True only when the absolute dx equals the absolute dy: diagonals and zero-length lines, but not
// horizontal or vertical ones.
bool WVLine::isMultipleOf45() const {
    return distance(m_first.x, m_second.x) == distance(m_first.y, m_second.y);
}

bool WVLine::joinsAt180Degrees(const WVLine& other) const {
    const bool sharesEnd = m_first == other.m_first || m_first == other.m_second ||
                           m_second == other.m_first || m_second == other.m_second;
    // Segments without a common end never count as joined, however they are aligned.
    if (!sharesEnd)
        return false;
    if ((isHorizontal() && other.isHorizontal()) || (isVertical() && other.isVertical()))
        return true;
    // A vertical segment has no slope to compare; a zero-length one is vertical.
    if (isVertical() || other.isVertical())
        return false;
    // The differences are widened before dividing so that extreme coordinates stay exact.
    const auto slope = [](const WVLine& l) {
        return static_cast<double>(static_cast<int64_t>(l.m_second.y) - l.m_first.y) /
               static_cast<double>(static_cast<int64_t>(l.m_second.x) - l.m_first.x);
    };
    // The tolerance treats slopes such as 1/3 and 2/6, which differ only by rounding, as the same.
    return std::fabs(slope(*this) - slope(other)) < kSlopeTolerance;
}

WVRect WVLine::getBounds() const {
    return WVRect(m_first, m_second);
}

WVLine& WVLine::operator+=(const WVPoint& offset) {
    m_first += offset;
    m_second += offset;
    return *this;
}

WVLine& WVLine::operator-=(const WVPoint& offset) {
    m_first -= offset;
    m_second -= offset;
    return *this;
}

bool WVLine::operator==(const WVLine& other) const {
    // Direction does not matter: (0,0)-(1,1) equals (1,1)-(0,0).
    return (m_first == other.m_first && m_second == other.m_second) ||
           (m_first == other.m_second && m_second == other.m_first);
}

bool WVLine::isEmpty() const {
    // Only a line with both ends at the origin is empty; a zero-length line elsewhere is not.
    return m_first == WVPoint() && m_second == WVPoint();
}

void WVLine::empty() {
    m_first = m_second = WVPoint();
}

}  // namespace Osk_Model
