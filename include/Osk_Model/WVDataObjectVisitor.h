#pragma once
// Visitor over the wave object classes. accept() calls one operation for the
// object itself; a visitor that walks a tree iterates the children itself.

#include <Osk_Model/Export.h>

namespace Osk_Model {

class WVDataObject;
class WVNull;
class WVDivider;
class WVCompound;
class WVVBus;
class WVGroup;
class WVArray;
class WVScalar;
class WVLogic;
class WVOtherScalar;

class OSK_MODEL_API WVDataObjectVisitor {
public:
    virtual ~WVDataObjectVisitor();

    virtual void visitWVDataObject(WVDataObject& obj) = 0;
    virtual void visitWVNull(WVNull& obj) = 0;
    virtual void visitWVDivider(WVDivider& obj) = 0;
    virtual void visitWVCompound(WVCompound& obj) = 0;
    virtual void visitWVVBus(WVVBus& obj) = 0;
    virtual void visitWVGroup(WVGroup& obj) = 0;
    virtual void visitWVArray(WVArray& obj) = 0;
    virtual void visitWVScalar(WVScalar& obj) = 0;
    virtual void visitWVLogic(WVLogic& obj) = 0;
    virtual void visitWVOtherScalar(WVOtherScalar& obj) = 0;
};

}  // namespace Osk_Model
