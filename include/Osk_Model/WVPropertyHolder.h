#pragma once
// The ordered, owned list of text properties that every wave object carries,
// with the flag saying that they are still the ones the system gave it.

#include <Osk_Common/PtrArray.h>
#include <Osk_Model/Export.h>

namespace Osk_Model {

class WVProperty;

class OSK_MODEL_API WVPropertyHolder {
public:
    WVPropertyHolder();
    // An empty holder, then assignment: the default flag is not copied.
    WVPropertyHolder(const WVPropertyHolder& other);
    virtual ~WVPropertyHolder();

    // Replaces the properties with copies of the other holder's, in its order.
    // The default flag stays as it was. Wave objects hide it on purpose (they
    // are copied with clone()), so the hiding warning is off for this line.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    virtual WVPropertyHolder& operator=(const WVPropertyHolder& other);
#pragma GCC diagnostic pop
    // Removes the property from the list and destroys it; false when absent.
    virtual bool deleteProperty(WVProperty* property);
    virtual void deleteAllProperties();
    // Removes that very object without destroying it; false when absent.
    virtual bool removeProperty(WVProperty* property);
    // Appends and takes ownership; names are not checked for duplicates.
    virtual void addProperty(WVProperty* property);
    // The first property of that name, ignoring case; null when none.
    virtual WVProperty* getProperty(const StringBase& name) const;
    // Replaces the value of a property already present (its stored name keeps
    // its letter case), else appends a new one.
    virtual void setProperty(const StringBase& name, const StringBase& value);

    // The value, or the empty text when absent; `found` (when not null) tells which.
    StringBase getPropertyValue(const StringBase& name, bool* found = nullptr) const;
    StringBase getPropertyValue(const StringBase& name, const StringBase& defaultValue) const;
    int getPropertySize() const {
        return m_properties.getSize();
    }
    WVProperty* getPropertyAt(int i) const {
        return m_properties.getAt(i);
    }

    void setDefault(bool isDefault) {
        m_default = isDefault;
    }
    bool isDefault() const {
        return m_default;
    }

private:
    Osk_Common::OwnPtrArray<WVProperty*> m_properties;  // owned, in order of addition
    bool m_default = false;  // the properties are exactly those the system gave
};

}  // namespace Osk_Model
