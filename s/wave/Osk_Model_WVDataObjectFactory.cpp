/*
 * Maps names to creator functions so that wave data objects can be made from a configuration
 * keyword, a wave class name or a simulation type's class name. One instance, built on first use,
 * fills the map in its constructor. create looks the name up, draws a fresh ID from a counter
 * shared by every creation, and hands the ID to the creator. The type overload of create goes
 * through the same lookup by the type's class name, and isCompatibleType compares the creators
 * found for an object's class name and for a type's class name.
 */
#include <Osk_Model/WVDataObjectFactory.h>

#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVNull.h>
#include <Osk_Model/WVOtherScalar.h>
#include <Osk_Model/WVVBus.h>
#include <Tolvan/IType.h>

namespace Osk_Model {

WVDataObjectFactory& WVDataObjectFactory::getInstance() {
    // A function-local static is built once, on the first call, so the registrations in the
    // constructor have run before any lookup.
    static WVDataObjectFactory instance;
    return instance;
}

WVDataObjectFactory::WVDataObjectFactory() {
    m_creators.reserve(100);

    // Keywords of the configuration file.
    registerCreator("divider", &WVDivider::create);
    registerCreator("null", &WVNull::create);
    registerCreator("vbus", &WVVBus::create);
    registerCreator("group", &WVGroup::create);
    registerCreator("array", &WVArray::create);
    registerCreator("logic", &WVLogic::create);
    registerCreator("other", &WVOtherScalar::create);

    // Wave object class names. WVScalar, WVCompound and WVDataObject are
    // never made by name.
    registerCreator(WVDivider::getStaticClassName(), &WVDivider::create);
    registerCreator(WVNull::getStaticClassName(), &WVNull::create);
    registerCreator(WVVBus::getStaticClassName(), &WVVBus::create);
    registerCreator(WVGroup::getStaticClassName(), &WVGroup::create);
    registerCreator(WVArray::getStaticClassName(), &WVArray::create);
    registerCreator(WVLogic::getStaticClassName(), &WVLogic::create);
    registerCreator(WVOtherScalar::getStaticClassName(), &WVOtherScalar::create);

    // Class names of the simulation data types: records and arrays both
    // become arrays, every scalar that is not logic an "other" scalar.
    registerCreator(Tolvan::INullType::getStaticClassName(), &WVNull::create);
    registerCreator(Tolvan::IRecordType::getStaticClassName(), &WVArray::create);
    registerCreator(Tolvan::IArrayType::getStaticClassName(), &WVArray::create);
    registerCreator(Tolvan::ILogicType::getStaticClassName(), &WVLogic::create);
    registerCreator(Tolvan::IFloatType::getStaticClassName(), &WVOtherScalar::create);
    registerCreator(Tolvan::IIntType::getStaticClassName(), &WVOtherScalar::create);
    registerCreator(Tolvan::IEnumType::getStaticClassName(), &WVOtherScalar::create);
    registerCreator(Tolvan::IStringType::getStaticClassName(), &WVOtherScalar::create);
    registerCreator(Tolvan::IPhysicalType::getStaticClassName(), &WVOtherScalar::create);
}

WVDataObjectFactory::~WVDataObjectFactory() = default;

void WVDataObjectFactory::registerCreator(const char* name, Creator creator) {
    m_creators.emplace(name, creator);
}

WVDataObjectFactory::Creator WVDataObjectFactory::findCreator(const char* name) const {
    // A null name finds no creator, which is the same answer an unknown name gets.
    if (name == nullptr)
        return nullptr;
    const auto it = m_creators.find(name);
    return it != m_creators.end() ? it->second : nullptr;
}

WVDataObject* WVDataObjectFactory::create(const StringBase& name) {
    // An empty name, or one with no creator, yields null without drawing an ID, so IDs are used
    // only by objects that are actually made.
    if (name.IsEmpty())
        return nullptr;
    const Creator creator = findCreator(name.c_str());
    if (creator == nullptr)
        return nullptr;
    // Each successful creation takes the next ID: if the counter stands at n, this object gets n
    // and the next object gets n + 1.
    return creator(acquireWVDataObjectID());
}

WVDataObject* WVDataObjectFactory::create(const Tolvan::IType* type) {
    if (type == nullptr)
        return nullptr;
    // Routing is by class name, so an IRecordType and an IArrayType both give a WVArray, and the
    // float, int, enum, string and physical types all give a WVOtherScalar.
    return create(StringBase(type->getClassName()));
}

int WVDataObjectFactory::acquireWVDataObjectID() {
    // The post-increment returns the current value and then advances the counter.
    return m_nextID++;
}

bool WVDataObjectFactory::isCompatibleType(const WVDataObject* obj,
                                           const Tolvan::IType* type) const {
    // Null on either side is never compatible, even though two unknown names are.
    if (obj == nullptr || type == nullptr)
        return false;
    // Unknown names have no creator, so two of them count as compatible.
    return findCreator(obj->getDynamicClassName()) == findCreator(type->getClassName());
}

}  // namespace Osk_Model
