/*
 * Maps times to pixels on a ladder of rungs, each a window of level × 10^power time units with
 * level 1, 2 or 5. update() derives the per-pixel ratio from level, power, pixel count and
 * m_scale, and every change to those ends with a call to it. ++ and -- move one rung, while fit()
 * climbs from the finest rung and then stretches with m_scale.
 */
#include <Osk_Model/ZoomLevel.h>

#include "time/Osk_Model_TimeMath.h"

namespace Osk_Model {

namespace {

constexpr int kMinLevel = 1;
constexpr int kMinPower = 3;
constexpr int kMaxLevel = 5;
constexpr int kMaxPower = 17;
constexpr int kDefaultPixels = 100;
// A fitted zoom stretched by at least this much steps back to its own rung first.
constexpr double kScaleResetThreshold = 1.05;

}  // namespace

ZoomLevel::ZoomLevel()
    : ZoomLevel(kMinLevel, kMinPower, kDefaultPixels) {
}

ZoomLevel::ZoomLevel(int level, int power, int pixels)
    : m_level(level)
    , m_power(power)
    , m_pixelsPerNormalizedTimeUnit(pixels)
    , m_timeUnitsPerPixel(0.0)
    , m_timeUnitsPerNormalizedTimeUnit(0)
    , m_scale(1.0) {
    update();
}

// Equality and order use only the rung, so two zooms with different scales or pixel counts compare
// equal.
bool ZoomLevel::operator==(const ZoomLevel& other) const {
    return m_level == other.m_level && m_power == other.m_power;
}

bool ZoomLevel::operator<(const ZoomLevel& other) const {
    if (m_power != other.m_power)
        return m_power < other.m_power;
    return m_level < other.m_level;
}

bool ZoomLevel::isMin() const {
    return m_level == kMinLevel && m_power == kMinPower;
}

bool ZoomLevel::isMax() const {
    return m_level == kMaxLevel && m_power == kMaxPower;
}

ZoomLevel& ZoomLevel::operator++() {
    // A stretched zoom first drops its stretch and stays on its rung, so a step always lands on an
    // exact rung window.
    if (m_scale >= kScaleResetThreshold) {
        m_scale = 1.0;
        update();
        return *this;
    }
    switch (m_level) {
    case 1:
        m_level = 2;
        break;
    case 2:
        m_level = 5;
        break;
    // After level 5 comes level 1 at the next power, so 5×10^3 steps to 1×10^4.
    case 5:
        m_level = 1;
        ++m_power;
        break;
    default:
        m_level = 1;
        break;
    }
    m_scale = 1.0;
    update();
    return *this;
}

ZoomLevel& ZoomLevel::operator--() {
    switch (m_level) {
    case 1:
        m_level = 5;
        --m_power;
        break;
    case 2:
        m_level = 1;
        break;
    case 5:
        m_level = 2;
        break;
    default:
        m_level = 1;
        break;
    }
    m_scale = 1.0;
    update();
    return *this;
}

// With the default 100 pixels per window, fit(30000, 100) climbs to 5×10^4, the first rung whose
// 50000 covers 30000. The scale becomes 50000/30000 ≈ 1.67, and update() gives 300 units per
// pixel, so 100 pixels span exactly 30000.
void ZoomLevel::fit(int64_t duration, int pixels) {
    m_scale = 1.0;
    m_level = kMinLevel;
    m_power = kMinPower;
    update();
    while (!isMax()) {
        const int64_t span = TimeMath::truncToInt64(m_timeUnitsPerPixel * pixels);
        if (span >= duration)
            break;
        ++*this;
    }
    // Too long for the coarsest rung is not compressed; shorter than the finest rung's
    // window is not stretched.
    if (isMax() || isMin())
        return;
    // The previous rung's window was shorter than the duration, so the scale lies in
    // [1.0, 2.5) and the duration is positive here.
    const int64_t span = TimeMath::truncToInt64(pixels * m_timeUnitsPerPixel);
    m_scale = static_cast<double>(span) / static_cast<double>(duration);
    update();
}

int ZoomLevel::getPixelsPerNormalizedTimeUnit() const {
    return TimeMath::truncToInt32(m_pixelsPerNormalizedTimeUnit * m_scale);
}

int ZoomLevel::timeUnitsToPixels(int64_t time) const {
    return TimeMath::truncToInt32(static_cast<double>(time) / m_timeUnitsPerPixel);
}

int64_t ZoomLevel::pixelsToTimeUnits(int pixels, bool) const {
    return TimeMath::truncToInt64(pixels * m_timeUnitsPerPixel);
}

void ZoomLevel::update() {
    const double span = m_level * TimeMath::powerOfTen(m_power);
    m_timeUnitsPerPixel = span / m_pixelsPerNormalizedTimeUnit / m_scale;
    m_timeUnitsPerNormalizedTimeUnit = TimeMath::truncToInt64(span);
}

}  // namespace Osk_Model
