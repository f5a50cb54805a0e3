/*
 * A scalar wave object for one-bit logic signals, whose static and dynamic class names are both
 * "WVLogic".
 */
#pragma once
// A one-bit logic signal.

#include <Osk_Model/WVScalar.h>

namespace Osk_Model {

class OSK_MODEL_API WVLogic : public WVScalar {
public:
    ~WVLogic() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }

    static const char* getStaticClassName() { return "WVLogic"; }
    static WVDataObject* create(int id);

protected:
    // Protected, so other code gets instances through create() or clone().
    WVLogic();
    explicit WVLogic(int id);
};

}  // namespace Osk_Model
