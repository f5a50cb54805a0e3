#pragma once
// Makes wave objects from file keywords, wave class names and the class names
// of simulation data types, and hands out the process-wide object IDs.
// Used from one thread at a time; holds no lock.
//
// Names are found only in the letter case in which they were registered
// ("divider", "WVDivider", "ILogicType", ...); a name that differs only in
// letter case makes nothing.

#include <Osk_Model/Export.h>

#include <string>
#include <unordered_map>

namespace Tolvan {
class IType;
}  // namespace Tolvan

namespace Osk_Model {

class WVDataObject;

class OSK_MODEL_API WVDataObjectFactory {
public:
    using Creator = WVDataObject* (*)(int id);

    static WVDataObjectFactory& getInstance();

    // A new object with the next ID; null for an empty or unknown name, and
    // then no ID is used up.
    WVDataObject* create(const StringBase& name);
    // By the class name the type reports; the type must not be null.
    WVDataObject* create(const Tolvan::IType* type);
    // The next object ID; IDs start at 1 and are never reused.
    int acquireWVDataObjectID();
    // True when the object's class and the type's class name map to the same
    // creator (two unknown names count as the same); false for null.
    bool isCompatibleType(const WVDataObject* obj, const Tolvan::IType* type) const;

    WVDataObjectFactory(const WVDataObjectFactory&) = delete;
    WVDataObjectFactory& operator=(const WVDataObjectFactory&) = delete;

private:
    WVDataObjectFactory();
    ~WVDataObjectFactory();

    void registerCreator(const char* name, Creator creator);
    Creator findCreator(const char* name) const;

    std::unordered_map<std::string, Creator> m_creators;
    int m_nextID = 1;
};

}  // namespace Osk_Model
