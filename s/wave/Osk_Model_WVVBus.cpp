/*
 * A virtual bus gathers logic objects, logic vectors and other buses from one simulation and
 * presents them as a single data object. Every change to its members sets a modified flag on this
 * bus and on each enclosing bus. getDataObject then rebuilds the bus data object lazily, through
 * the simulation's reader, from the members' data objects, and caches it until the next change.
 * The cached object is released before each rebuild and in the destructor. Insert checks pass a
 * context pointer between the calls of one batch, so that every member comes from the same
 * simulation.
 */
#include <Osk_Model/WVVBus.h>

#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVDataObjectVisitor.h>
#include <Osk_Model/WVLogic.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>

#include <vector>

namespace Osk_Model {

WVVBus::WVVBus() = default;

WVVBus::WVVBus(int id)
    : WVCompound(id) {
    setProperty("label", "New Virtual Bus");
}

WVVBus::~WVVBus() {
    releaseBusDataObject();
}

WVDataObject* WVVBus::create(int id) {
    return new WVVBus(id);
}

WVDataObject* WVVBus::clone(IWVObjectSite& site) const {
    auto* copy = new WVVBus();
    // Appending the cloned members marks the copy modified: it builds its own
    // data object and never shares this bus's.
    copy->init(site, *this);
    // Bridge data is copied after init, in the same order WVScalar::init uses.
    copy->initBridgeData(site, *this);
    return copy;
}

void WVVBus::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVVBus(*this);
}

namespace {

// A one-dimensional array whose elements are logic bits: a vector.
bool isLogicVector(const WVArray& array) {
    // With no data object bound there is no type to inspect, so the array is not accepted as a
    // vector.
    const Tolvan::IDataObj* data = array.getDataObject();
    if (data == nullptr)
        return false;
    const Tolvan::IType* type = data->getType();
    // Only array types get past this check. An array whose element type is not logic fails the
    // check below.
    if (type == nullptr || !type->isInstanceOf(Tolvan::kArrayTypeId))
        return false;
    const Tolvan::IType* element = type->getElementType();
    return element != nullptr && element->isInstanceOf(Tolvan::kLogicTypeId);
}

}  // namespace

bool WVVBus::canUserInsertObject(const WVDataObject* obj, void*& context) const {
    // Any kind other than the three tested below leaves kindOk false.
    bool kindOk = false;
    // A bus is accepted only when isObjectAParent(this, bus) is false.
    if (auto* bus = dynamic_cast<const WVVBus*>(obj))
        kindOk = !isObjectAParent(this, bus);
    else if (dynamic_cast<const WVLogic*>(obj) != nullptr)
        kindOk = true;
    else if (auto* array = dynamic_cast<const WVArray*>(obj))
        kindOk = isLogicVector(*array);

    // Every member must come from the same simulation: the bus's own, or
    // that of the objects accepted before in this batch.
    auto* bridge = dynamic_cast<const WVBridgeData*>(obj);
    // An object without bridge data is refused outright, whatever its kind.
    if (bridge == nullptr)
        return false;
    IDbRef* ref = bridge->getDbRef();
    // With no simulation reference only the kind decides, and context is left as it was.
    if (ref == nullptr)
        return kindOk;
    bool sourceOk = true;
    // If the bus has its own reference, the object must match it; otherwise it must match the
    // reference left by an earlier object of the batch. The first object of a batch where neither
    // exists sets the reference.
    if (getDbRef() != nullptr)
        sourceOk = ref == getDbRef();
    else if (context != nullptr)
        sourceOk = ref == static_cast<IDbRef*>(context);
    // The reference is recorded even when the object is refused. For objects from A and then B,
    // context ends at B and the second object fails.
    context = ref;
    return kindOk && sourceOk;
}

StringBase WVVBus::getRejectInsertMessage() {
    return "One or more items could not be inserted into the virtual bus.  A virtual bus can hold "
           "only logic objects, one-dimensional arrays of logic objects, and virtual buses, all of "
           "which must come from the same simulation.  Additionally, virtual buses are not allowed "
           "to be inserted into themselves or their children.";
}

void WVVBus::clear() {
    // Marks this bus and its enclosing buses, so the next getDataObject rebuilds; the other
    // mutators below do the same.
    setModified(true);
    WVCompound::clear();
}

void WVVBus::append(WVDataObject* obj) {
    setModified(true);
    WVCompound::append(obj);
}

bool WVVBus::insert(WVDataObject* before, WVDataObject* obj) {
    setModified(true);
    return WVCompound::insert(before, obj);
}

bool WVVBus::insertAfter(WVDataObject* after, WVDataObject* obj) {
    setModified(true);
    return WVCompound::insertAfter(after, obj);
}

bool WVVBus::remove(WVDataObject* first, WVDataObject* last) {
    setModified(true);
    return WVCompound::remove(first, last);
}

bool WVVBus::remove(WVDataObject* obj) {
    setModified(true);
    return WVCompound::remove(obj);
}

// The data object passed in is ignored, because a bus builds its own from its members in
// getDataObject.
void WVVBus::setDataObject(const Tolvan::IDataObj* /*data*/) {
}

// The walk goes up while each parent is a bus, so a change deep inside nested buses marks every
// enclosing bus. It stops at the first parent that is not a bus.
void WVVBus::setModified(bool modified) {
    m_modified = modified;
    for (auto* bus = dynamic_cast<WVVBus*>(getParent()); bus != nullptr;
         bus = dynamic_cast<WVVBus*>(bus->getParent()))
        bus->m_modified = modified;
}

// This method is const, yet it clears the cache, so the cache must be mutable for getDataObject to
// replace it during a const call.
void WVVBus::releaseBusDataObject() const {
    if (m_busDataObj != nullptr)
        m_busDataObj->release();
    m_busDataObj = nullptr;
}

const Tolvan::IDataObj* WVVBus::getDataObject() const {
    // If nothing changed since the last build, the cached object is returned, and it may be null.
    if (!m_modified)
        return m_busDataObj;

    releaseBusDataObject();
    // The simulation reference is recomputed on every rebuild; it comes from the first member that
    // has one.
    m_dbRef = nullptr;
    std::vector<const Tolvan::IDataObj*> members;
    const int size = getSize();
    members.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        // Members without bridge data are skipped and add no bits.
        auto* bridge = dynamic_cast<const WVBridgeData*>(getAt(i));
        if (bridge == nullptr)
            continue;
        // A member bus rebuilds its own data object here when it changed.
        if (const Tolvan::IDataObj* data = bridge->getDataObject())
            members.push_back(data);
        if (m_dbRef == nullptr)
            m_dbRef = bridge->getDbRef();
    }
    // A bus of no bits has no data object.
    if (m_dbRef != nullptr && !members.empty()) {
        // A missing database or reader leaves the bus without a data object. The flag is still
        // cleared below, so no new attempt is made until the next change.
        if (IDatabase* database = m_dbRef->getDatabase())
            if (Tolvan::IReader* reader = database->getReader())
                m_busDataObj = reader->createBusDataObj(members);
    }
    m_modified = false;
    return m_busDataObj;
}

}  // namespace Osk_Model
