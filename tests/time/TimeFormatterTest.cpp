#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/ZoomLevel.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using Osk_Model::TimeFormatter;
using Osk_Model::ZoomLevel;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct Formatted {
    int64_t time;
    int level;
    int power;
    int digits;
    const char* text;
};

const Formatted kFormatted[] = {
    {12345678, 1, 6, 3, "12.346 ns"},
    {1234, 1, 3, 2, "1.23 ps"},
    {-1234, 1, 3, 2, "-1.23 ps"},
    {-4, 1, 3, 2, "0.00 ps"},      // rounds to zero: no sign
    {1234, 1, 3, 10, "1.234 ps"},  // digits capped at the power: exact femtoseconds
    {1500, 1, 3, 0, "2 ps"},
    {-1500, 1, 3, 0, "-2 ps"},  // halves of negative times round away from zero
    {1234567890123, 2, 9, 2, "1,234.57 us"},
    {1000000000000000000, 5, 17, 0, "1,000 s"},
    {0, 1, 3, 2, "0.00 ps"},
    {0, 1, 15, 0, "0 s"},
    {999999, 1, 3, 0, "1,000 ps"},  // keeps the zoom level's unit across the boundary
    {5, 1, 0, 3, "5 fs"},
    {1234567, 1, 4, 2, "1,234.6 ps"},  // power 4: one decimal fewer than power 3
    {123, 1, 1, 0, "120 fs"},
    {3000000000000, 1, 12, 3, "3.000 ms"},
    // The full range of 64 bits, which the rounding must not overflow.
    {kMax, 1, 0, 0, "9,223,372,036,854,775,807 fs"},
    {kMin, 1, 0, 0, "-9,223,372,036,854,775,808 fs"},
    {kMax, 5, 17, 0, "9,200 s"},
    {kMin, 5, 17, 0, "-9,200 s"},
    {kMax, 1, 15, 3, "9,223.372 s"},
    {kMax, 1, 13, 5, "9,223,372.0369 ms"},
    // Powers outside 0 to 17: nothing is finer than femtoseconds, nothing coarser than
    // seconds.
    {1234, 1, -2, 3, "1,234 fs"},
    {kMax, 1, 18, 0, "9,000 s"},
    {kMax, 1, 19, 0, "10,000 s"},
    {kMax, 1, 40, 0, "0 s"},
    // Fewer digits than none: rounds above the zoom level's power.
    {12345678, 1, 6, -1, "10 ns"},
};

TEST(TimeFormatterTest, FormatsAtTheZoomLevelsPrecision) {
    for (const Formatted& c : kFormatted) {
        SCOPED_TRACE(testing::Message() << c.time << " at 1e" << c.power << ", " << c.digits);
        const ZoomLevel zoom(c.level, c.power, 100);
        EXPECT_EQ(TimeFormatter(zoom, 's', c.digits).format(c.time).str(), c.text);
    }
}

TEST(TimeFormatterTest, FollowsTheZoomLevelAndWritesItsUnitCharacter) {
    ZoomLevel zoom;  // power 3
    const TimeFormatter formatter(zoom, 'x', 2);
    EXPECT_EQ(formatter.format(1234).str(), "1.23 px");
    for (int i = 0; i < 3; ++i)
        ++zoom;  // power 4
    EXPECT_EQ(formatter.format(1234567).str(), "1,234.6 px");
    zoom.fit(7000000, 800);  // power 6
    EXPECT_EQ(formatter.format(1234567).str(), "1.23 nx");
}

}  // namespace
