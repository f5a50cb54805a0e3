#pragma once
// Ordered arrays of pointers. PtrArray owns nothing; OwnPtrArray deletes its
// elements when destroyed.

#include <Osk_Common/Export.h>

#include <cstddef>
#include <type_traits>
#include <vector>

namespace Osk_Common {

// Untyped store shared by every PtrArray.
class OSK_COMMON_API PtrArrayBase {
public:
    PtrArrayBase() = default;
    PtrArrayBase(const PtrArrayBase&) = default;
    PtrArrayBase& operator=(const PtrArrayBase&) = default;
    virtual ~PtrArrayBase() = default;

    int getSize() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // Empties the array; deletes nothing.
    void clear() { m_items.clear(); }
    void reserve(int n) { m_items.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }

protected:
    int addBase(void* p) {
        m_items.push_back(p);
        return static_cast<int>(m_items.size()) - 1;
    }
    bool insertBase(const void* before, void* p);
    bool insertAfterBase(const void* after, void* p);
    bool removeBase(const void* p);
    bool removeRangeBase(const void* first, const void* last);
    void* getAtBase(int i) const {
        return i >= 0 && static_cast<std::size_t>(i) < m_items.size()
                   ? m_items[static_cast<std::size_t>(i)]
                   : nullptr;
    }
    int getIndexBase(const void* p) const;
    // Stores p at i; appends when i is the size; false outside that.
    bool setAtBase(int i, void* p);
    bool insertAtBase(int i, void* p);
    void* removeAtBase(int i);

    std::vector<void*> m_items;
};

template <typename P> class PtrArray : public PtrArrayBase {
    static_assert(std::is_pointer<P>::value, "PtrArray holds pointers");
    using Mutable = void*;

public:
    PtrArray() = default;

    int add(P p) { return addBase(toVoid(p)); }
    // Puts p just before `before`; false when `before` is absent.
    bool insert(P before, P p) { return insertBase(toVoid(before), toVoid(p)); }
    bool insertAfter(P after, P p) { return insertAfterBase(toVoid(after), toVoid(p)); }
    bool insertAt(int i, P p) { return insertAtBase(i, toVoid(p)); }
    // True only when p was present.
    bool remove(P p) { return removeBase(toVoid(p)); }
    // Removes the run from first through last.
    bool remove(P first, P last) { return removeRangeBase(toVoid(first), toVoid(last)); }
    P removeAt(int i) { return static_cast<P>(removeAtBase(i)); }
    // Null for any index outside 0 to size - 1.
    P getAt(int i) const { return static_cast<P>(getAtBase(i)); }
    P operator[](int i) const { return getAt(i); }
    int getIndex(P p) const { return getIndexBase(toVoid(p)); }
    bool setAt(int i, P p) { return setAtBase(i, toVoid(p)); }
    bool contains(P p) const { return getIndex(p) >= 0; }

    class const_iterator {
    public:
        explicit const_iterator(std::vector<void*>::const_iterator it)
            : m_it(it) {}
        P operator*() const { return static_cast<P>(*m_it); }
        const_iterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_it != o.m_it; }
        bool operator==(const const_iterator& o) const { return m_it == o.m_it; }

    private:
        std::vector<void*>::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

private:
    static void* toVoid(P p) { return const_cast<void*>(static_cast<const void*>(p)); }
};

template <typename P> class OwnPtrArray : public PtrArray<P> {
public:
    OwnPtrArray() = default;
    OwnPtrArray(const OwnPtrArray&) = delete;
    OwnPtrArray& operator=(const OwnPtrArray&) = delete;
    ~OwnPtrArray() override { deleteAll(); }

    // Deletes every element, last first, and empties the array.
    void deleteAll() {
        while (!this->isEmpty())
            delete this->removeAt(this->getSize() - 1);
    }
};

}  // namespace Osk_Common
