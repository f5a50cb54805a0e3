#include <Osk_Model/TimeFormatter.h>

#include <Osk_Model/ZoomLevel.h>

#include "time/Osk_Model_TimeUnits.h"

#include <algorithm>
#include <string>

namespace Osk_Model {

namespace {

// Magnitudes are unsigned: |INT64_MIN| fits, and so does a magnitude rounded up to
// 10^19, the largest rounding step kept exact.
constexpr int64_t kMaxExactStep = 19;

uint64_t powerOfTen(int64_t power) {
    uint64_t result = 1;
    for (int64_t i = 0; i < power; ++i)
        result *= 10;
    return result;
}

// Decimal digits of v with "," between groups of three counted from the right.
std::string groupedDecimal(uint64_t v) {
    const std::string digits = std::to_string(v);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

TimeFormatter::TimeFormatter(const ZoomLevel& zoom, char unit, int digits)
    : m_zoom(zoom)
    , m_digits(digits)
    , m_unit(unit) {
}

StringBase TimeFormatter::format(int64_t time) const {
    const bool negative = time < 0;
    const uint64_t magnitude =
        negative ? 0u - static_cast<uint64_t>(time) : static_cast<uint64_t>(time);

    // Nothing finer than a femtosecond exists, so a power below 0 acts as 0.
    const int64_t power = std::max(m_zoom.getPower(), 0);
    const int64_t kept = std::min<int64_t>(m_digits, power);
    const int64_t step = power - kept;  // the time is shown to a step of 10^step fs

    // Round half up on the magnitude, so halves of negative times round away from zero.
    // A step above 10^19 exceeds every magnitude by more than half: the time rounds to 0.
    uint64_t rounded = 0;
    if (step <= kMaxExactStep) {
        const uint64_t stepSize = powerOfTen(step);
        const uint64_t half = step == 0 ? 0 : 5 * powerOfTen(step - 1);
        rounded = (magnitude + half) / stepSize * stepSize;
    }

    // The unit follows the zoom level, not the rounded value; above seconds there is none.
    const int64_t unit = std::min<int64_t>(power / 3, kSecondsUnit);
    const uint64_t unitSize = powerOfTen(3 * unit);
    const uint64_t integer = rounded / unitSize;
    const uint64_t remainder = rounded % unitSize;
    const int64_t decimals = std::max<int64_t>(3 * unit - step, 0);
    const uint64_t fraction = remainder / powerOfTen(3 * unit - decimals);

    std::string text;
    // A time that rounds to zero is never shown with a minus sign.
    if (negative && (integer != 0 || fraction != 0))
        text += '-';
    text += groupedDecimal(integer);
    if (decimals > 0) {
        const std::string digits = std::to_string(fraction);
        text += '.';
        text.append(static_cast<std::size_t>(decimals) - digits.size(), '0');
        text += digits;
    }
    text += ' ';
    if (unit < kSecondsUnit)
        text += kTimeUnitPrefixes[unit];
    text += m_unit;
    return StringBase(std::move(text));
}

}  // namespace Osk_Model
