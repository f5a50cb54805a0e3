#include <Osk_Model/WVArray.h>

#include <Osk_Model/IWVObjectSite.h>
#include <Osk_Model/WVDataObjectVisitor.h>
#include <Tolvan/IDataObj.h>

namespace Osk_Model {

WVArray::WVArray() = default;

WVArray::WVArray(int id)
    : WVCompound(id) {
}

WVArray::~WVArray() = default;

WVDataObject* WVArray::create(int id) {
    return new WVArray(id);
}

WVDataObject* WVArray::clone(IWVObjectSite& site) const {
    auto* copy = new WVArray();
    copy->WVDataObject::init(site, *this);
    // The copy makes any missing elements through this array's site, not the
    // one it is cloned with.
    copy->m_childInstalled = m_childInstalled;
    copy->m_site = m_site;
    copy->cloneChildren(site, *this);
    copy->initBridgeData(site, *this);
    return copy;
}

void WVArray::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVArray(*this);
}

bool WVArray::canUserInsertObject(const WVDataObject* /*obj*/, void*& /*context*/) const {
    return false;
}

StringBase WVArray::getRejectInsertMessage() {
    return "The item(s) could not be inserted into the wave object.  The contents of the "
           "destination wave object are not modifiable.";
}

void WVArray::installChildren() const {
    if (m_childInstalled || m_site == nullptr)
        return;
    auto* data = dynamic_cast<const Tolvan::ICompoundDataObj*>(getDataObject());
    if (data == nullptr)
        return;
    // Reading an element makes the elements: the array is never a const
    // object, only reached through const paths.
    auto* self = const_cast<WVArray*>(this);
    const int count = data->getNumChildren();
    if (count > 0 && m_cacheVersion == getChildListVersion())
        m_indexCache.reserve(m_indexCache.size() + static_cast<std::size_t>(count));
    // Set first, so that a site that reads this array while it makes an
    // element does not start making them all over again.
    m_childInstalled = true;
    for (int i = 0; i < count; ++i)
        m_site->createChildWVObject(getDbRef(), data->getChild(i), self);
}

WVDataObject* WVArray::getAt(int i) const {
    installChildren();
    return WVCompound::getAt(i);
}

int WVArray::getIndex(const WVDataObject* obj) const {
    installChildren();
    if (m_cacheVersion != getChildListVersion()) {
        m_indexCache.clear();
        m_cacheVersion = getChildListVersion();
    }
    const auto it = m_indexCache.find(obj);
    if (it != m_indexCache.end())
        return it->second;
    const int index = WVCompound::getIndex(obj);
    m_indexCache.emplace(obj, index);
    return index;
}

void WVArray::append(WVDataObject* obj) {
    const bool cacheCurrent = m_cacheVersion == getChildListVersion();
    const int index = getSize();
    WVCompound::append(obj);
    if (obj == nullptr || !cacheCurrent)
        return;
    // Record the new element so that asking for its index never scans; a
    // stranger remembered as absent is forgotten.
    m_indexCache[obj] = index;
    m_cacheVersion = getChildListVersion();
}

}  // namespace Osk_Model
