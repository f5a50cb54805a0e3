#include <Osk_Model/WVArc.h>

#include <Osk_Model/WVFiguresHelper.h>

#include <algorithm>

namespace Osk_Model {

namespace {

// Quadrant on screen around the centre: 0 upper right, 1 upper left, 2 lower left,
// 3 lower right; the axes belong to the upper and right quadrants.
int quadrant(const WVPoint& p, int cx, int cy) {
    if (p.y <= cy)
        return p.x >= cx ? 0 : 1;
    return p.x < cx ? 2 : 3;
}

}  // namespace

WVArc::WVArc() = default;

WVArc::WVArc(int left, int top, int right, int bottom, int sx, int sy, int ex, int ey)
    : m_rect(left, top, right, bottom)
    , m_start(sx, sy)
    , m_end(ex, ey) {
}

WVArc::WVArc(const WVRect& rect, const WVPoint& start, const WVPoint& end)
    : m_rect(rect)
    , m_start(start)
    , m_end(end) {
}

WVArc& WVArc::operator+=(const WVPoint& offset) {
    m_rect += offset;
    m_start += offset;
    m_end += offset;
    return *this;
}

WVArc& WVArc::operator-=(const WVPoint& offset) {
    m_rect -= offset;
    m_start -= offset;
    m_end -= offset;
    return *this;
}

bool WVArc::operator==(const WVArc& other) const {
    return m_rect == other.m_rect && m_start == other.m_start && m_end == other.m_end;
}

void WVArc::getAngleStartAndLength(int& start, int& length) const {
    const double pi = WVFiguresHelper::PI;
    const WVPoint c(m_rect.getLeft() + m_rect.getWidth() / 2,
                    m_rect.getTop() + m_rect.getHeight() / 2);
    // Screen y grows downwards: flip it so that angles run counter-clockwise on screen.
    const double a1 = WVFiguresHelper::getAngle(static_cast<double>(m_start.x) - c.x,
                                                static_cast<double>(c.y) - m_start.y);
    double a2 = WVFiguresHelper::getAngle(static_cast<double>(m_end.x) - c.x,
                                          static_cast<double>(c.y) - m_end.y);
    if (a1 > a2)
        a2 += 2 * pi;
    start = static_cast<int>(a1 * 180 * 16 / pi);
    length = static_cast<int>(16 * (180 * (a2 - a1)) / pi);
}

WVRect WVArc::getBounds() const {
    const int cx = (m_rect.getLeft() + m_rect.getRight()) / 2;
    const int cy = (m_rect.getTop() + m_rect.getBottom()) / 2;
    const int qs = quadrant(m_start, cx, cy);
    int qe = quadrant(m_end, cx, cy);

    int left = std::min(m_start.x, m_end.x);
    int right = std::max(m_start.x, m_end.x);
    int top = std::min(m_start.y, m_end.y);
    int bottom = std::max(m_start.y, m_end.y);

    if (qs == qe) {
        // Counter-clockwise runs leftwards in the upper half and rightwards in the lower:
        // an end behind the start in that direction means the arc goes all the way round.
        const bool upper = m_start.y <= cy;
        if ((upper && m_start.x <= m_end.x) || (!upper && m_start.x >= m_end.x))
            return WVRect(m_rect.getLeft(), m_rect.getTop(), m_rect.getRight(), m_rect.getBottom());
        return WVRect(left, top, right, bottom);
    }
    if (qe < qs)
        qe += 4;
    if (qe >= 4)
        right = m_rect.getRight();  // passes 0 degrees
    if (qs == 0 || qe >= 5)
        top = m_rect.getTop();  // passes 90 degrees
    if ((qs <= 1 && qe >= 2) || qe >= 6)
        left = m_rect.getLeft();  // passes 180 degrees
    if ((qs <= 2 && qe >= 3) || qe >= 7)
        bottom = m_rect.getBottom();  // passes 270 degrees
    return WVRect(left, top, right, bottom);
}

}  // namespace Osk_Model
