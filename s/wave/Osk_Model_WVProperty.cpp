/*
 * Holds a named string value; names are compared without regard to case. Static helpers give a
 * placeholder value for a name and check that a name is a legal identifier.
 */
#include <Osk_Model/WVProperty.h>

#include <Kiv/Regexp.h>

namespace Osk_Model {

WVProperty::WVProperty() = default;

WVProperty::WVProperty(const StringBase& name)
    : m_name(name) {
}

WVProperty::WVProperty(const StringBase& name, const StringBase& value)
    : m_name(name)
    , m_value(value) {
}

WVProperty::WVProperty(const WVProperty& other) = default;

WVProperty::~WVProperty() = default;

WVProperty& WVProperty::operator=(const WVProperty& other) {
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_value = other.m_value;
    return *this;
}

bool WVProperty::isNamed(const StringBase& name) const {
    return m_name.Compare(name, Kiv::IgnoreCase) == 0;
}

StringBase WVProperty::getDefaultValue(const StringBase& name) {
    // The placeholder wraps the name in angle brackets: "width" gives "<width>".
    return StringBase::doFormat("<%s>", name.c_str());
}

bool WVProperty::isValidBaseName(const StringBase& text) {
    // The pattern is static, so it is built once. A name starts with a letter, an apostrophe or an
    // underscore, and continues with letters, digits or underscores.
    static const Kiv_Regexp kBaseName("[A-Za-z'_][A-Za-z0-9_]*");
    // For "9x" the first match is "x", at position 1, so the check below rejects the text.
    const Kiv_Range range = text.GetRangeOfMatch(kBaseName);
    // The first match must cover the whole text.
    return range.IsValid() && range.GetFirst() == 0 && range.GetLast() + 1 == text.GetLength();
}

bool WVProperty::isLegalName(const char* text) {
    // A null text is never legal.
    return text != nullptr && isValidBaseName(StringBase(text));
}

}  // namespace Osk_Model
