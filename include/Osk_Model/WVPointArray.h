#pragma once
// A growable array of points that owns its elements.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVRect.h>

#include <vector>

namespace Osk_Model {

// Indexed access is forgiving: reads out of range give a zero element, writes are ignored.
class OSK_MODEL_API WVPointArray {
public:
    WVPointArray();
    WVPointArray(const WVPointArray& other);
    WVPointArray& operator=(const WVPointArray& other);
    ~WVPointArray();

    int getSize() const;
    WVPoint getAt(int i) const;
    WVPoint operator[](int i) const { return getAt(i); }
    void setAt(int i, const WVPoint& element);
    void add(const WVPoint& element);
    void add(const WVPointArray& other);
    void clear();

    bool contains(const WVPoint& p) const;
    // Any point inside the rectangle, edges included.
    bool hasContainee(const WVRect& r) const;
    // The smallest rectangle holding all points; (0, 0, 0, 0) for no points.
    WVRect getBounds() const;
    void sort();                   // by x, then y
    void removeDuplicatePoints();  // sorts, then keeps one of each run of equal points
    // Truncates to n points, or appends copies of fill up to n.
    void setSize(int n, const WVPoint& fill);

private:
    std::vector<WVPoint> m_elements;
};

}  // namespace Osk_Model
