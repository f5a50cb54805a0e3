#pragma once
// Gives the artificial wave objects the defaults of their class: dividers
// their colours, dividers, buses and groups their "label" as display name.

#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

class SetDefaultsVisitor : public WVDataObjectVisitor {
public:
    void visitWVDataObject(WVDataObject& obj) override;
    void visitWVNull(WVNull& obj) override;
    void visitWVDivider(WVDivider& obj) override;
    void visitWVCompound(WVCompound& obj) override;
    void visitWVVBus(WVVBus& obj) override;
    void visitWVGroup(WVGroup& obj) override;
    void visitWVArray(WVArray& obj) override;
    void visitWVScalar(WVScalar& obj) override;
    void visitWVLogic(WVLogic& obj) override;
    void visitWVOtherScalar(WVOtherScalar& obj) override;
};

}  // namespace Osk_Model
