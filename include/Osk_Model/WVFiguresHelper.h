#pragma once
// Angles, distances, intersections and arcs for the geometry types in pixel coordinates.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVLine.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVRect.h>

namespace Osk_Model {

// Static operations only. Where an angle is computed from screen coordinates, y is
// flipped so that angles run counter-clockwise as seen on screen.
class OSK_MODEL_API WVFiguresHelper {
public:
    // The angles of the drawing code use exactly this value.
    static constexpr double PI = 3.1415926;

    WVFiguresHelper() = delete;

    // Angle of the vector in radians in [0, 2 PI), dy positive upwards; the zero vector
    // gives 3 PI / 2.
    static double getAngle(double dx, double dy);
    // Euclidean distance rounded to the nearest integer.
    static int distanceOfPoints(const WVPoint& a, const WVPoint& b);
    // Side of p relative to the line a -> b: 0 on it, otherwise -1 or 1.
    static int posOfPoint2Line(const WVPoint& p, const WVPoint& a, const WVPoint& b);
    // Distance of p from the line through a and b, rounded; -1 when a equals b.
    static int distanceOfPoint2Line(const WVPoint& p, const WVPoint& a, const WVPoint& b);

    static void circleRadius2Rect(int r, const WVPoint& c, WVPoint* lt, WVPoint* rb);
    static void circleDiameter2Rect(const WVPoint& a, const WVPoint& b, WVPoint* lt, WVPoint* rb);
    static void circleRect2Radius(const WVPoint& a, const WVPoint& b, WVPoint* centre, int* r);

    // p lies on the horizontal or vertical segment l, ends included.
    static bool isPointOnVHLine(const WVPoint& p, const WVLine& l);
    // Intersection of two lines, each a point and a direction: 1 with the point in out,
    // or 0 for none, for parallel lines and for an intersection out of reach.
    static int intersectPointOfLines(const WVPoint& p1, double dx1, double dy1, const WVPoint& p2,
                                     double dx2, double dy2, WVPoint* out);
    // The point halfway along the arc of the circle in the rectangle's left-top corner.
    static WVPoint getArcThirdPoint(const WVRect& r, const WVPoint& start, const WVPoint& end);
    // The square around the circle through three points; (0, 0, 0, 0) when there is none.
    static WVRect arcGetBoundBox(const WVPoint& a, const WVPoint& b, const WVPoint& c);
};

}  // namespace Osk_Model
