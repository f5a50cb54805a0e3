/*
 * Implements the null wave object, which has no label and no bridge data. create makes one with a
 * given ID, clone copies through init, and accept calls the visitor's null method.
 */
#include <Osk_Model/WVNull.h>

#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVNull::WVNull() = default;

WVNull::WVNull(int id)
    : WVDataObject(id) {
}

WVNull::~WVNull() = default;

WVDataObject* WVNull::create(int id) {
    return new WVNull(id);
}

WVDataObject* WVNull::clone(IWVObjectSite& site) const {
    auto* copy = new WVNull();
    copy->init(site, *this);
    return copy;
}

void WVNull::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVNull(*this);
}

}  // namespace Osk_Model
