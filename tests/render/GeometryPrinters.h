/*
 * Gives googletest PrintTo overloads for points, rectangles and lines. They sit in the types' own
 * namespace, so argument-dependent lookup finds them whenever a failing assertion prints one of
 * these values.
 */
#pragma once
// Readable failure messages for the geometry types.

#include <Osk_Model/WVArc.h>
#include <Osk_Model/WVLine.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVRect.h>

#include <ostream>

namespace Osk_Model {

inline void PrintTo(const WVPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

inline void PrintTo(const WVRect& r, std::ostream* os) {
    *os << "[" << r.getLeft() << ", " << r.getTop() << ", " << r.getRight() << ", " << r.getBottom()
        << "]";
}

inline void PrintTo(const WVLine& l, std::ostream* os) {
    // A line prints as its two ends joined by a dash, for example (1, 2)-(4, -2).
    PrintTo(l[0], os);
    *os << "-";
    PrintTo(l[1], os);
}

}  // namespace Osk_Model
