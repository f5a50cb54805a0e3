#pragma once
// A user-made group of wave objects, shown under its "label".

#include <Osk_Model/WVCompound.h>

namespace Osk_Model {

class OSK_MODEL_API WVGroup : public WVCompound {
public:
    ~WVGroup() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }
    bool isArtificial() const override { return true; }
    // Refuses a group that is this group or one of its ancestors.
    bool canUserInsertObject(const WVDataObject* obj, void*& context) const override;
    StringBase getRejectInsertMessage() override;

    static const char* getStaticClassName() { return "WVGroup"; }
    static WVDataObject* create(int id);

protected:
    WVGroup();
    explicit WVGroup(int id);  // "label" is "New Group"
};

}  // namespace Osk_Model
