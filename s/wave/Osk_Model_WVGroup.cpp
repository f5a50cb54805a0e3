/*
 * Implements the group, a compound wave object that holds other objects. Creation sets a default
 * label, clone copies through init, and accept dispatches to the visitor's group method. Insert
 * checks refuse some groups and give a message explaining the refusal.
 */
#include <Osk_Model/WVGroup.h>

#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVGroup::WVGroup() = default;

WVGroup::WVGroup(int id)
    : WVCompound(id) {
    setProperty("label", "New Group");
}

WVGroup::~WVGroup() = default;

WVDataObject* WVGroup::create(int id) {
    return new WVGroup(id);
}

WVDataObject* WVGroup::clone(IWVObjectSite& site) const {
    auto* copy = new WVGroup();
    copy->init(site, *this);
    return copy;
}

void WVGroup::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVGroup(*this);
}

// A non-group object is always accepted. A group is accepted only when isObjectAParent(this, obj)
// is false. The context argument is not used.
bool WVGroup::canUserInsertObject(const WVDataObject* obj, void*& /*context*/) const {
    if (dynamic_cast<const WVGroup*>(obj) == nullptr)
        return true;
    return !isObjectAParent(this, obj);
}

StringBase WVGroup::getRejectInsertMessage() {
    return "One or more items could not be inserted into the group,  groups are not allowed to be "
           "inserted into themselves or their children.";
}

}  // namespace Osk_Model
