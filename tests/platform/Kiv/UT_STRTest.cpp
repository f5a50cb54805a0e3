/*
 * Tests UT_STR wildcard matching, where only '*' is special and the whole text must match, in
 * exact and case-insensitive forms. Also tests case-insensitive comparison, Kiv::File::exist, and
 * the user count kept by Kiv::FileInit guards.
 */
#include <Kiv/UT_STR.h>

#include <Kiv/File.h>

#include <gtest/gtest.h>

#include <string>

TEST(UtStrTest, WildcardMatching) {
    struct Case {
        const char* text;
        const char* pattern;
        int match;
        int imatch;
    };
    const Case kCases[] = {
        {"clk", "clk", 1, 1},
        {"clk", "CLK", 0, 1},
        {"/top/cpu/pc", "*pc", 1, 1},
        {"/top/cpu/pc", "/top/*", 1, 1},
        {"/top/cpu/pc", "*cpu*", 1, 1},
        {"/top/cpu/pc", "*CPU*", 0, 1},
        {"/top/cpu/pc", "*x*", 0, 0},
        {"abc", "*", 1, 1},
        {"", "*", 1, 1},
        {"", "", 1, 1},
        {"a", "", 0, 0},
        {"aa", "a*a", 1, 1},
        {"a", "a*a", 0, 0},
        {"abcabd", "*ab?", 0, 0},  // only the star is special
        {"ab?", "*b?", 1, 1},
        {"mississippi", "m*ss*pi", 1, 1},
        {"mississippi", "m*ss*ss*ss*", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(UT_STR::Match(c.text, c.pattern), c.match);
        EXPECT_EQ(UT_STR::IMatch(c.text, c.pattern), c.imatch);
    }
}

TEST(UtStrTest, ManyStarsAgainstLongTextFinish) {
    // A backtracking matcher takes exponential time here; ours is linear.
    const std::string text(200000, 'a');
    // The text has no "b", so the match must fail; the check is that it finishes in reasonable
    // time with 200000 characters.
    EXPECT_EQ(UT_STR::Match(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*b"), 0);
    EXPECT_EQ(UT_STR::IMatch(text.c_str(), "*A*A*A*A*A*A*A*A*A*A*b"), 0);
    // With the trailing "b" appended, every "a" in the pattern finds a place and the match
    // succeeds.
    EXPECT_EQ(UT_STR::Match((text + "b").c_str(), "*a*a*a*a*a*a*a*a*a*a*b"), 1);
}

TEST(UtStrTest, CompareIgnoringCase) {
    EXPECT_EQ(UT_STR::ICompare("DisplayName", "displayname"), 0);
    EXPECT_NE(UT_STR::ICompare("Dash", "Dot"), 0);
    EXPECT_EQ(Kiv::stricmp("Solid", "SOLID"), 0);
    EXPECT_NE(Kiv::stricmp("Dotted", "Dot"), 0);
}

TEST(FileTest, ExistAndInitGuard) {
    EXPECT_TRUE(Kiv::File::exist(OSK_TEST_DATA_DIR));
    EXPECT_FALSE(Kiv::File::exist("/no/such/file/anywhere"));
    // An empty path is reported as not existing.
    EXPECT_FALSE(Kiv::File::exist(""));
    const int before = Kiv::FileInit::getUserCount();
    {
        // Each FileInit adds one to a shared count for its lifetime, and its destructor takes it
        // away again.
        Kiv::FileInit guard;
        EXPECT_EQ(Kiv::FileInit::getUserCount(), before + 1);
    }
    EXPECT_EQ(Kiv::FileInit::getUserCount(), before);
}
