#pragma once
// Gives wave objects their default properties and answers the questions that
// depend on them: the displayed name and whether properties still hold defaults.

#include <Osk_Model/Export.h>

#include <memory>

namespace Osk_Model {

class SetDefaultsVisitor;
class WVArray;
class WVDataObject;
class WVProperty;

class OSK_MODEL_API ModelHelper {
public:
    // The "CellHeight" every object is given, in pixels.
    static constexpr const char* kDefaultCellHeight = "20";

    ModelHelper();
    ~ModelHelper();
    ModelHelper(const ModelHelper&) = delete;
    ModelHelper& operator=(const ModelHelper&) = delete;

    // Makes the path the object's name and gives it the system's properties
    // for its class; sets its default flag. Ignores null.
    void setDefaultProperty(WVDataObject* obj, const StringBase& fullPathName);

    // The text shown for the object: the property that "DisplayName" names,
    // with "ShortName" standing for the object's or element's short name;
    // the object's name when that property is absent.
    static StringBase getDisplayName(const WVDataObject* obj);
    // Whether a property still holds a value the system gives by default.
    static bool isDefaultProperty(const WVProperty* property);
    // Whether every element (recursively) still holds only defaults.
    static bool hasDefaultProperty(const WVArray* array);

private:
    std::unique_ptr<SetDefaultsVisitor> m_setDefaultsVisitor;  // never null
};

}  // namespace Osk_Model
