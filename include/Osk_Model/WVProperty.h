#pragma once
// One named text property of a wave object ("DisplayName", "BkColor", ...).

#include <Osk_Model/Export.h>

namespace Osk_Model {

class OSK_MODEL_API WVProperty {
public:
    WVProperty();
    explicit WVProperty(const StringBase& name);
    WVProperty(const StringBase& name, const StringBase& value);
    WVProperty(const WVProperty& other);
    virtual ~WVProperty();
    WVProperty& operator=(const WVProperty& other);

    const StringBase& getName() const { return m_name; }
    void setName(const StringBase& name) { m_name = name; }
    const StringBase& getValue() const { return m_value; }
    void setValue(const StringBase& value) { m_value = value; }

    // Property names are compared ignoring case.
    bool isNamed(const StringBase& name) const;

    // The placeholder text of a property: its name in angle brackets.
    static StringBase getDefaultValue(const StringBase& name);
    // An identifier: a letter, apostrophe or underscore, then letters, digits
    // and underscores. The empty text is not valid.
    static bool isValidBaseName(const StringBase& text);
    static bool isLegalName(const char* text);

private:
    StringBase m_name;
    StringBase m_value;
};

}  // namespace Osk_Model
