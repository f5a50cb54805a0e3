#pragma once
// A scalar signal that is not logic: floating-point, integer, enumeration,
// string or physical.

#include <Osk_Model/WVScalar.h>

namespace Osk_Model {

class OSK_MODEL_API WVOtherScalar : public WVScalar {
public:
    ~WVOtherScalar() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }

    static const char* getStaticClassName() { return "WVOtherScalar"; }
    static WVDataObject* create(int id);

protected:
    WVOtherScalar();
    explicit WVOtherScalar(int id);
};

}  // namespace Osk_Model
