/*
 * Applies and inspects the default display properties of wave objects. Generic defaults are set
 * first, then class-specific ones through the owned SetDefaultsVisitor. It also reports whether a
 * property or every element of an array still holds defaults.
 */
#include <Osk_Model/ModelHelper.h>

#include "Osk_Model_SetDefaultsVisitor.h"

#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVDataObject.h>
#include <Osk_Model/WVProperty.h>

namespace Osk_Model {

ModelHelper::ModelHelper()
    : m_setDefaultsVisitor(std::make_unique<SetDefaultsVisitor>()) {
}

ModelHelper::~ModelHelper() = default;

void ModelHelper::setDefaultProperty(WVDataObject* obj, const StringBase& fullPathName) {
    if (obj == nullptr)
        return;
    obj->setName(fullPathName);
    obj->setProperty("FullPathName", fullPathName);
    obj->setProperty("DisplayName", "ShortName");
    obj->setProperty("CellHeight", kDefaultCellHeight);
    obj->setProperty("BkColor", "0 0 0");
    // The visitor runs after the generic values so that a divider, bus or group can overwrite
    // DisplayName and, for a divider, BkColor.
    obj->accept(*m_setDefaultsVisitor);
    obj->setDefault(true);
}

StringBase ModelHelper::getDisplayName(const WVDataObject* obj) {
    if (obj == nullptr)
        return StringBase();
    StringBase key = obj->getPropertyValue("DisplayName");
    // DisplayName holds the key of another property. Its default maps to the element name inside
    // an array and to the object name elsewhere. When that property is absent, the object's own
    // name is the fallback.
    if (key.IsEmpty() || key == "ShortName")
        key = dynamic_cast<const WVArray*>(obj->getParent()) != nullptr ? "ElementShortName"
                                                                        : "ObjectShortName";
    if (const WVProperty* property = obj->getProperty(key))
        return property->getValue();
    return obj->getName();
}

bool ModelHelper::isDefaultProperty(const WVProperty* property) {
    if (property == nullptr)
        return false;
    // FullPathName and CellHeight count as default whatever their value. DisplayName and BkColor
    // count only with their default text, compared ignoring case.
    if (property->isNamed("FullPathName") || property->isNamed("CellHeight"))
        return true;
    const StringBase& value = property->getValue();
    if (property->isNamed("DisplayName"))
        return value.Compare("ShortName", Kiv::IgnoreCase) == 0;
    if (property->isNamed("BkColor"))
        return value.Compare("0 0 0", Kiv::IgnoreCase) == 0;
    return false;
}

bool ModelHelper::hasDefaultProperty(const WVArray* array) {
    if (array == nullptr)
        return false;
    const int size = array->getSize();
    // An empty array counts as default, and null elements are skipped.
    for (int i = 0; i < size; ++i) {
        const WVDataObject* child = array->getAt(i);
        if (child == nullptr)
            continue;
        if (!child->isDefault())
            return false;
        auto* childArray = dynamic_cast<const WVArray*>(child);
        if (childArray != nullptr && !hasDefaultProperty(childArray))
            return false;
    }
    return true;
}

}  // namespace Osk_Model
