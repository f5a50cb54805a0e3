#pragma once
// A line segment between two points in pixel coordinates.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVRect.h>

namespace Osk_Model {

// The points keep their order unless orderPoints is called; equality ignores the order.
class OSK_MODEL_API WVLine {
public:
    WVLine();
    WVLine(int x1, int y1, int x2, int y2);
    WVLine(const WVPoint& a, const WVPoint& b);
    WVLine(const WVPoint& p, int dx, int dy);  // from p to p + (dx, dy)

    // The first point for index 0, the second for any other index.
    WVPoint& operator[](int i) { return i == 0 ? m_first : m_second; }
    const WVPoint& operator[](int i) const { return i == 0 ? m_first : m_second; }
    WVPoint getPoint(int i) const { return (*this)[i]; }
    void fetchPoints(WVPoint& a, WVPoint& b) const;
    void setPoint(int i, const WVPoint& p);
    void setPoints(const WVPoint& a, const WVPoint& b);
    // point: 0 for the first, other for the second; coord: 0 for x, other for y.
    void setCoord(int point, int coord, int value);

    // Left point first; on a vertical segment the upper one first.
    void orderPoints();
    // The end that is not p: the second point when p is the first, else the first.
    WVPoint getOtherEnd(const WVPoint& p) const;

    bool isHorizontal() const { return m_first.y == m_second.y; }
    bool isVertical() const { return m_first.x == m_second.x; }
    // Exact diagonals only (a zero-length segment counts).
    bool isMultipleOf45() const;
    // Shares an end point with the other segment and continues it in a straight line.
    bool joinsAt180Degrees(const WVLine& other) const;
    WVRect getBounds() const;

    WVLine& operator+=(const WVPoint& offset);
    WVLine& operator-=(const WVPoint& offset);

    // Same end points in either order.
    bool operator==(const WVLine& other) const;
    bool operator!=(const WVLine& other) const { return !(*this == other); }

    bool isEmpty() const;  // all four coordinates 0
    void empty();

private:
    WVPoint m_first;
    WVPoint m_second;
};

}  // namespace Osk_Model
