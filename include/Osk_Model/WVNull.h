#pragma once
// A placeholder wave object that stands for nothing in the design.

#include <Osk_Model/WVDataObject.h>

namespace Osk_Model {

class OSK_MODEL_API WVNull : public WVDataObject {
public:
    ~WVNull() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }
    bool isArtificial() const override { return true; }

    static const char* getStaticClassName() { return "WVNull"; }
    static WVDataObject* create(int id);

protected:
    WVNull();
    explicit WVNull(int id);
};

}  // namespace Osk_Model
