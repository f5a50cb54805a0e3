/*
 * Stores untyped pointers in a vector and offers insertion, removal and replacement either by
 * index or by an existing pointer used as an anchor. Anchors are matched by identity, and the
 * first occurrence wins. Failure is reported through false, -1 or nullptr, and the array is left
 * unchanged.
 */
#include <Osk_Common/PtrArray.h>

#include <algorithm>

namespace Osk_Common {

// Linear search by address: -1 when absent, and the first index when the pointer is stored more
// than once.
int PtrArrayBase::getIndexBase(const void* p) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == p)
            return static_cast<int>(i);
    return -1;
}

// When the anchor is unknown, nothing is inserted.
bool PtrArrayBase::insertBase(const void* before, void* p) {
    const int at = getIndexBase(before);
    if (at < 0)
        return false;
    m_items.insert(m_items.begin() + at, p);
    return true;
}

bool PtrArrayBase::insertAfterBase(const void* after, void* p) {
    const int at = getIndexBase(after);
    if (at < 0)
        return false;
    m_items.insert(m_items.begin() + at + 1, p);
    return true;
}

// An index equal to the size appends; anything larger fails.
bool PtrArrayBase::insertAtBase(int i, void* p) {
    if (i < 0 || static_cast<std::size_t>(i) > m_items.size())
        return false;
    m_items.insert(m_items.begin() + i, p);
    return true;
}

bool PtrArrayBase::removeBase(const void* p) {
    const int at = getIndexBase(p);
    if (at < 0)
        return false;
    m_items.erase(m_items.begin() + at);
    return true;
}

// Both ends must be present, their order does not matter, and both are removed. For example,
// indexes 4 and 1 erase positions 1 to 4, which is four items.
bool PtrArrayBase::removeRangeBase(const void* first, const void* last) {
    const int from = getIndexBase(first);
    const int to = getIndexBase(last);
    if (from < 0 || to < 0)
        return false;
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    m_items.erase(m_items.begin() + lo, m_items.begin() + hi + 1);
    return true;
}

// Hands back the removed pointer, or nullptr for an index outside 0 to size-1.
void* PtrArrayBase::removeAtBase(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= m_items.size())
        return nullptr;
    void* p = m_items[static_cast<std::size_t>(i)];
    m_items.erase(m_items.begin() + i);
    return p;
}

// Replaces the item in place, but i == size appends, so the array can grow by one.
bool PtrArrayBase::setAtBase(int i, void* p) {
    if (i < 0 || static_cast<std::size_t>(i) > m_items.size())
        return false;
    if (static_cast<std::size_t>(i) == m_items.size())
        m_items.push_back(p);
    else
        m_items[static_cast<std::size_t>(i)] = p;
    return true;
}

}  // namespace Osk_Common
