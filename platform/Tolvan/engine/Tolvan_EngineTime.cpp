/*
 * Parses and formats the engine's time texts as whole femtoseconds, using only integer arithmetic.
 * parseTime reads digits with at most one decimal point into one integer mantissa plus a count of
 * fraction digits, then a unit name, and scales by that unit's length from kUnits. It refuses
 * results that are a fraction of a femtosecond or do not fit int64_t. formatTime walks the same
 * table from the largest unit down and uses the first unit that divides the value exactly. Both
 * rely on kUnits being ordered largest first and on each entry being a power of ten femtoseconds.
 */
#include "engine/Tolvan_EngineTime.h"

#include <cctype>
#include <limits>

namespace Tolvan {
namespace Engine {

namespace {

// Matching against name is exact and case-sensitive, so "NS" or "Ns" is an unknown unit.
struct Unit {
    const char* name;
    int64_t femtoseconds;
};
// Largest first: formatting takes the first that divides the time.
constexpr Unit kUnits[] = {{"s", 1000000000000000LL}, {"ms", 1000000000000LL}, {"us", 1000000000LL},
                           {"ns", 1000000LL},         {"ps", 1000LL},          {"fs", 1LL}};

}  // namespace

// On failure femtoseconds is left unchanged and error quotes the whole text; on success error is
// not touched.
bool parseTime(const std::string& text, int64_t& femtoseconds, std::string& error) {
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    skipBlanks();
    // Whole and fraction digits, kept as one decimal integer with a scale.
    uint64_t mantissa = 0;
    int fractionDigits = 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // The point may come before or after the digits: ".5 ns" and "5. ns" both parse, while a
        // lone "." fails for having no digits.
        if (c == '.') {
            if (point) {
                error = "more than one decimal point in \"" + text + "\"";
                return false;
            }
            point = true;
            continue;
        }
        // The first other character ends the number, so a leading "-" leaves no digits and
        // negative times are refused.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        digits = true;
        // Stops before mantissa * 10 + 9 could wrap a uint64_t; every digit counts here, trailing
        // fraction zeros included.
        if (mantissa > (std::numeric_limits<uint64_t>::max() - 9) / 10) {
            error = "time out of range: \"" + text + "\"";
            return false;
        }
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        // E.g. "1.50" gives mantissa 150 and fractionDigits 2.
        if (point)
            ++fractionDigits;
    }
    if (!digits) {
        error = "expected a time such as \"100 ns\", got \"" + text + "\"";
        return false;
    }
    skipBlanks();
    size_t unitStart = i;
    // The unit is letters only; any digit or sign after it is left for the check below.
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        ++i;
    const std::string unit = text.substr(unitStart, i - unitStart);
    skipBlanks();
    if (i != text.size()) {
        error = "unexpected text after the time in \"" + text + "\"";
        return false;
    }
    const Unit* found = nullptr;
    // The names are distinct, so at most one entry matches even without a break.
    for (const Unit& u : kUnits)
        if (unit == u.name)
            found = &u;
    if (!found) {
        error = unit.empty() ? "time unit missing in \"" + text + "\" (fs ps ns us ms s)"
                             : "unknown time unit \"" + unit + "\" (fs ps ns us ms s)";
        return false;
    }
    // value = mantissa * unit / 10^fractionDigits, exactly.
    uint64_t scale = static_cast<uint64_t>(found->femtoseconds);
    // Divides by ten once per fraction digit, from scale while it is still a multiple of ten, else
    // from mantissa, which must then end in 0. "1.5 us": mantissa 15, scale 10^9 becomes 10^8,
    // giving 1500000000 fs. "1.5 fs": scale is 1 and 15 % 10 != 0, so it is refused.
    for (int d = 0; d < fractionDigits; ++d) {
        if (scale % 10 != 0) {
            if (mantissa % 10 != 0) {
                error = "\"" + text + "\" is not a whole number of femtoseconds";
                return false;
            }
            mantissa /= 10;
        } else {
            scale /= 10;
        }
    }
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Checks mantissa * scale <= INT64_MAX without multiplying; mantissa 0 is skipped to avoid
    // dividing by zero, so "0.0 s" gives 0.
    if (mantissa != 0 && scale > limit / mantissa) {
        error = "time out of range: \"" + text + "\"";
        return false;
    }
    femtoseconds = static_cast<int64_t>(mantissa * scale);
    return true;
}

std::string formatTime(int64_t femtoseconds) {
    // Without this case, 0 % 10^15 == 0 would format zero as "0 s".
    if (femtoseconds == 0)
        return "0 fs";
    // E.g. 1500000 fs: s, ms, us and ns leave a remainder, ps does not, giving "1500 ps".
    for (const Unit& u : kUnits)
        if (femtoseconds % u.femtoseconds == 0)
            return std::to_string(femtoseconds / u.femtoseconds) + " " + u.name;
    // kUnits ends with 1 fs, which divides any value, so the loop returns before this line.
    return std::to_string(femtoseconds) + " fs";
}

}  // namespace Engine
}  // namespace Tolvan
