/*
 * A copyable array of lines stored in a vector and addressed by int index. Reads outside the range
 * return a default line and writes outside it are ignored, so bad indices never fault. Lines can
 * be appended singly or in bulk, and shrink removes them from the end.
 */
#include <Osk_Model/WVLineArray.h>

#include <algorithm>

namespace Osk_Model {

WVLineArray::WVLineArray() = default;

WVLineArray::WVLineArray(const WVLineArray& other) = default;

WVLineArray& WVLineArray::operator=(const WVLineArray& other) {
    // Skips self-assignment.
    if (this != &other)
        m_elements = other.m_elements;
    return *this;
}

WVLineArray::~WVLineArray() = default;

int WVLineArray::getSize() const {
    return static_cast<int>(m_elements.size());
}

WVLine WVLineArray::getAt(int i) const {
    // Out-of-range reads return a default line, which cannot be told apart from a stored default
    // line.
    if (i < 0 || i >= getSize())
        return WVLine();
    return m_elements[static_cast<std::size_t>(i)];
}

void WVLineArray::setAt(int i, const WVLine& element) {
    if (i < 0 || i >= getSize())
        return;
    m_elements[static_cast<std::size_t>(i)] = element;
}

void WVLineArray::add(const WVLine& element) {
    m_elements.push_back(element);
}

void WVLineArray::add(const WVLineArray& other) {
    // Copied first: other may be this array.
    const std::vector<WVLine> added = other.m_elements;
    m_elements.insert(m_elements.end(), added.begin(), added.end());
}

void WVLineArray::clear() {
    m_elements.clear();
}

bool WVLineArray::contains(const WVLine& l) const {
    // Matching uses WVLine equality, so a reversed copy of a stored line is found.
    return std::find(m_elements.begin(), m_elements.end(), l) != m_elements.end();
}

void WVLineArray::shrink(int n) {
    if (n <= 0)
        return;
    // Removes at most the current size, e.g. shrink(5) on three lines leaves none.
    const std::size_t removed = std::min(static_cast<std::size_t>(n), m_elements.size());
    m_elements.resize(m_elements.size() - removed);
}

}  // namespace Osk_Model
