#pragma once
// A circle in pixel coordinates, stored as its bounding square.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVRect.h>

namespace Osk_Model {

class OSK_MODEL_API WVcircle {
public:
    WVcircle();
    WVcircle(int cx, int cy, int radius);
    WVcircle(const WVPoint& centre, int radius);
    // The largest square in the rectangle's left-top corner.
    explicit WVcircle(const WVRect& bounds);

    void setBounds(const WVRect& bounds);  // as the constructor from a rectangle
    const WVRect& getBounds() const { return m_bounds; }
    WVPoint getCenter() const { return m_bounds.getCenter(); }
    int getRadius() const;

    // Moves the square so that its centre lands on the point.
    void setCenter(const WVPoint& centre);
    void setCenter(int cx, int cy);
    // Moves each side outward (inward for a smaller radius) by half the change of diameter.
    void setRadius(int radius);

    bool isEmpty() const { return m_bounds.isEmpty(); }
    bool operator==(const WVcircle& other) const { return m_bounds == other.m_bounds; }
    bool operator!=(const WVcircle& other) const { return !(*this == other); }
    WVcircle& operator+=(const WVPoint& offset);
    WVcircle& operator-=(const WVPoint& offset);

private:
    WVRect m_bounds;  // left, top, right, bottom of the bounding square
};

}  // namespace Osk_Model
