#pragma once
// A rectangle in pixel coordinates, kept normalized (left <= right, top <= bottom).

#include <Osk_Model/Export.h>
#include <Osk_Model/WVPoint.h>

namespace Osk_Model {

// Every constructor and setter that takes two corners or a corner and a size normalizes.
// Edges belong to the rectangle. Between startMerge and endMerge it is not normalized.
class OSK_MODEL_API WVRect {
public:
    WVRect();
    WVRect(int left, int top, int right, int bottom);
    WVRect(const WVPoint& a, const WVPoint& b);
    WVRect(const WVPoint& p, int width, int height);
    WVRect(const WVPoint& p, int size);               // a square from p to p + (size, size)
    WVRect(int before, const WVPoint& p, int after);  // p - (before, before) to p + (after, after)

    WVRect& setCoords(int left, int top, int right, int bottom);
    WVRect& setCoords(int before, const WVPoint& p, int after);
    WVRect& setPoints(const WVPoint& a, const WVPoint& b);
    WVRect& MakeSquare(const WVPoint& p, int size);

    int getLeft() const { return m_left; }
    int getTop() const { return m_top; }
    int getRight() const { return m_right; }
    int getBottom() const { return m_bottom; }
    int getWidth() const { return m_right - m_left; }
    int getHeight() const { return m_bottom - m_top; }
    WVPoint getLeftTop() const { return WVPoint(m_left, m_top); }
    WVPoint getRightTop() const { return WVPoint(m_right, m_top); }
    WVPoint getLeftBottom() const { return WVPoint(m_left, m_bottom); }
    WVPoint getRightBottom() const { return WVPoint(m_right, m_bottom); }
    void fetchCoords(int& left, int& top, int& right, int& bottom) const;
    void fetchPoints(WVPoint& leftTop, WVPoint& rightBottom) const;
    WVPoint getCenter() const;

    WVRect& setWidth(int width);     // keeps left
    WVRect& setHeight(int height);   // keeps top
    WVRect& expand(int dx, int dy);  // each side outward

    WVRect& operator+=(const WVPoint& offset);
    WVRect& operator-=(const WVPoint& offset);

    bool contains(const WVPoint& p) const;
    bool contains(const WVRect& other) const;
    bool intersects(const WVRect& other) const;  // touching edges count
    bool IsSquare() const;
    bool isEmpty() const;  // all four fields 0
    void empty();

    // Bounds of merged points and rectangles: startMerge, any number of merge calls,
    // endMerge (which gives (0, 0, 0, 0) when nothing was merged).
    void startMerge();
    void merge(const WVPoint& p);
    void merge(const WVRect& r);
    void endMerge();

    bool operator==(const WVRect& other) const;
    bool operator!=(const WVRect& other) const { return !(*this == other); }

private:
    void normalize();

    int m_left;
    int m_top;
    int m_right;
    int m_bottom;
};

}  // namespace Osk_Model
