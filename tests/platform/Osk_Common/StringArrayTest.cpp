/*
 * Tests StringArray built by splitting text on separator characters, its integer lookup, sorting
 * and copying. Also tests StringMap, which keeps keys in insertion order and replaces the value
 * for a repeated key.
 */
#include <Osk_Common/StringArray.h>
#include <Osk_Common/StringMap.h>

#include <gtest/gtest.h>

using Osk_Common::StringArray;

TEST(StringArrayTest, SplittingConstructorGivesNoEmptyItems) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    };
    const Case kCases[] = {
        {"12 34 56", {"12", "34", "56"}},
        {"12,34,56", {"12", "34", "56"}},
        {"12, 34, 56", {"12", "34", "56"}},
        {" ,12 ,, 34 ", {"12", "34"}},
        {"", {}},
        {"D D D", {"D", "D", "D"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Space and comma both separate, so runs of either give no empty items.
        const StringArray a(c.text, " ,", true, nullptr);
        ASSERT_EQ(a.getSize(), static_cast<int>(c.items.size()));
        for (int i = 0; i < a.getSize(); ++i)
            EXPECT_EQ(a[i].str(), c.items[static_cast<std::size_t>(i)]);
    }
}

TEST(StringArrayTest, IntegersSortingAndCopies) {
    StringArray a("30 x 10 -4", " ", true, nullptr);
    int v = 0;
    EXPECT_TRUE(a.getIntAt(0, v, 0));
    EXPECT_EQ(v, 30);
    // "x" is not an integer, so the lookup reports failure.
    EXPECT_FALSE(a.getIntAt(1, v, 0));
    EXPECT_TRUE(a.getIntAt(3, v, 0));
    EXPECT_EQ(v, -4);
    EXPECT_FALSE(a.getIntAt(9, v, 0));

    StringArray copy = a;
    // The sort is by character codes: '-' comes before the digits, and letters after, giving -4,
    // 10, 30, x.
    copy.sort();
    EXPECT_EQ(copy[0].str(), "-4");
    EXPECT_EQ(copy[3].str(), "x");
    EXPECT_EQ(a[0].str(), "30");  // the original keeps its order
    // An index out of range yields an empty string.
    EXPECT_EQ(a.getAt(42).str(), "");
}

TEST(StringMapTest, KeepsOrderAndReplacesValues) {
    Osk_Common::StringMap m;
    m.add("id", "1");
    m.add("type", "auto");
    // A repeated key replaces the value but keeps its first position and the size of 2.
    m.add("id", "2");
    ASSERT_EQ(m.getSize(), 2);
    EXPECT_EQ(m.begin()->first.str(), "id");
    EXPECT_EQ(m.begin()->second.str(), "2");
    ASSERT_NE(m.find("type"), nullptr);
    EXPECT_EQ(m.find("path"), nullptr);
}
