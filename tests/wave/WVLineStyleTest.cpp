/*
 * Tests WVLineStyle parsing and naming. Text matches Solid, Dash or Dot in any case, and anything
 * else, including empty or null text, gives Invalid. A default style is Solid. A value outside the
 * enumeration reads as Invalid and has no name, yet its output string falls back to "Solid".
 * Styles compare equal by value.
 */
#include <Osk_Model/WVLineStyle.h>

#include <gtest/gtest.h>

namespace {

using Osk_Model::WVLineStyle;

TEST(WVLineStyleTest, ValuesAndNames) {
    struct Case {
        const char* text;
        WVLineStyle::Value value;
    };
    const Case kCases[] = {
        {"Solid", WVLineStyle::Solid}, {"dash", WVLineStyle::Dash},
        {"DOT", WVLineStyle::Dot},     {"Dotted", WVLineStyle::Invalid},
        {"", WVLineStyle::Invalid},    {nullptr, WVLineStyle::Invalid},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(WVLineStyle::getValue(c.text), c.value);
        EXPECT_EQ(WVLineStyle(c.text).getValue(), c.value);
    }

    EXPECT_EQ(WVLineStyle().getValue(), WVLineStyle::Solid);
    const WVLineStyle invalid(static_cast<WVLineStyle::Value>(5));
    EXPECT_EQ(invalid.getValue(), WVLineStyle::Invalid);
    EXPECT_EQ(invalid.getOutputStringValue(), "Solid");
    EXPECT_EQ(invalid.getValueName(), nullptr);
    EXPECT_STREQ(WVLineStyle(WVLineStyle::Dash).getValueName(), "Dash");
    EXPECT_EQ(WVLineStyle(WVLineStyle::Dot).getOutputStringValue(), "Dot");
    EXPECT_EQ(WVLineStyle("dash"), WVLineStyle(WVLineStyle::Dash));
    EXPECT_NE(WVLineStyle("dash"), WVLineStyle());
}

}  // namespace
