#pragma once
// The style of a drawn line, with its text names "Solid", "Dash", "Dot".

#include <Osk_Model/Export.h>

namespace Osk_Model {

class OSK_MODEL_API WVLineStyle {
public:
    enum Value : int { Invalid = -1, Solid = 0, Dash = 1, Dot = 2 };

    WVLineStyle() = default;
    // An unknown value or text gives Invalid.
    WVLineStyle(Value value);  // NOLINT: implicit by design
    explicit WVLineStyle(const char* text);

    void setValue(Value value);
    void setValue(const char* text);
    Value getValue() const { return m_value; }
    // The value named by the text, ignoring case; Invalid when none.
    static Value getValue(const char* text);

    // Null for Invalid.
    static const char* getValueName(Value value);
    const char* getValueName() const { return getValueName(m_value); }
    // The name of the value; Invalid prints as "Solid".
    StringBase getOutputStringValue() const;

    bool operator==(const WVLineStyle& other) const { return m_value == other.m_value; }
    bool operator!=(const WVLineStyle& other) const { return m_value != other.m_value; }

private:
    static bool isValidValue(Value value);

    Value m_value = Solid;
};

}  // namespace Osk_Model
