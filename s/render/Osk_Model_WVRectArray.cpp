/*
 * Holds an ordered list of WVRect values in a vector. Index access is bounds-checked: reads return
 * a default rect and writes do nothing out of range. Elements can be appended singly or from
 * another array, cleared, or dropped from the end with shrink.
 */
#include <Osk_Model/WVRectArray.h>

#include <algorithm>

namespace Osk_Model {

WVRectArray::WVRectArray() = default;

WVRectArray::WVRectArray(const WVRectArray& other) = default;

// The self-check skips assigning the vector onto itself.
WVRectArray& WVRectArray::operator=(const WVRectArray& other) {
    if (this != &other)
        m_elements = other.m_elements;
    return *this;
}

WVRectArray::~WVRectArray() = default;

int WVRectArray::getSize() const {
    return static_cast<int>(m_elements.size());
}

// Out-of-range indices give a default WVRect, the all-zero rect.
WVRect WVRectArray::getAt(int i) const {
    if (i < 0 || i >= getSize())
        return WVRect();
    return m_elements[static_cast<std::size_t>(i)];
}

void WVRectArray::setAt(int i, const WVRect& element) {
    if (i < 0 || i >= getSize())
        return;
    m_elements[static_cast<std::size_t>(i)] = element;
}

void WVRectArray::add(const WVRect& element) {
    m_elements.push_back(element);
}

void WVRectArray::add(const WVRectArray& other) {
    // Copied first: other may be this array.
    const std::vector<WVRect> added = other.m_elements;
    m_elements.insert(m_elements.end(), added.begin(), added.end());
}

void WVRectArray::clear() {
    m_elements.clear();
}

// Removes up to n elements from the end, and never more than there are; e.g. 3 elements and n 5
// leave none. A zero or negative n leaves the array untouched.
void WVRectArray::shrink(int n) {
    if (n <= 0)
        return;
    const std::size_t removed = std::min(static_cast<std::size_t>(n), m_elements.size());
    m_elements.resize(m_elements.size() - removed);
}

}  // namespace Osk_Model
