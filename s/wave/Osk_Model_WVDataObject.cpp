/*
 * Base of the wave objects. It holds the name, numeric ID, parent link and, through
 * WVPropertyHolder, the properties. It finds its neighbours by asking its parent for its index.
 */
#include <Osk_Model/WVDataObject.h>

#include <Kiv/UT_STR.h>
#include <Osk_Model/IWVObjectSite.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObjectFactory.h>

#include <cstdint>

namespace Osk_Model {

WVDataObject::WVDataObject() = default;

WVDataObject::WVDataObject(int id)
    : m_objectID(id) {
}

WVDataObject::~WVDataObject() = default;

StringBase WVDataObject::getObjectIDString() const {
    return StringBase::doFormat("%d", m_objectID);
}

bool WVDataObject::isNamed(const StringBase& name) const {
    return UT_STR::ICompare(m_name.c_str(), name.c_str()) == 0;
}

bool WVDataObject::isReadOnly() const {
    // An object without a parent is never read-only.
    return m_parent != nullptr && !m_parent->canModifyChildList();
}

WVDataObject* WVDataObject::next() const {
    if (m_parent == nullptr)
        return nullptr;
    const int index = m_parent->getIndex(this);
    // Returns null when the parent does not find this object or when this object is the last
    // child.
    if (index < 0 || index + 1 >= m_parent->getSize())
        return nullptr;
    return m_parent->getAt(index + 1);
}

WVDataObject* WVDataObject::previous() const {
    if (m_parent == nullptr)
        return nullptr;
    const int index = m_parent->getIndex(this);
    if (index <= 0)
        return nullptr;
    return m_parent->getAt(index - 1);
}

bool WVDataObject::isObjectAParent(const WVDataObject* obj, const WVDataObject* candidate) {
    // The walk starts at obj itself, so an object counts as its own parent: isObjectAParent(x, x)
    // is true.
    for (const WVDataObject* o = obj; o != nullptr; o = o->getParent())
        if (o == candidate)
            return true;
    return false;
}

namespace {

struct RadixName {
    const char* name;
    int radix;
};

// Any other "Radix" text, or none, means radix 1: the default of the type.
constexpr RadixName kRadixNames[] = {
    {"BINARYRADIX", 2},    {"UNSIGNEDDECRADIX", 3}, {"HEXRADIX", 4},
    {"SIGNEDDECRADIX", 5}, {"ASCIIRADIX", 6},       {"OCTALRADIX", 7},
};

}  // namespace

Tolvan::ValueFormat WVDataObject::getValueFormat() const {
    const StringBase radixText = getPropertyValue("Radix");
    int radix = 1;
    // Names compare ignoring case. They are distinct, so at most one entry can match.
    for (const RadixName& r : kRadixNames)
        if (UT_STR::ICompare(radixText.c_str(), r.name) == 0)
            radix = r.radix;

    uint16_t maxElements = 0;
    const StringBase maxText = getPropertyValue("MaxArrayElements");
    int32_t max = 0;
    if (!maxText.IsEmpty() && maxText.ConvertToINT32(maxText.GetFullRange(), max))
        maxElements = static_cast<uint16_t>(static_cast<uint32_t>(max) & 0xFFFFu);

    const StringBase reversedText = getPropertyValue("Reversed", StringBase("false"));
    // The value is reversed only for the text "true" in any case; an absent property reads as
    // "false".
    const bool reversed = UT_STR::ICompare(reversedText.c_str(), "true") == 0;
    return Tolvan::ValueFormat(radix, maxElements, reversed);
}

void WVDataObject::init(IWVObjectSite& site, const WVDataObject& other) {
    WVPropertyHolder::operator=(other);
    m_name = other.m_name;
    // A copy gets a fresh ID from the factory, not the source's, and is registered with the site.
    // The parent link is not copied.
    m_objectID = WVDataObjectFactory::getInstance().acquireWVDataObjectID();
    site.addWVObject(this);
}

}  // namespace Osk_Model
