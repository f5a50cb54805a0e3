/*
 * Implements the scalar wave object that the factory uses for every non-logic value kind. create
 * makes one with a given ID, clone copies through the scalar init so that bridge data comes along,
 * and accept calls the visitor's method for this type.
 */
#include <Osk_Model/WVOtherScalar.h>

#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVOtherScalar::WVOtherScalar() = default;

WVOtherScalar::WVOtherScalar(int id)
    : WVScalar(id) {
}

WVOtherScalar::~WVOtherScalar() = default;

WVDataObject* WVOtherScalar::create(int id) {
    return new WVOtherScalar(id);
}

WVDataObject* WVOtherScalar::clone(IWVObjectSite& site) const {
    auto* copy = new WVOtherScalar();
    copy->init(site, *this);
    return copy;
}

void WVOtherScalar::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVOtherScalar(*this);
}

}  // namespace Osk_Model
