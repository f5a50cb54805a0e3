/*
 * Base for wave objects that hold one value. clone and init copy the data object fields first and
 * the bridge data second.
 */
#include <Osk_Model/WVScalar.h>

#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVScalar::WVScalar() = default;

WVScalar::WVScalar(int id)
    : WVDataObject(id) {
}

WVScalar::~WVScalar() = default;

WVDataObject* WVScalar::clone(IWVObjectSite& site) const {
    auto* copy = new WVScalar();
    copy->init(site, *this);
    return copy;
}

void WVScalar::accept(WVDataObjectVisitor& visitor) {
    visitor.visitWVScalar(*this);
}

void WVScalar::init(IWVObjectSite& site, const WVScalar& other) {
    // The base part is copied before the bridge data.
    WVDataObject::init(site, other);
    initBridgeData(site, other);
}

}  // namespace Osk_Model
