#pragma once
// Saturating conversions from double shared by the time and zoom classes.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Osk_Model {
namespace TimeMath {

// Truncates toward zero; out-of-range values go to the nearest limit, NaN to 0.
inline int64_t truncToInt64(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

inline int32_t truncToInt32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// 10^power by repeated squaring over the bits of |power|; the reciprocal for a
// negative power.
inline double powerOfTen(int power) {
    double result = 1.0;
    double square = 10.0;
    for (uint32_t bits = power < 0 ? 0u - static_cast<uint32_t>(power)
                                   : static_cast<uint32_t>(power);
         bits != 0; bits >>= 1) {
        if (bits & 1u)
            result *= square;
        square *= square;
    }
    return power < 0 ? 1.0 / result : result;
}

}  // namespace TimeMath
}  // namespace Osk_Model
