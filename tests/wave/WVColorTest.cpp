/*
 * Tests WVColor's parsing of colour text, its conversion from hex text, its output text, and the
 * default flag that sets a chosen black apart from an unset colour. Each parse case starts from a
 * chosen, non-default colour, so a failed parse is seen resetting it to the default: zero
 * components with full alpha. The text constructor must give the same result as setValue.
 */
#include <Osk_Model/WVColor.h>

#include <gtest/gtest.h>

namespace {

using Osk_Model::WVColor;

struct ParsedColor {
    const char* text;  // null: the null text
    bool isDefault;
    int red, green, blue;
};

// A valid text is either three decimal items split by spaces or commas, or a '#' followed by six
// hex digits. Anything else leaves the default colour.
const ParsedColor kParsed[] = {
    {"12,34,56", false, 12, 34, 56},
    {"12 34 56", false, 12, 34, 56},
    {"12, 34, 56", false, 12, 34, 56},
    {"  12 ,, 34   56 ", false, 12, 34, 56},  // runs of delimiters make no empty items
    {"0 0 0", false, 0, 0, 0},
    {"255 255 255 7", false, 255, 255, 255},  // further items are ignored
    {"128 128 255", false, 128, 128, 255},
    {"#FF8000", false, 255, 128, 0},
    {"#ff8000", false, 255, 128, 0},
    {"#0a0B0c", false, 10, 11, 12},
    {"#GG0010", false, 0, 0, 16},  // a pair that does not convert counts as 0
    {"12 34", true, 0, 0, 0},
    {"12 34 256", true, 0, 0, 0},
    {"12 -1 56", true, 0, 0, 0},
    {"12 x 56", true, 0, 0, 0},
    {"D D D", true, 0, 0, 0},
    {"", true, 0, 0, 0},
    {"#", true, 0, 0, 0},  // a short hexadecimal text is not a colour
    {"#FF80", true, 0, 0, 0},
    {nullptr, true, 0, 0, 0},
};

TEST(WVColorTest, ParsesColorTexts) {
    for (const ParsedColor& c : kParsed) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Starting from 1, 2, 3 with alpha 4 shows that setValue replaces every component, alpha
        // included, whether it succeeds or fails.
        WVColor color(1, 2, 3, 4);
        color.setValue(c.text);
        EXPECT_EQ(color.isDefault(), c.isDefault);
        EXPECT_EQ(color.getRed(), c.red);
        EXPECT_EQ(color.getGreen(), c.green);
        EXPECT_EQ(color.getBlue(), c.blue);
        EXPECT_EQ(color.getAlpha(), 255);
        EXPECT_EQ(WVColor(c.text), color);
    }
}

TEST(WVColorTest, HexToDecimalText) {
    EXPECT_EQ(WVColor::fromHexRGB("#FF8000"), "255 128 0");
    // Without the leading '#', or with too few digits, the result is the default text.
    EXPECT_EQ(WVColor::fromHexRGB("FF8000"), "D D D");
    EXPECT_EQ(WVColor::fromHexRGB("#FF"), "D D D");
    EXPECT_EQ(WVColor::fromHexRGB(nullptr), "D D D");
}

TEST(WVColorTest, OutputText) {
    EXPECT_EQ(WVColor(128, 128, 255, 255).getOutputStringValue(nullptr), "128 128 255");
    EXPECT_EQ(WVColor(1, 2, 3, 255).getOutputStringValue(","), "1,2,3");
    // An unset colour writes D for each component, joined by the given separator, or by a space
    // when the separator is null.
    EXPECT_EQ(WVColor().getOutputStringValue(nullptr), "D D D");
    EXPECT_EQ(WVColor().getOutputStringValue(","), "D,D,D");

    WVColor black;
    // Clearing the flag turns the default colour into a chosen black with full alpha.
    black.setDefaultFlag(false);
    EXPECT_EQ(black.getOutputStringValue(nullptr), "0 0 0");
    EXPECT_EQ(black.getAlpha(), 255);
}

// A component outside 0..255 is stored as 0, and the colour still counts as chosen.
TEST(WVColorTest, ComponentsOutOfRangeBecomeZero) {
    const WVColor color(300, -1, 20, 255);
    EXPECT_EQ(color.getRed(), 0);
    EXPECT_EQ(color.getGreen(), 0);
    EXPECT_EQ(color.getBlue(), 20);
    EXPECT_EQ(color.getAlpha(), 255);
    EXPECT_FALSE(color.isDefault());

    WVColor c;
    c.setRed(256);
    // Any setter clears the default flag, even when the value it is given is rejected.
    EXPECT_FALSE(c.isDefault());
    EXPECT_EQ(c.getRed(), 0);
    c.setGreen(7);
    c.setBlue(-3);
    c.setAlpha(128);
    EXPECT_EQ(c, WVColor(0, 7, 0, 128));
}

TEST(WVColorTest, DefaultFlagAndEquality) {
    const WVColor defaultColor;
    EXPECT_TRUE(defaultColor.isDefault());
    EXPECT_EQ(defaultColor.getAlpha(), 255);
    EXPECT_NE(defaultColor, WVColor(0, 0, 0, 255));  // the flags differ

    WVColor chosen(10, 20, 30, 40);
    const WVColor copy = chosen;
    EXPECT_EQ(copy, chosen);
    // Once both colours carry the default flag they compare equal, although chosen's components
    // were 10, 20, 30 and 40.
    chosen.setDefaultFlag(true);
    EXPECT_EQ(chosen, defaultColor);
}

}  // namespace
