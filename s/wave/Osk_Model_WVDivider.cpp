/*
 * Implements the divider wave object. create makes one with a given ID and the label "New
 * Divider", clone copies another divider through init, and accept dispatches to the visitor's
 * divider method.
 */
#include <Osk_Model/WVDivider.h>

#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVDivider::WVDivider() = default;

WVDivider::WVDivider(int id)
    : WVDataObject(id) {
    setProperty("label", "New Divider");
}

WVDivider::~WVDivider() = default;

WVDataObject* WVDivider::create(int id) {
    return new WVDivider(id);
}

WVDataObject* WVDivider::clone(IWVObjectSite& site) const {
    auto* copy = new WVDivider();
    copy->init(site, *this);
    return copy;
}

void WVDivider::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVDivider(*this);
}

}  // namespace Osk_Model
