#pragma once
// A signal with one value at a time, bound to its data object.

#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObject.h>

namespace Osk_Model {

class OSK_MODEL_API WVScalar : public WVDataObject, public WVBridgeData {
public:
    ~WVScalar() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }

    static const char* getStaticClassName() { return "WVScalar"; }

protected:
    WVScalar();
    explicit WVScalar(int id);

    // Clone step of scalars: the object's own step, then the bridge data.
    void init(IWVObjectSite& site, const WVScalar& other);
};

}  // namespace Osk_Model
