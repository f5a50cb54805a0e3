/*
 * Gives visited wave objects the defaults of their class. Only dividers, buses and groups get a
 * "label" display name, and dividers also get background and text colours; every other class is
 * left untouched.
 */
#include "Osk_Model_SetDefaultsVisitor.h"

#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVVBus.h>

namespace Osk_Model {

void SetDefaultsVisitor::visitWVDataObject(WVDataObject& /*obj*/) {
}
void SetDefaultsVisitor::visitWVNull(WVNull& /*obj*/) {
}

void SetDefaultsVisitor::visitWVDivider(WVDivider& obj) {
    // These overwrite the generic DisplayName and BkColor that ModelHelper sets before the visit.
    obj.setProperty("DisplayName", "label");
    obj.setProperty("BkColor", "128 128 255");
    obj.setProperty("TextColor", "230 230 230");
}

void SetDefaultsVisitor::visitWVCompound(WVCompound& /*obj*/) {
}

void SetDefaultsVisitor::visitWVVBus(WVVBus& obj) {
    obj.setProperty("DisplayName", "label");
}

void SetDefaultsVisitor::visitWVGroup(WVGroup& obj) {
    obj.setProperty("DisplayName", "label");
}

void SetDefaultsVisitor::visitWVArray(WVArray& /*obj*/) {
}
void SetDefaultsVisitor::visitWVScalar(WVScalar& /*obj*/) {
}
void SetDefaultsVisitor::visitWVLogic(WVLogic& /*obj*/) {
}
void SetDefaultsVisitor::visitWVOtherScalar(WVOtherScalar& /*obj*/) {
}

}  // namespace Osk_Model
