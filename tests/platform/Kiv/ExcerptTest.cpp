/*
 * Tests two Kiv text helpers. Kiv::printable escapes control bytes, C1 and bidirectional
 * formatting characters, and malformed UTF-8 as \xNN, \n, \t or \r, and leaves valid printable
 * UTF-8 and backslashes alone. Kiv::excerpt keeps the printable start of a long text and appends
 * its byte count.
 */
#include <Kiv/Excerpt.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(ExcerptTest, PrintableEscapesWhatCouldDriveATerminalOrCutAMessage) {
    struct Case {
        std::string text, shown;
    } const cases[] = {
        {"plain /top/a[3]", "plain /top/a[3]"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"a\0b"s, "a\\x00b"},
        {"line\nnext\ttab\r", "line\\nnext\\ttab\\r"},
        {"del\x7f", "del\\x7f"},
        {"gr\xc3\xbc\xc3\x9f \xe2\x86\x92 \xf0\x9f\x98\x80",
         "gr\xc3\xbc\xc3\x9f \xe2\x86\x92 \xf0\x9f\x98\x80"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\xc2\\x9b2J"},                         // C1 control as UTF-8
        {"bad\xff\xfe", "bad\\xff\\xfe"},            // not UTF-8
        {"cut\xe2\x86", "cut\\xe2\\x86"},            // sequence cut short
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},  // "/" in two bytes
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        {"path\\to", "path\\to"},  // backslashes stay
        {"abc\xe2\x80\xae"
         "exe.txt",
         "abc\\xe2\\x80\\xaeexe.txt"},                            // right-to-left override
        {"\xe2\x81\xa6x\xd8\x9c", "\\xe2\\x81\\xa6x\\xd8\\x9c"},  // isolate, Arabic mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Kiv::printable(c.text), c.shown);
        // The output holds only printable text, and backslashes pass through unescaped, so a
        // second pass must leave it unchanged.
        EXPECT_EQ(Kiv::printable(Kiv::printable(c.text)), c.shown);  // once is enough
    }
}

TEST(ExcerptTest, ExcerptKeepsTheStartOfALongTextAndSaysItsSize) {
    EXPECT_EQ(Kiv::excerpt("short"), "short");
    EXPECT_EQ(Kiv::excerpt(std::string(80, 'x')), std::string(80, 'x'));
    // Checks the default limit of 80 shown characters and that the size is the byte count of the
    // original text, in decimal.
    const std::string huge(50'000'000, 'y');
    EXPECT_EQ(Kiv::excerpt(huge), std::string(80, 'y') + "... (50000000 bytes)");
    // Cut at a whole character, escapes counted as shown.
    EXPECT_EQ(Kiv::excerpt("\x1b\x1b\x1b\x1b", 9), "\\x1b\\x1b\\x1b... (4 bytes)");
    // Both arrows fit within the limit, so nothing is cut and no size is appended.
    EXPECT_EQ(Kiv::excerpt("\xe2\x86\x92\xe2\x86\x92", 4), "\xe2\x86\x92\xe2\x86\x92");
    // The NUL becomes the four-character \x00 and is kept whole even though it passes the limit of
    // 3; the size counts the original 5 bytes.
    EXPECT_EQ(Kiv::excerpt("ab\0cd"s, 3), "ab\\x00... (5 bytes)");
}

}  // namespace
