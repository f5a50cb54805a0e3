/*
 * Owns a list of properties and finds them by case-insensitive name. Copying gives the new holder
 * its own copy of each property. setProperty updates the first property with a matching name or
 * appends a new one. deleteProperty and deleteAllProperties free what they remove, while
 * removeProperty only detaches a property and leaves it to the caller.
 */
#include <Osk_Model/WVPropertyHolder.h>

#include <Osk_Model/WVProperty.h>

namespace Osk_Model {

WVPropertyHolder::WVPropertyHolder() = default;

WVPropertyHolder::WVPropertyHolder(const WVPropertyHolder& other) {
    *this = other;
}

WVPropertyHolder::~WVPropertyHolder() = default;

WVPropertyHolder& WVPropertyHolder::operator=(const WVPropertyHolder& other) {
    if (this == &other)
        return *this;
    // The current properties are freed before the copy, and each copy is made with new, so no
    // property object is shared between two holders.
    m_properties.deleteAll();
    m_properties.reserve(other.m_properties.getSize());
    for (const WVProperty* property : other.m_properties)
        m_properties.add(new WVProperty(*property));
    return *this;
}

bool WVPropertyHolder::deleteProperty(WVProperty* property) {
    const bool removed = removeProperty(property);
    if (removed)
        delete property;
    return removed;
}

void WVPropertyHolder::deleteAllProperties() {
    m_properties.deleteAll();
}

bool WVPropertyHolder::removeProperty(WVProperty* property) {
    if (property == nullptr)
        return false;
    return m_properties.remove(property);
}

void WVPropertyHolder::addProperty(WVProperty* property) {
    // A null pointer is ignored. There is no check for a duplicate name, so a property added here
    // is hidden from lookups by any earlier property with the same name.
    if (property != nullptr)
        m_properties.add(property);
}

WVProperty* WVPropertyHolder::getProperty(const StringBase& name) const {
    for (WVProperty* property : m_properties)
        if (property->isNamed(name))
            return property;
    return nullptr;
}

void WVPropertyHolder::setProperty(const StringBase& name, const StringBase& value) {
    if (WVProperty* property = getProperty(name)) {
        property->setValue(value);
        return;
    }
    m_properties.add(new WVProperty(name, value));
}

StringBase WVPropertyHolder::getPropertyValue(const StringBase& name, bool* found) const {
    const WVProperty* property = getProperty(name);
    if (found != nullptr)
        *found = property != nullptr;
    return property != nullptr ? property->getValue() : StringBase();
}

StringBase WVPropertyHolder::getPropertyValue(const StringBase& name,
                                              const StringBase& defaultValue) const {
    const WVProperty* property = getProperty(name);
    return property != nullptr ? property->getValue() : defaultValue;
}

}  // namespace Osk_Model
