#pragma once
// A divider row between wave objects, showing a user text ("label").

#include <Osk_Model/WVDataObject.h>

namespace Osk_Model {

class OSK_MODEL_API WVDivider : public WVDataObject {
public:
    ~WVDivider() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }
    bool isArtificial() const override { return true; }

    static const char* getStaticClassName() { return "WVDivider"; }
    static WVDataObject* create(int id);

protected:
    WVDivider();
    explicit WVDivider(int id);  // "label" is "New Divider"
};

}  // namespace Osk_Model
