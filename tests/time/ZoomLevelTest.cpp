/*
 * Checks ZoomLevel's ladder of zooms: rungs of 1, 2 or 5 times ten to a power, each the span in
 * time units of one normalized unit of 100 pixels, from 1e3 up to 5e17. fit picks the finest rung
 * whose window covers a duration and stretches it by a scale. The tests trace how ++ and -- leave
 * such a stretch, how rungs order and compare, and how times map to pixel columns. Spans and
 * columns that leave 64 or 32 bits saturate rather than wrap.
 */
#include <Osk_Model/ZoomLevel.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using Osk_Model::ZoomLevel;

namespace {

// One fit case: the duration and pixel count given, then the expected rung, scale, time units per
// pixel and whole pixels per normalized unit. For 3000 over 100 pixels, rung 2e3 shows 20 per
// pixel, 2000 in all, which is too short; 5e3 shows 5000, so the scale is 5000/3000, 3000/100
// gives 30 per pixel, and 100 × 5000/3000 truncates to 166.
struct Fitted {
    int64_t duration;
    int pixels;
    int level;
    int power;
    double scale;
    double timeUnitsPerPixel;
    int pixelsPerUnit;
};

// A duration of zero or less takes the finest rung, unstretched. A duration no rung covers takes
// the coarsest rung, unstretched too: the largest int64 needs more than 5e15 per pixel over 800
// pixels.
const Fitted kFitted[] = {
    {3000, 100, 5, 3, 5000.0 / 3000.0, 30.0, 166},
    {7000000, 800, 1, 6, 8000000.0 / 7000000.0, 8750.0, 114},
    {8000000, 800, 1, 6, 1.0, 10000.0, 100},  // exactly one rung's window
    {0, 800, 1, 3, 1.0, 10.0, 100},           // not stretched below the finest rung
    {-5, 800, 1, 3, 1.0, 10.0, 100},
    {std::numeric_limits<int64_t>::max(), 800, 5, 17, 1.0, 5e15, 100},  // not compressed
};

TEST(ZoomLevelTest, FitFindsTheFinestCoveringRungAndStretchesIt) {
    for (const Fitted& c : kFitted) {
        SCOPED_TRACE(c.duration);
        ZoomLevel zoom;
        zoom.fit(c.duration, c.pixels);
        EXPECT_EQ(zoom.getLevel(), c.level);
        EXPECT_EQ(zoom.getPower(), c.power);
        EXPECT_DOUBLE_EQ(zoom.getScale(), c.scale);
        EXPECT_DOUBLE_EQ(zoom.getTimeUnitsPerPixel(), c.timeUnitsPerPixel);
        EXPECT_EQ(zoom.getPixelsPerNormalizedTimeUnit(), c.pixelsPerUnit);
        // The stretch changes the pixels only: a unit keeps its length in time.
        EXPECT_EQ(zoom.getTimeUnitsPerNormalizedTimeUnit(),
                  ZoomLevel(c.level, c.power, 100).getTimeUnitsPerNormalizedTimeUnit());
    }
}

// Stepping out of a stretched fit lands on its own rung first only when the scale is at least
// 1.05. At 40004 over 2100 pixels the scale is 42000/40004, just under, so ++ goes on to the next
// rung, 5e3.
TEST(ZoomLevelTest, StepOutOfAFittedZoomFirstReturnsToItsRung) {
    ZoomLevel zoom;
    zoom.fit(3000, 100);
    ++zoom;
    EXPECT_EQ(zoom, ZoomLevel(5, 3, 100));
    EXPECT_DOUBLE_EQ(zoom.getScale(), 1.0);
    EXPECT_DOUBLE_EQ(zoom.getTimeUnitsPerPixel(), 50.0);
    ++zoom;
    EXPECT_EQ(zoom, ZoomLevel(1, 4, 100));

    // The threshold is 5 %: 2100 pixels of 20 fs cover 42000 fs.
    ZoomLevel atThreshold;
    atThreshold.fit(40000, 2100);  // scale exactly 1.05
    ASSERT_EQ(atThreshold, ZoomLevel(2, 3, 100));
    ++atThreshold;
    EXPECT_EQ(atThreshold, ZoomLevel(2, 3, 100));
    EXPECT_DOUBLE_EQ(atThreshold.getScale(), 1.0);

    ZoomLevel belowThreshold;
    belowThreshold.fit(40004, 2100);  // scale just below 1.05
    ASSERT_LT(belowThreshold.getScale(), 1.05);
    ++belowThreshold;
    EXPECT_EQ(belowThreshold, ZoomLevel(5, 3, 100));

    // Stepping in has no threshold.
    ZoomLevel in;
    in.fit(3000, 100);
    --in;
    EXPECT_EQ(in, ZoomLevel(2, 3, 100));
    EXPECT_DOUBLE_EQ(in.getScale(), 1.0);
}

// Walks the whole ladder from the default zoom, its finest rung. Powers 3 to 17 with three rungs
// each make the 45 spans.
TEST(ZoomLevelTest, LadderRunsOneTwoFiveFromMinToMax) {
    ZoomLevel zoom;
    ASSERT_TRUE(zoom.isMin());
    std::vector<int64_t> spans{zoom.getTimeUnitsPerNormalizedTimeUnit()};
    while (!zoom.isMax())
        spans.push_back((++zoom).getTimeUnitsPerNormalizedTimeUnit());
    ASSERT_EQ(spans.size(), 45u);
    EXPECT_EQ(spans.front(), 1000);
    EXPECT_EQ(spans[1], 2000);
    EXPECT_EQ(spans[2], 5000);
    EXPECT_EQ(spans[3], 10000);
    EXPECT_EQ(spans.back(), 500000000000000000);

    // And back down the same rungs.
    for (std::size_t i = spans.size(); i-- > 0;) {
        EXPECT_EQ(zoom.getTimeUnitsPerNormalizedTimeUnit(), spans[i]);
        if (i > 0)
            --zoom;
    }
    EXPECT_TRUE(zoom.isMin());
}

TEST(ZoomLevelTest, StepsAcrossPowersAndOffTheLadder) {
    struct Step {
        int level, power;
        bool up;
        int toLevel, toPower;
    };
    // (3, 4) is not a rung, so either step makes it 1e4. Steps also go past both ends of the
    // ladder, to 5e2 below and to 1e18 above.
    const Step kSteps[] = {
        {1, 4, false, 5, 3},  {5, 3, true, 1, 4},
        {3, 4, true, 1, 4},   {3, 4, false, 1, 4},  // a level off the ladder becomes 1
        {1, 3, false, 5, 2},                        // no stop at the finest rung
        {5, 17, true, 1, 18},                       // nor at the coarsest
    };
    for (const Step& c : kSteps) {
        SCOPED_TRACE(testing::Message() << c.level << "e" << c.power << (c.up ? " ++" : " --"));
        ZoomLevel zoom(c.level, c.power, 100);
        if (c.up)
            ++zoom;
        else
            --zoom;
        EXPECT_EQ(zoom.getLevel(), c.toLevel);
        EXPECT_EQ(zoom.getPower(), c.toPower);
    }
}

// Ordering is by power, then level. The third constructor argument and a fit's stretch take no
// part in it. isMin and isMax hold on the two end rungs only, not beyond them.
TEST(ZoomLevelTest, ComparesLevelAndPowerOnly) {
    EXPECT_LT(ZoomLevel(5, 3, 100), ZoomLevel(1, 4, 100));
    EXPECT_FALSE(ZoomLevel(1, 4, 100) < ZoomLevel(5, 3, 100));
    EXPECT_LT(ZoomLevel(1, 3, 100), ZoomLevel(2, 3, 100));
    EXPECT_FALSE(ZoomLevel(2, 3, 100) < ZoomLevel(2, 3, 50));

    ZoomLevel fitted;
    fitted.fit(1500, 100);  // level 2 power 3, stretched
    ASSERT_NE(fitted.getScale(), 1.0);
    EXPECT_EQ(fitted, ZoomLevel(2, 3, 40));

    const ZoomLevel belowLadder(1, 2, 100);
    EXPECT_FALSE(belowLadder.isMin());
    EXPECT_LT(belowLadder, ZoomLevel());
    EXPECT_TRUE(ZoomLevel().isMin());
    EXPECT_TRUE(ZoomLevel(5, 17, 100).isMax());
    EXPECT_FALSE(ZoomLevel(1, 18, 100).isMax());
}

TEST(ZoomLevelTest, MapsTimesToPixelsAndBack) {
    const ZoomLevel zoom(1, 6, 100);  // 10000 fs per pixel
    EXPECT_EQ(zoom.timeUnitsToPixels(1000000), 100);
    // Time to column truncates toward zero: 19999/10000 gives 1, and -19999 gives -1.
    EXPECT_EQ(zoom.timeUnitsToPixels(19999), 1);
    EXPECT_EQ(zoom.timeUnitsToPixels(-19999), -1);  // toward zero
    // Back from columns, 37 gives 370000 whether the second argument is true or false.
    EXPECT_EQ(zoom.pixelsToTimeUnits(37, false), 370000);
    EXPECT_EQ(zoom.pixelsToTimeUnits(37, true), zoom.pixelsToTimeUnits(37, false));
    EXPECT_EQ(zoom.pixelsToTimeUnits(-3, true), -30000);

    // Columns beyond 32 bits saturate instead of wrapping.
    const ZoomLevel finest;
    EXPECT_EQ(finest.timeUnitsToPixels(std::numeric_limits<int64_t>::max()),
              std::numeric_limits<int>::max());
    EXPECT_EQ(finest.timeUnitsToPixels(std::numeric_limits<int64_t>::min()),
              std::numeric_limits<int>::min());
}

TEST(ZoomLevelTest, SpansOutsideSixtyFourBitsAndBelowOneFemtosecond) {
    // Power -1 gives a span of 0.1 time units. The whole-unit span truncates to 0, while the
    // per-pixel value, 0.1/100, stays 0.001.
    const ZoomLevel fraction(1, -1, 100);
    EXPECT_EQ(fraction.getTimeUnitsPerNormalizedTimeUnit(), 0);
    EXPECT_DOUBLE_EQ(fraction.getTimeUnitsPerPixel(), 0.001);

    // Stepping past the coarsest rung: a span beyond 64 bits saturates.
    ZoomLevel coarse(5, 18, 100);
    EXPECT_EQ(coarse.getTimeUnitsPerNormalizedTimeUnit(), 5000000000000000000);
    // The rung past 5e18 is 1e19, which exceeds the int64 maximum of about 9.22e18.
    ++coarse;
    EXPECT_EQ(coarse.getTimeUnitsPerNormalizedTimeUnit(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(coarse.pixelsToTimeUnits(100000, false), std::numeric_limits<int64_t>::max());
}

}  // namespace
