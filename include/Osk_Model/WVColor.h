#pragma once
// A colour of a wave object's property, or the default colour, with its text
// forms: "128 128 255", "#8080FF", "D D D".

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

class OSK_MODEL_API WVColor {
public:
    // The default colour: black, opaque, default flag set.
    WVColor();
    // Components outside 0 to 255 become 0; not the default colour.
    WVColor(int red, int green, int blue, int alpha);
    explicit WVColor(const char* text);

    int getRed() const { return m_red; }
    int getGreen() const { return m_green; }
    int getBlue() const { return m_blue; }
    int getAlpha() const { return m_alpha; }
    // Each clears the default flag; a value outside 0 to 255 becomes 0.
    void setRed(int red);
    void setGreen(int green);
    void setBlue(int blue);
    void setAlpha(int alpha);
    void setRedGreenBlue(int red, int green, int blue, int alpha);

    // True first makes the colour opaque black; false only clears the flag.
    void setDefaultFlag(bool flag);
    bool isDefault() const { return m_default; }

    // Three decimal numbers separated by blanks or commas, or "#" and six
    // hexadecimal digits; anything else (null included) gives the default colour.
    void setValue(const char* text);
    // "r g b" with the separator (a blank when null), or "D D D" for the default colour.
    StringBase getOutputStringValue(const char* separator) const;

    // "#RRGGBB" to "r g b"; "D D D" unless the text is "#" and six characters.
    static StringBase fromHexRGB(const char* text);

    bool operator==(const WVColor& other) const;
    bool operator!=(const WVColor& other) const { return !(*this == other); }

private:
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_alpha = 255;
    bool m_default = true;
};

}  // namespace Osk_Model
