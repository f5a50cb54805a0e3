#include <Osk_Model/TimeParser.h>

#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/ZoomLevel.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <regex>
#include <set>
#include <string>

using Osk_Model::StringBase;
using Osk_Model::TimeFormatter;
using Osk_Model::TimeParser;
using Osk_Model::ZoomLevel;

namespace {

// The message of the rejection, or "" when the text parses.
std::string parseError(const TimeParser& parser, const std::string& text) {
    try {
        parser.parse(StringBase(text));
    } catch (const TimeParser::BadFormatException& e) {
        return e.getMessage().str();
    }
    return "";
}

struct Parsed {
    const char* text;
    int64_t fs;
};

const Parsed kParsed[] = {
    {"10 ns", 10000000},
    {"1.5us", 1500000000},
    {"1,000 ps", 1000000},
    {"1 000 ps", 1000000},
    {"3 sec", 3000000000000000},
    {"3 s  ", 3000000000000000},
    {"3s", 3000000000000000},
    {"0.1234567890123456789 s", 123456789012345},  // only fifteen fraction digits count
    {"3 ms", 3000000000000},
    {"7 fs", 7},
    {".5 ps", 500},
    {"5. ps", 5000},
    {"1.9999 ps", 1999},  // below one femtosecond is dropped, not rounded
    {"0 s", 0},
    {" , 1,2 3 ns", 123000000},
};

TEST(TimeParserTest, ParsesToFemtoseconds) {
    const TimeParser parser;
    for (const Parsed& c : kParsed) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parser.parse(c.text), c.fs);
    }
}

struct Rejected {
    const char* text;
    const char* message;
};

const Rejected kRejected[] = {
    {"12", "Time units missing"},
    {"ns", "Number missing"},
    {"", "Number missing"},
    {"5 n", "Time units missing"},
    {"5 nx", "Illegal character 'x'"},
    {"3 se", "Unrecognized time units"},
    {"3 sx", "Unrecognized time units"},
    {"3 s ec", "Illegal character 'e'"},
    {"3 secs", "Illegal character 's'"},
    {"3 msec", "Illegal character 'e'"},  // only plain seconds take "ec"
    {"5 n s", "Illegal character ' '"},   // the prefix stands right before the unit
    {"5 NS", "Illegal character 'N'"},
    {"-5 ns", "Illegal character '-'"},  // no sign accepted
    {"1.2.3 ns", "Multiple decimal points found"},
    {"10000 s", "Time value is too large"},
    {"10000000000000000000 fs", "Number part is too large"},
};

TEST(TimeParserTest, RejectsMalformedTextWithItsMessage) {
    const TimeParser parser;
    for (const Rejected& c : kRejected) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseError(parser, c.text), c.message);
    }
}

TEST(TimeParserTest, UsesItsOwnUnitCharacter) {
    TimeParser parser('x');
    EXPECT_EQ(parser.parse("4 nx"), 4000000);
    EXPECT_EQ(parser.parse("4 xec"), 4000000000000000);
    EXPECT_EQ(parseError(parser, "4 ns"), "Illegal character 's'");
    parser = TimeParser();
    EXPECT_EQ(parser.parse("4 ns"), 4000000);
    // Every byte is reported as it is, a zero byte included.
    EXPECT_EQ(parseError(parser, std::string("4 n\0", 4)),
              std::string("Illegal character '\0'", 21));
}

// Around the largest values: a number part takes a digit while it is at most 9e17, and
// scaling multiplies while the value is at most 9e17, so 9e18 fs is always reachable.
const Parsed kLimits[] = {
    {"900000000000000000 fs", 900000000000000000},
    {"9000000000000000000 fs", 9000000000000000000},
    {"9000000000000000009 fs", 9000000000000000009},
    {"9,000,000,000,000,000,000.99 fs", 9000000000000000000},
    {"900000000000000000.9 fs", 900000000000000000},
    {"9000 s", 9000000000000000000},
    {"9000.000000000000009 s", 9000000000000000009},
    {"900 s", 900000000000000000},
    {"9000000 ms", 9000000000000000000},
    {"0.9 ms", 900000000000},
    {"0.000000000000001 s", 1},
    {"0.0000000000000019 s", 1},
};

const Rejected kBeyondLimits[] = {
    {"9000000000000000010 fs", "Number part is too large"},
    {"9223372036854775807 fs", "Number part is too large"},
    {"9000000000000000000000 fs", "Number part is too large"},
    {"9001 s", "Time value is too large"},
    {"9000.1 s", "Time value is too large"},
    {"9001.000000000000001 s", "Time value is too large"},  // the dropped digit mattered
    {"9000001 ms", "Time value is too large"},
};

TEST(TimeParserTest, ParsesUpToNineTimesTenToTheEighteenAndRejectsBeyond) {
    const TimeParser parser;
    for (const Parsed& c : kLimits) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parser.parse(c.text), c.fs);
    }
    for (const Rejected& c : kBeyondLimits) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseError(parser, c.text), c.message);
    }
}

// An independent reading of the syntax: the number in decimal digits, shifted by the
// unit's power of ten and cut at the femtosecond, without any 64-bit arithmetic.
const std::regex kWellFormed(R"(([0-9 ,]*(\.[0-9 ,]*)?)(([fpnum])s|s(ec)?) *)");

// The decimal value of a well-formed text in femtoseconds, without leading zeros.
std::string referenceValue(const std::smatch& m) {
    std::string integer;
    std::string fraction;
    bool point = false;
    for (const char c : m[1].str()) {
        if (c == '.')
            point = true;
        else if (c >= '0' && c <= '9')
            (point ? fraction : integer) += c;
    }
    const std::string prefixes = "fpnum";
    const std::size_t shift = m[4].matched ? 3 * prefixes.find(m[4].str()[0]) : 3 * prefixes.size();
    fraction.resize(std::max(fraction.size(), shift), '0');
    std::string digits = integer + fraction.substr(0, shift);
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    return firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
}

bool hasDigit(const std::string& s) {
    return s.find_first_of("0123456789") != std::string::npos;
}

// Builds texts that are mostly close to well-formed, with random damage.
std::string randomText(std::mt19937_64& rng) {
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    std::string text;
    const int intDigits = pick(24);
    for (int i = 0; i < intDigits; ++i) {
        text += static_cast<char>('0' + (pick(4) == 0 ? 9 : pick(10)));
        if (pick(8) == 0)
            text += pick(2) ? ',' : ' ';
    }
    if (pick(2)) {
        text += '.';
        const int fracDigits = pick(24);
        for (int i = 0; i < fracDigits; ++i)
            text += static_cast<char>('0' + pick(10));
    }
    if (pick(2))
        text += ' ';
    const char* const units[] = {"fs", "ps", "ns", "us", "ms", "s", "sec", "s ", "", "n", "se"};
    text += units[pick(11)];
    const char* const noise = "0123456789., fpnumsecx-";
    const int damage = pick(4) == 0 ? 1 + pick(2) : 0;
    for (int i = 0; i < damage; ++i) {
        const std::size_t at =
            text.empty() ? 0 : static_cast<std::size_t>(pick(static_cast<int>(text.size()) + 1));
        text.insert(at, 1, noise[pick(23)]);
    }
    return text;
}

TEST(TimeParserTest, EveryTextParsesExactlyOrIsRejected) {
    const std::set<std::string> kMessages = {
        "Number part is too large", "Multiple decimal points found",
        "Unrecognized time units",  "Number missing",
        "Time units missing",       "Time value is too large"};
    const TimeParser parser;
    std::mt19937_64 rng(20261212);
    int parsed = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomText(rng);
        SCOPED_TRACE(text);
        std::smatch m;
        const bool wellFormed = std::regex_match(text, m, kWellFormed) && hasDigit(m[1].str());
        try {
            const int64_t value = parser.parse(StringBase(text));
            ASSERT_TRUE(wellFormed);
            ASSERT_EQ(std::to_string(value), referenceValue(m));
            ++parsed;
        } catch (const TimeParser::BadFormatException& e) {
            const std::string message = e.getMessage().str();
            ASSERT_TRUE(kMessages.count(message) ||
                        (message.size() == 21 &&
                         message.compare(0, 19, "Illegal character '") == 0 && message[20] == '\''))
                << message;
            if (wellFormed) {
                // A well-formed text is refused only for its size, and only above 9e18 fs.
                ASSERT_TRUE(message == "Number part is too large" ||
                            message == "Time value is too large")
                    << message;
                const std::string reference = referenceValue(m);
                ASSERT_TRUE(reference.size() > 19 ||
                            (reference.size() == 19 && reference > "9000000000000000000"))
                    << reference;
            }
        }
    }
    // The texts must exercise both sides.
    EXPECT_GT(parsed, 2000);
}

TEST(TimeParserTest, FormattedTimeParsesBackToTheRoundedTime) {
    const TimeParser parser;
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const int power = static_cast<int>(rng() % 18);
        const int digits = static_cast<int>(rng() % 20);
        // Times of every magnitude, up to 9e18 fs where the rounded time stays parseable.
        const int64_t time =
            static_cast<int64_t>(rng() % 9000000000000000001ull) >> static_cast<int>(rng() % 63);
        const ZoomLevel zoom(1, power, 100);
        const std::string text = TimeFormatter(zoom, 's', digits).format(time).str();
        SCOPED_TRACE(text);
        // The shown step is 10^(power - min(digits, power)) fs, rounded half up.
        int64_t step = 1;
        for (int k = 0; k < power - std::min(digits, power); ++k)
            step *= 10;
        const int64_t rounded = (time / step + (time % step >= step / 2 && step > 1)) * step;
        ASSERT_EQ(parser.parse(StringBase(text)), rounded);
    }
    EXPECT_EQ(parseError(parser, TimeFormatter(ZoomLevel(), 's', 2).format(-1234).str()),
              "Illegal character '-'");
}

}  // namespace
