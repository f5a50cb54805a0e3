#include <Osk_Model/TimeParser.h>

#include "time/Osk_Model_TimeUnits.h"

#include <string>

namespace Osk_Model {

namespace {

// Above this a value cannot take one more decimal digit without leaving 64 bits.
constexpr int64_t kMaxBeforeDigit = 900000000000000000;
// Fraction digits beyond this many are below one femtosecond even for seconds.
constexpr int kMaxFractionDigits = 15;

[[noreturn]] void fail(const char* message) {
    throw TimeParser::BadFormatException(StringBase(message));
}

// The offending byte is copied as it is, whatever its value.
[[noreturn]] void failIllegal(char c) {
    std::string message = "Illegal character '";
    message += c;
    message += '\'';
    throw TimeParser::BadFormatException(StringBase(std::move(message)));
}

}  // namespace

TimeParser::BadFormatException::BadFormatException(const StringBase& message)
    : m_message(message) {
}

TimeParser::TimeParser(char unit)
    : m_unit(unit) {
}

TimeParser& TimeParser::operator=(const TimeParser& other) {
    m_unit = other.m_unit;
    return *this;
}

int64_t TimeParser::parse(const StringBase& text) const {
    const std::string& s = text.str();
    const std::size_t length = s.size();
    std::size_t at = 0;

    int64_t value = 0;
    int exponent = 0;  // decimal exponent of value, in units of the prefix
    bool digitSeen = false;
    bool pointSeen = false;
    bool unitSeen = false;

    // The number: digits with at most one point; blanks and commas group digits.
    for (; at < length; ++at) {
        const char c = s[at];
        if (c >= '0' && c <= '9') {
            digitSeen = true;
            if (value > kMaxBeforeDigit) {
                if (!pointSeen)
                    fail("Number part is too large");
                // A fraction digit dropped here would only matter if the value were then
                // scaled up, which fails below as too large.
                continue;
            }
            if (pointSeen && exponent == -kMaxFractionDigits)
                continue;
            value = value * 10 + (c - '0');
            if (pointSeen)
                --exponent;
            continue;
        }
        if (c == '.') {
            if (pointSeen)
                fail("Multiple decimal points found");
            pointSeen = true;
            continue;
        }
        if (c == ' ' || c == ',')
            continue;
        break;
    }

    // The prefix; without one the unit is the second.
    bool prefixFound = false;
    if (at < length) {
        for (int u = 0; u < kPrefixedUnitCount; ++u) {
            if (s[at] == kTimeUnitPrefixes[u]) {
                prefixFound = true;
                ++at;
                break;
            }
            exponent += 3;
        }
    }

    // The unit character.
    if (at < length) {
        const char c = s[at++];
        if (c != m_unit)
            failIllegal(c);
        unitSeen = true;
    }

    // Plain seconds may be written "sec"; then only blanks may follow.
    if (unitSeen && !prefixFound && at < length && s[at] != ' ') {
        if (s[at] != 'e' || at + 1 >= length || s[at + 1] != 'c')
            fail("Unrecognized time units");
        at += 2;
    }
    for (; at < length; ++at) {
        if (s[at] != ' ')
            failIllegal(s[at]);
    }

    if (!digitSeen)
        fail("Number missing");
    if (!unitSeen)
        fail("Time units missing");

    // Digits below one femtosecond are dropped.
    for (; exponent < 0; ++exponent)
        value /= 10;
    for (; exponent > 0; --exponent) {
        if (value > kMaxBeforeDigit)
            fail("Time value is too large");
        value *= 10;
    }
    return value;
}

}  // namespace Osk_Model
