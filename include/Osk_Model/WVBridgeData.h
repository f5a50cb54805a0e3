#pragma once
// The link from a wave object to simulation data: the database reference its
// data comes from and the data object that supplies its waveform. Neither is owned.
// The model sets both when it makes or rebinds a row; a viewer reads them:
// ```
// const auto* bridge = dynamic_cast<const Osk_Model::WVBridgeData*>(row);
// const Tolvan::IDataObj* data = bridge ? bridge->getDataObject() : nullptr;  // null: unbound
// ```

#include <Osk_Model/Export.h>

namespace Tolvan {
class IDataObj;
}  // namespace Tolvan

namespace Osk_Model {

class IDbRef;
class IWVObjectSite;

class OSK_MODEL_API WVBridgeData {
public:
    WVBridgeData() = default;
    virtual ~WVBridgeData();

    virtual IDbRef* getDbRef() const { return m_dbRef; }
    virtual void setDbRef(IDbRef* ref) { m_dbRef = ref; }
    virtual void setDataObject(const Tolvan::IDataObj* data) { m_dataObj = data; }
    virtual const Tolvan::IDataObj* getDataObject() const { return m_dataObj; }

    // The number of elements of the data object when it is an array or record, else 0.
    int getNumDataObjChildren() const;

protected:
    WVBridgeData(const WVBridgeData&) = default;
    WVBridgeData& operator=(const WVBridgeData&) = default;

    // Clone step: the site's own reference for the other object's reference;
    // the data object is shared only when that reference is the same one.
    void initBridgeData(IWVObjectSite& site, const WVBridgeData& other);

    // Mutable: a virtual bus takes its reference from its members when it
    // rebuilds its data object on a read.
    mutable IDbRef* m_dbRef = nullptr;
    const Tolvan::IDataObj* m_dataObj = nullptr;
};

}  // namespace Osk_Model
