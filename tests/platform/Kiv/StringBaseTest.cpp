/*
 * Tests Kiv::String formatting, comparison, editing, searching, range extraction, trimming,
 * integer parsing, splitting and regular-expression matching. Ranges are first/last pairs with an
 * inclusive last index.
 */
#include <Kiv/StringBase.h>

#include <Kiv/Regexp.h>

#include <gtest/gtest.h>

#include <climits>

using Kiv::String;

TEST(StringBaseTest, FormatFollowsPrintfAndReplacesContent) {
    String s("old text");
    // The previous "old text" is replaced. %05.1f turns 3.14159 into 3.1, zero-padded to width 5,
    // giving 003.1.
    EXPECT_EQ(s.Format("%d-%s-%05.1f", 42, "x", 3.14159).str(), "42-x-003.1");
    EXPECT_EQ(String::doFormat("%lld", static_cast<long long>(-9000000000LL)).str(), "-9000000000");
    // Longer than any small internal buffer.
    const std::string big(1000, 'a');
    // The 1000 characters plus the two angle brackets give 1002.
    EXPECT_EQ(String::doFormat("<%s>", big.c_str()).GetLength(), 1002u);
}

TEST(StringBaseTest, CompareBothTypes) {
    struct Case {
        const char* a;
        const char* b;
        Kiv::CompareType type;
        int sign;
    };
    const Case kCases[] = {
        {"abc", "abc", Kiv::CaseSensitive, 0}, {"abc", "ABC", Kiv::CaseSensitive, 1},
        {"abc", "ABC", Kiv::IgnoreCase, 0},    {"abc", "abd", Kiv::IgnoreCase, -1},
        {"ab", "abc", Kiv::IgnoreCase, -1},    {"", "", Kiv::IgnoreCase, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int r = String(c.a).Compare(String(c.b), c.type);
        // Compare only promises a sign, so the result is reduced to -1, 0 or 1 before checking.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

TEST(StringBaseTest, EditingOperations) {
    String s("ab");
    s.Append(String("cd")).Append('-', 3);
    s += "e";
    s += 'f';
    EXPECT_EQ(s.str(), "abcd---ef");
    s.SetChar(0, 'A');
    s.SetChar(100, 'Z');  // out of range: ignored
    EXPECT_EQ(s.str(), "Abcd---ef");
    // With no fill character, SetLength cuts the string to "Abcd".
    s.SetLength(4);
    EXPECT_EQ(s.str(), "Abcd");
    // Growing past the current length pads with the given fill character.
    s.SetLength(6, '.');
    EXPECT_EQ(s.str(), "Abcd..");
    s.MakeUpper();
    EXPECT_EQ(s.str(), "ABCD..");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StringBaseTest, IndexOfFirstCharIsAllOnesWhenAbsent) {
    const String s("a/b/c");
    EXPECT_EQ(s.GetIndexOfFirstChar('/', 0), 1u);
    EXPECT_EQ(s.GetIndexOfFirstChar('/', 2), 3u);
    // kNotFound is size_t(-1), so either spelling works as the sentinel.
    EXPECT_EQ(s.GetIndexOfFirstChar('#', 0), static_cast<std::size_t>(-1));
    EXPECT_EQ(s.GetIndexOfFirstChar('#', 0), Kiv::kNotFound);
}

TEST(StringBaseTest, ExtractAndTrim) {
    const String s("hello world");
    EXPECT_EQ(s.Extract(Kiv_Range(6, 5)).str(), "world");
    // A length past the end is clamped, so only the five remaining characters come back.
    EXPECT_EQ(s.Extract(Kiv_Range(6, 100)).str(), "world");
    EXPECT_EQ(s.Extract(Kiv_Range()).str(), "");
    EXPECT_EQ(s.GetFullRange().GetFirst(), 0u);
    // "hello world" has 11 characters, and the inclusive last index is 10.
    EXPECT_EQ(s.GetFullRange().GetLast(), 10u);

    String t("  ,x y,, ");
    // Any character of the set is stripped from the chosen ends, and inner commas and spaces stay.
    EXPECT_EQ(String(t).Trim(" ,").str(), "x y");
    EXPECT_EQ(String(t).Trim(" ,", Kiv::TrimLeft).str(), "x y,, ");
    EXPECT_EQ(String(t).Trim(" ,", Kiv::TrimRight).str(), "  ,x y");
    // With no set given, whitespace (space, tab, newline) is trimmed.
    EXPECT_EQ(String(" \tx\n").Trim().str(), "x");
}

TEST(StringBaseTest, IntegerConversionNeedsTheWholeRangeAndNoOverflow) {
    struct Case {
        const char* text;
        bool ok32;
        int32_t v32;
        bool ok64;
        int64_t v64;
    };
    const Case kCases[] = {
        {"0", true, 0, true, 0},
        {"-17", true, -17, true, -17},
        {"+5", true, 5, true, 5},
        {"2147483647", true, INT32_MAX, true, INT32_MAX},
        {"-2147483648", true, INT32_MIN, true, INT32_MIN},
        {"2147483648", false, 0, true, 2147483648LL},
        {"9223372036854775807", false, 0, true, INT64_MAX},
        {"-9223372036854775808", false, 0, true, INT64_MIN},
        {"9223372036854775808", false, 0, false, 0},
        {"12a", false, 0, false, 0},
        {" 12", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const String s(c.text);
        // Both outputs start at 99 and are only checked when the conversion reports success.
        int32_t v32 = 99;
        int64_t v64 = 99;
        // The whole range must be digits with an optional leading sign. A leading space, a
        // trailing letter, a bare sign or an overflow of the target width all fail.
        EXPECT_EQ(s.ConvertToINT32(s.GetFullRange(), v32), c.ok32);
        EXPECT_EQ(s.ConvertToINT64(s.GetFullRange(), v64), c.ok64);
        if (c.ok32) {
            EXPECT_EQ(v32, c.v32);
        }
        if (c.ok64) {
            EXPECT_EQ(v64, c.v64);
        }
    }
    const String hex("x=ff;");
    int32_t v = 0;
    // Kiv_Range(2, 2) selects "ff", which is 255 in base 16 but not a number in base 10.
    EXPECT_TRUE(hex.ConvertToINT32(Kiv_Range(2, 2), v, 16));
    EXPECT_EQ(v, 255);
    EXPECT_FALSE(hex.ConvertToINT32(Kiv_Range(2, 2), v, 10));
}

TEST(StringBaseTest, SplitKeepsQuotedPartsWhole) {
    // Spaces, tabs and newlines separate, empty items are dropped, and text between the two quote
    // characters stays one item with its quotes removed.
    const auto parts =
        String::Split(String("run  -log \"my run.log\"\t-nolog\n"), " \t\n", true, '"', '"');
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].str(), "run");
    EXPECT_EQ(parts[1].str(), "-log");
    EXPECT_EQ(parts[2].str(), "my run.log");
    EXPECT_EQ(parts[3].str(), "-nolog");

    // With false, the empty field between the two commas is kept.
    const auto withEmpty = String::Split(String("a,,b"), ",", false);
    ASSERT_EQ(withEmpty.size(), 3u);
    EXPECT_EQ(withEmpty[1].str(), "");
    EXPECT_TRUE(String::Split(String(""), ",").empty());
}

TEST(StringBaseTest, RangeOfMatch) {
    const String s("abc123def");
    // "123" spans indices 3 to 5, and GetLast is inclusive.
    const Kiv_Range r = s.GetRangeOfMatch(Kiv_Regexp("[0-9]+"));
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.GetFirst(), 3u);
    EXPECT_EQ(r.GetLast(), 5u);
    EXPECT_FALSE(s.GetRangeOfMatch(Kiv_Regexp("[xyz]")).IsValid());
    // A pattern that does not compile yields an invalid range instead of a match.
    EXPECT_FALSE(s.GetRangeOfMatch(Kiv_Regexp("([")).IsValid());  // does not compile
}
