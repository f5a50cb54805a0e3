/*
 * Links a wave object to its database reference and data object, and copies that link into a clone
 * through the object site.
 */
#include <Osk_Model/WVBridgeData.h>

#include <Osk_Model/IWVObjectSite.h>
#include <Tolvan/IDataObj.h>

namespace Osk_Model {

WVBridgeData::~WVBridgeData() = default;

int WVBridgeData::getNumDataObjChildren() const {
    auto* compound = dynamic_cast<const Tolvan::ICompoundDataObj*>(getDataObject());
    return compound != nullptr ? compound->getNumChildren() : 0;
}

void WVBridgeData::initBridgeData(IWVObjectSite& site, const WVBridgeData& other) {
    // The data object is kept only when the site imports the reference as the same pointer;
    // otherwise the clone has none.
    IDbRef* ref = other.m_dbRef != nullptr ? site.importDbRef(other.m_dbRef) : nullptr;
    setDbRef(ref);
    // The stored link, not getDataObject(): a bus would rebuild its own.
    setDataObject(ref != nullptr && ref == other.m_dbRef ? other.m_dataObj : nullptr);
}

}  // namespace Osk_Model
