/*
 * Implements the logic scalar wave object. create makes one with a given ID, clone copies another
 * through init, and accept calls the visitor's logic method.
 */
#include <Osk_Model/WVLogic.h>

#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVLogic::WVLogic() = default;

WVLogic::WVLogic(int id)
    : WVScalar(id) {
}

WVLogic::~WVLogic() = default;

WVDataObject* WVLogic::create(int id) {
    return new WVLogic(id);
}

WVDataObject* WVLogic::clone(IWVObjectSite& site) const {
    auto* copy = new WVLogic();
    copy->init(site, *this);
    return copy;
}

void WVLogic::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVLogic(*this);
}

}  // namespace Osk_Model
