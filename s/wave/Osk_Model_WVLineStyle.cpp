/*
 * Holds a line style, read from text or written as text. Only Solid, Dash and Dot are valid; any
 * other value, or unknown text, is stored as Invalid.
 */
#include <Osk_Model/WVLineStyle.h>

#include <Kiv/UT_STR.h>

namespace Osk_Model {

namespace {

// Indexed by the Value enumerators, so the order of these names must match Solid, Dash, Dot.
constexpr const char* kValueNames[] = {"Solid", "Dash", "Dot"};

}  // namespace

WVLineStyle::WVLineStyle(Value value) {
    setValue(value);
}

WVLineStyle::WVLineStyle(const char* text) {
    setValue(text);
}

void WVLineStyle::setValue(Value value) {
    m_value = isValidValue(value) ? value : Invalid;
}

void WVLineStyle::setValue(const char* text) {
    m_value = getValue(text);
}

WVLineStyle::Value WVLineStyle::getValue(const char* text) {
    if (text == nullptr)
        return Invalid;
    // The comparison ignores case: "dash" matches index 1 and so gives Dash.
    for (int i = 0; i < 3; ++i)
        if (UT_STR::ICompare(text, kValueNames[i]) == 0)
            return static_cast<Value>(i);
    return Invalid;
}

const char* WVLineStyle::getValueName(Value value) {
    return isValidValue(value) ? kValueNames[value] : nullptr;
}

StringBase WVLineStyle::getOutputStringValue() const {
    // An invalid style is written out as Solid, so the output is always one of the three names.
    return isValidValue(m_value) ? kValueNames[m_value] : kValueNames[Solid];
}

bool WVLineStyle::isValidValue(Value value) {
    return value >= Solid && value <= Dot;
}

}  // namespace Osk_Model
