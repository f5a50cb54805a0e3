/*
 * Holds an RGB colour with alpha and a default flag, read and written as decimal text "r g b".
 * Text "#rrggbb" is turned into decimal first, and "D D D" stands for the default. Every setter
 * range-checks its components and clears the flag.
 */
#include <Osk_Model/WVColor.h>

#include <Osk_Common/StringArray.h>

#include <cstring>

namespace Osk_Model {

namespace {

// A component outside 0 to 255 (negative numbers included) becomes 0.
uint8_t component(int value) {
    // The unsigned cast turns negatives into huge values, so one test sends both -1 and 300 to 0.
    return static_cast<unsigned>(value) <= 255u ? static_cast<uint8_t>(value) : 0;
}

}  // namespace

WVColor::WVColor() = default;

WVColor::WVColor(int red, int green, int blue, int alpha) {
    setRedGreenBlue(red, green, blue, alpha);
}

WVColor::WVColor(const char* text) {
    setValue(text);
}

void WVColor::setRed(int red) {
    m_red = component(red);
    m_default = false;
}

void WVColor::setGreen(int green) {
    m_green = component(green);
    m_default = false;
}

void WVColor::setBlue(int blue) {
    m_blue = component(blue);
    m_default = false;
}

void WVColor::setAlpha(int alpha) {
    m_alpha = component(alpha);
    m_default = false;
}

void WVColor::setRedGreenBlue(int red, int green, int blue, int alpha) {
    m_red = component(red);
    m_green = component(green);
    m_blue = component(blue);
    m_alpha = component(alpha);
    m_default = false;
}

void WVColor::setDefaultFlag(bool flag) {
    // Clearing the flag leaves the current components as they are.
    if (flag) {
        m_red = 0;
        m_green = 0;
        m_blue = 0;
        m_alpha = 255;
    }
    m_default = flag;
}

void WVColor::setValue(const char* text) {
    StringBase decimal(text != nullptr ? text : "D D D");
    if (decimal.GetChar(0) == '#')
        decimal = fromHexRGB(decimal.c_str());

    const Osk_Common::StringArray items(decimal.c_str(), " ,", true, nullptr);
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // A missing, non-numeric or out-of-range item among the first three makes the whole colour
        // default. "D D D", used for null text, fails here too.
        if (!items.getIntAt(i, rgb[i], 0) || static_cast<unsigned>(rgb[i]) > 255u) {
            setDefaultFlag(true);
            return;
        }
    }
    // Alpha is never read from text and is always set to opaque.
    setRedGreenBlue(rgb[0], rgb[1], rgb[2], 255);
}

StringBase WVColor::getOutputStringValue(const char* separator) const {
    const char* sep = separator != nullptr ? separator : " ";
    if (m_default)
        return StringBase::doFormat("D%sD%sD", sep, sep);
    return StringBase::doFormat("%d%s%d%s%d", m_red, sep, m_green, sep, m_blue);
}

StringBase WVColor::fromHexRGB(const char* text) {
    // Anything but "#" and six characters is not a colour.
    if (text == nullptr || text[0] != '#' || std::strlen(text) < 7)
        return "D D D";
    const StringBase hex(text);
    int value[3] = {0, 0, 0};
    // For example, "#FF8000" gives "255 128 0". A pair that does not convert stays 0, and
    // characters after the seventh are ignored.
    for (int i = 0; i < 3; ++i) {
        int32_t pair = 0;
        if (hex.ConvertToINT32(Kiv_Range(static_cast<std::size_t>(1 + 2 * i), 2), pair, 16))
            value[i] = pair;
    }
    return StringBase::doFormat("%i %i %i", value[0], value[1], value[2]);
}

bool WVColor::operator==(const WVColor& other) const {
    // The default flag takes part, so a default colour differs from an explicitly set opaque
    // black.
    return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue &&
           m_alpha == other.m_alpha && m_default == other.m_default;
}

}  // namespace Osk_Model
