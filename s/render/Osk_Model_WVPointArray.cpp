/*
 * Holds an ordered list of WVPoint values in a vector. Index access is bounds-checked: reads
 * return a default point and writes do nothing when the index is out of range. Besides appending,
 * clearing and resizing, it searches for an equal point or for any point inside a WVRect. It
 * computes the points' bounding WVRect through the rect's startMerge, merge and endMerge sequence,
 * and it can sort the points and drop duplicates.
 */
#include <Osk_Model/WVPointArray.h>

#include <algorithm>

namespace Osk_Model {

WVPointArray::WVPointArray() = default;

WVPointArray::WVPointArray(const WVPointArray& other) = default;

// The self-check skips assigning the vector onto itself.
WVPointArray& WVPointArray::operator=(const WVPointArray& other) {
    if (this != &other)
        m_elements = other.m_elements;
    return *this;
}

WVPointArray::~WVPointArray() = default;

int WVPointArray::getSize() const {
    return static_cast<int>(m_elements.size());
}

// An index below zero or at or past the size gives a default-constructed WVPoint, not an error, so
// callers cannot tell it from a stored default point.
WVPoint WVPointArray::getAt(int i) const {
    if (i < 0 || i >= getSize())
        return WVPoint();
    return m_elements[static_cast<std::size_t>(i)];
}

// Out-of-range indices are ignored silently; the array never grows here.
void WVPointArray::setAt(int i, const WVPoint& element) {
    if (i < 0 || i >= getSize())
        return;
    m_elements[static_cast<std::size_t>(i)] = element;
}

void WVPointArray::add(const WVPoint& element) {
    m_elements.push_back(element);
}

void WVPointArray::add(const WVPointArray& other) {
    // Copied first: other may be this array.
    const std::vector<WVPoint> added = other.m_elements;
    m_elements.insert(m_elements.end(), added.begin(), added.end());
}

void WVPointArray::clear() {
    m_elements.clear();
}

bool WVPointArray::contains(const WVPoint& p) const {
    return std::find(m_elements.begin(), m_elements.end(), p) != m_elements.end();
}

bool WVPointArray::hasContainee(const WVRect& r) const {
    return std::any_of(m_elements.begin(), m_elements.end(),
                       [&r](const WVPoint& p) { return r.contains(p); });
}

// With no points, startMerge leaves the rect inverted (left above right) and endMerge turns that
// into the all-zero rect. One point gives a rect whose corners are both that point.
WVRect WVPointArray::getBounds() const {
    WVRect bounds;
    bounds.startMerge();
    for (const WVPoint& p : m_elements)
        bounds.merge(p);
    bounds.endMerge();
    return bounds;
}

void WVPointArray::sort() {
    std::sort(m_elements.begin(), m_elements.end());
}

// std::unique only removes adjacent equal elements, so the sort must come first. As a side effect,
// the surviving points end up in sorted order, not insertion order.
void WVPointArray::removeDuplicatePoints() {
    sort();
    m_elements.erase(std::unique(m_elements.begin(), m_elements.end()), m_elements.end());
}

// A negative n is treated as zero and clears the array. Growing appends copies of fill.
void WVPointArray::setSize(int n, const WVPoint& fill) {
    m_elements.resize(static_cast<std::size_t>(std::max(n, 0)), fill);
}

}  // namespace Osk_Model
