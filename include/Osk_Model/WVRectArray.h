#pragma once
// A growable array of rectangles that owns its elements.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVRect.h>

#include <vector>

namespace Osk_Model {

// Indexed access is forgiving: reads out of range give a zero element, writes are ignored.
class OSK_MODEL_API WVRectArray {
public:
    WVRectArray();
    WVRectArray(const WVRectArray& other);
    WVRectArray& operator=(const WVRectArray& other);
    ~WVRectArray();

    int getSize() const;
    WVRect getAt(int i) const;
    WVRect operator[](int i) const { return getAt(i); }
    void setAt(int i, const WVRect& element);
    void add(const WVRect& element);
    void add(const WVRectArray& other);
    void clear();

    // Removes the last n rectangles; all when n reaches the size, none when n <= 0.
    void shrink(int n);

private:
    std::vector<WVRect> m_elements;
};

}  // namespace Osk_Model
