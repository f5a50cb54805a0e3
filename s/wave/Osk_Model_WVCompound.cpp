/*
 * Keeps an ordered list of child wave objects that it does not own, making itself the parent of
 * each child it adds. m_childListVersion is bumped on each successful change so that cached
 * lookups, such as indices, can tell they are stale. On top of the list it offers a recursive
 * search by exact name and by wildcard pattern, forward or backward. Cloning copies children
 * deeply through an object site.
 */
#include <Osk_Model/WVCompound.h>

#include <Kiv/UT_STR.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVCompound::WVCompound() = default;

WVCompound::WVCompound(int id)
    : WVDataObject(id) {
}

// The children belong to the configuration; they may already be gone.
WVCompound::~WVCompound() = default;

WVDataObject* WVCompound::clone(IWVObjectSite& site) const {
    auto* copy = new WVCompound();
    copy->init(site, *this);
    return copy;
}

void WVCompound::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVCompound(*this);
}

// A plain compound accepts any insertion, so it has no reject message.
bool WVCompound::canUserInsertObject(const WVDataObject* /*obj*/, void*& /*context*/) const {
    return true;
}

StringBase WVCompound::getRejectInsertMessage() {
    return StringBase();
}

void WVCompound::clear() {
    // Parents are reset before the list is dropped, so no former child still points back here.
    for (WVDataObject* child : m_children)
        child->setParent(nullptr);
    m_children.clear();
    ++m_childListVersion;
}

void WVCompound::append(WVDataObject* obj) {
    // A null child is ignored and leaves the version unchanged.
    if (obj == nullptr)
        return;
    m_children.add(obj);
    obj->setParent(this);
    ++m_childListVersion;
}

bool WVCompound::insert(WVDataObject* before, WVDataObject* obj) {
    if (obj == nullptr || !m_children.insert(before, obj))
        return false;
    obj->setParent(this);
    ++m_childListVersion;
    return true;
}

bool WVCompound::insertAfter(WVDataObject* after, WVDataObject* obj) {
    if (obj == nullptr || !m_children.insertAfter(after, obj))
        return false;
    obj->setParent(this);
    ++m_childListVersion;
    return true;
}

bool WVCompound::remove(WVDataObject* first, WVDataObject* last) {
    if (first == nullptr || last == nullptr || !m_children.remove(first, last))
        return false;
    ++m_childListVersion;
    return true;
}

bool WVCompound::remove(WVDataObject* obj) {
    if (obj == nullptr || !m_children.remove(obj))
        return false;
    obj->setParent(nullptr);
    ++m_childListVersion;
    return true;
}

WVDataObject* WVCompound::getAt(int i) const {
    return m_children.getAt(i);
}

int WVCompound::getIndex(const WVDataObject* obj) const {
    return m_children.getIndex(const_cast<WVDataObject*>(obj));
}

int WVCompound::getSize() const {
    return m_children.getSize();
}

WVDataObject* WVCompound::operator[](int i) const {
    return getAt(i);
}

void WVCompound::setAt(int i, WVDataObject* obj) {
    if (obj == nullptr || !m_children.setAt(i, obj))
        return;
    obj->setParent(this);
    ++m_childListVersion;
}

// The search is depth first, testing an object before its children. Results come in list order,
// each compound ahead of its own nested matches.
void WVCompound::find(const StringBase& name, Osk_Common::PtrArray<WVDataObject*>& results) const {
    const int size = getSize();
    for (int i = 0; i < size; ++i) {
        WVDataObject* child = getAt(i);
        if (child == nullptr)
            continue;
        if (child->getName() == name)
            results.add(child);
        if (auto* compound = dynamic_cast<const WVCompound*>(child))
            compound->find(name, results);
    }
}

namespace {

bool matches(const WVDataObject& obj, const StringBase& pattern, bool caseSensitive,
             bool matchName) {
    if (matchName) {
        const StringBase& name = obj.getName();
        // Match and IMatch return 1 on a match. With matchName the object name is tested;
        // otherwise the name from ModelHelper::getDisplayName is used.
        return (caseSensitive ? UT_STR::Match(name.c_str(), pattern.c_str())
                              : UT_STR::IMatch(name.c_str(), pattern.c_str())) == 1;
    }
    const StringBase name = ModelHelper::getDisplayName(&obj);
    return (caseSensitive ? UT_STR::Match(name.c_str(), pattern.c_str())
                          : UT_STR::IMatch(name.c_str(), pattern.c_str())) == 1;
}

// Tests the children of `container` from index `first` on (backwards when not
// `forward`). In both directions an object is tested before its children;
// only compounds whose children are present are entered.
WVDataObject* searchFrom(const WVCompound& container, int first, bool forward,
                         const StringBase& pattern, bool caseSensitive, bool matchName) {
    const int step = forward ? 1 : -1;
    // The loop never leaves container: once its last (or first) child is passed, the search ends
    // without moving on to the container's siblings.
    for (int i = first; i >= 0 && i < container.getSize(); i += step) {
        WVDataObject* child = container.getAt(i);
        if (child == nullptr)
            continue;
        if (matches(*child, pattern, caseSensitive, matchName))
            return child;
        auto* compound = dynamic_cast<const WVCompound*>(child);
        if (compound == nullptr)
            continue;
        const int size = compound->getSize();
        if (size <= 0)
            continue;
        // Going backward, a child compound is entered at its last child, so nested objects are
        // also searched from the end.
        if (WVDataObject* hit = searchFrom(*compound, forward ? 0 : size - 1, forward, pattern,
                                           caseSensitive, matchName))
            return hit;
    }
    return nullptr;
}

}  // namespace

WVDataObject* WVCompound::match(const WVDataObject* start, const StringBase& pattern,
                                bool caseSensitive, bool matchName) const {
    const WVCompound* container =
        start != nullptr && start->getParent() != nullptr ? start->getParent() : this;
    // The index is inclusive, so start itself is tested first and returned if it matches; a caller
    // looking for the next match must begin past it. Without start, the search begins at the first
    // child.
    const int first = start != nullptr ? container->getIndex(start) : 0;
    return searchFrom(*container, first, true, pattern, caseSensitive, matchName);
}

WVDataObject* WVCompound::matchBackward(const WVDataObject* start, const StringBase& pattern,
                                        bool caseSensitive, bool matchName) const {
    const WVCompound* container =
        start != nullptr && start->getParent() != nullptr ? start->getParent() : this;
    // Without start, the search begins at the last child.
    const int first = start != nullptr ? container->getIndex(start) : container->getSize() - 1;
    return searchFrom(*container, first, false, pattern, caseSensitive, matchName);
}

// Properties and name are copied first, then the children are cloned through the same site.
void WVCompound::init(IWVObjectSite& site, const WVCompound& other) {
    WVDataObject::init(site, other);
    cloneChildren(site, other);
}

void WVCompound::cloneChildren(IWVObjectSite& site, const WVCompound& other) {
    for (int i = 0; i < other.getSize(); ++i) {
        const WVDataObject* child = other.getAt(i);
        if (child == nullptr)
            continue;
        // Each child makes its own copy, so nested compounds are copied to any depth.
        WVDataObject* copy = child->clone(site);
        copy->setParent(this);
        append(copy);
    }
}

}  // namespace Osk_Model
