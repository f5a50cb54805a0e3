#include <Osk_Model/Ruler.h>

#include <Osk_Model/IRulerFeaturePainter.h>
#include <Osk_Model/ZoomLevel.h>

#include "time/Osk_Model_TimeMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Osk_Model {

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// The smallest multiple of step (> 0) at or above t; false when it exceeds 64 bits.
bool firstMultipleAtOrAbove(int64_t t, int64_t step, int64_t& out) {
    const int64_t remainder = t % step;  // sign of t
    if (remainder <= 0) {
        out = t - remainder;
        return true;
    }
    const int64_t below = t - remainder;
    if (below > kInt64Max - step)
        return false;
    out = below + step;
    return true;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? kInt64Max : kInt64Min;
}

// Calls draw(t) for first, first + step, ... while t <= end, without leaving 64 bits.
template <typename Draw> void forEachStep(int64_t start, int64_t end, int64_t step, Draw draw) {
    int64_t t = 0;
    if (!firstMultipleAtOrAbove(start, step, t))
        return;
    while (t <= end) {
        draw(t);
        // t <= end, so the unsigned difference is the true distance.
        if (static_cast<uint64_t>(end) - static_cast<uint64_t>(t) < static_cast<uint64_t>(step))
            break;
        t += step;
    }
}

}  // namespace

Ruler::Ruler(int labelGap)
    : m_labelGap(labelGap) {
}

Ruler& Ruler::operator=(const Ruler& other) {
    m_labelGap = other.m_labelGap;
    return *this;
}

void Ruler::paint(const IRulerFeaturePainter& painter, const ZoomLevel& zoom, int width,
                  int64_t start) const {
    const double tpp = zoom.getTimeUnitsPerPixel();
    // A zoom level without a positive finite scale maps no time to a column.
    if (!(tpp > 0.0) || std::isinf(tpp))
        return;

    const auto column = [&](int64_t t) {
        // t >= start, so the unsigned difference is the true distance.
        const uint64_t offset = static_cast<uint64_t>(t) - static_cast<uint64_t>(start);
        return TimeMath::truncToInt32(static_cast<double>(offset) / tpp);
    };
    const int64_t end = saturatingAdd(start, TimeMath::truncToInt64(width * tpp));

    // Below one femtosecond per unit (negative powers) every femtosecond is a unit.
    const int64_t unit = std::max<int64_t>(zoom.getTimeUnitsPerNormalizedTimeUnit(), 1);
    const int64_t divisions = zoom.getLevel() == 5 ? 5 : 10;
    int64_t minor = unit / divisions;
    if (zoom.getPower() == 0 || minor < 1)
        minor = 1;

    forEachStep(start, end, minor, [&](int64_t t) {
        // |t % unit| < unit, so doubling the remainder cannot overflow where 2t could.
        const int64_t remainder = t % unit;
        int kind = IRulerFeaturePainter::kMinorTick;
        if (remainder == 0)
            kind = IRulerFeaturePainter::kUnitTick;
        else if ((2 * remainder) % unit == 0)
            kind = IRulerFeaturePainter::kHalfUnitTick;
        painter.drawTick(column(t), kind);
    });

    // Labels as far apart as their width plus the gap: the normalized unit when that is
    // enough, else the span of the first coarser rung that is.
    const int64_t labelWidth = static_cast<int64_t>(painter.getLabelWidth(end)) + m_labelGap - 1;
    const int64_t minSpan =
        saturatingAdd(TimeMath::truncToInt64(static_cast<double>(labelWidth) * tpp), 1);
    int64_t step = unit;
    if (unit < minSpan) {
        ZoomLevel rung(zoom.getLevel(), zoom.getPower(), 1);
        do {
            ++rung;
            step = rung.getTimeUnitsPerNormalizedTimeUnit();
            // No rung span that fits in 64 bits is wide enough: no room for any label.
            if (step == kInt64Max)
                return;
        } while (step < minSpan);
    }
    forEachStep(start, end, step, [&](int64_t t) {
        const int x = column(t);
        painter.drawLabel(x, t, 0, 0);
        painter.drawTick(x, IRulerFeaturePainter::kLabelTick);
    });
}

}  // namespace Osk_Model
