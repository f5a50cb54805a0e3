#pragma once
// An elliptic arc in pixel coordinates: the rectangle of the full ellipse, a start and an end.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVRect.h>

namespace Osk_Model {

// The arc runs counter-clockwise on screen from the start point to the end point, both
// taken to lie on the ellipse.
class OSK_MODEL_API WVArc {
public:
    WVArc();
    // The rectangle is normalized; start and end are kept as given.
    WVArc(int left, int top, int right, int bottom, int sx, int sy, int ex, int ey);
    WVArc(const WVRect& rect, const WVPoint& start, const WVPoint& end);

    const WVRect& getRect() const { return m_rect; }
    const WVPoint& getStart() const { return m_start; }
    const WVPoint& getEnd() const { return m_end; }
    void setRect(const WVRect& rect) { m_rect = rect; }
    void setStart(const WVPoint& start) { m_start = start; }
    void setEnd(const WVPoint& end) { m_end = end; }

    WVArc& operator+=(const WVPoint& offset);
    WVArc& operator-=(const WVPoint& offset);
    bool operator==(const WVArc& other) const;
    bool operator!=(const WVArc& other) const { return !(*this == other); }

    bool isEmpty() const { return m_rect.isEmpty(); }  // start and end are not looked at

    // Start angle and counter-clockwise length in sixteenths of a degree; equal angles
    // give length 0, not a full turn.
    void getAngleStartAndLength(int& start, int& length) const;
    // The bounding rectangle of the arc itself; coinciding ends make a full ellipse.
    WVRect getBounds() const;

private:
    WVRect m_rect;  // of the full ellipse
    WVPoint m_start;
    WVPoint m_end;
};

}  // namespace Osk_Model
