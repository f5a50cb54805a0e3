#pragma once
// A growable array of lines that owns its elements.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVLine.h>

#include <vector>

namespace Osk_Model {

// Indexed access is forgiving: reads out of range give a zero element, writes are ignored.
class OSK_MODEL_API WVLineArray {
public:
    WVLineArray();
    WVLineArray(const WVLineArray& other);
    WVLineArray& operator=(const WVLineArray& other);
    ~WVLineArray();

    int getSize() const;
    WVLine getAt(int i) const;
    WVLine operator[](int i) const { return getAt(i); }
    void setAt(int i, const WVLine& element);
    void add(const WVLine& element);
    void add(const WVLineArray& other);
    void clear();

    bool contains(const WVLine& l) const;  // equal in either direction
    // Removes the last n lines; all when n reaches the size, none when n <= 0.
    void shrink(int n);

private:
    std::vector<WVLine> m_elements;
};

}  // namespace Osk_Model
