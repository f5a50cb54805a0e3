#pragma once
// Horizontal scale of the wave view: maps times (femtoseconds) to pixel columns and back.

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

// A span of level x 10^power femtoseconds (level 1, 2 or 5 on the ladder) makes one
// normalized time unit, which covers a fixed number of pixels times a stretch factor.
// A plain value: copied and assigned member by member.
class OSK_MODEL_API ZoomLevel {
public:
    ZoomLevel();
    ZoomLevel(int level, int power, int pixels);

    int getLevel() const { return m_level; }
    int getPower() const { return m_power; }

    // Level and power only: pixels and scale are not compared.
    bool operator==(const ZoomLevel& other) const;
    bool operator!=(const ZoomLevel& other) const { return !(*this == other); }
    // Power first, then level.
    bool operator<(const ZoomLevel& other) const;

    bool isMin() const;  // level 1, power 3: one picosecond per normalized unit
    bool isMax() const;  // level 5, power 17: 500 seconds per normalized unit

    // One rung coarser (zoom out); a fitted zoom at least 5 % stretched first returns to
    // its own rung. Does not stop at the end of the ladder: test isMax() first.
    ZoomLevel& operator++();
    // One rung finer (zoom in). Does not stop at the end of the ladder: test isMin() first.
    ZoomLevel& operator--();

    // The finest rung whose window of the given width covers the duration, stretched so
    // that the duration fills the window exactly (not below the finest or above the
    // coarsest rung).
    void fit(int64_t duration, int pixels);

    int64_t getTimeUnitsPerNormalizedTimeUnit() const { return m_timeUnitsPerNormalizedTimeUnit; }
    int getPixelsPerNormalizedTimeUnit() const;
    double getTimeUnitsPerPixel() const { return m_timeUnitsPerPixel; }
    double getScale() const { return m_scale; }

    // Columns and times that do not fit their integer type saturate at its limits.
    int timeUnitsToPixels(int64_t time) const;
    // The flag does not change the result.
    int64_t pixelsToTimeUnits(int pixels, bool) const;

private:
    void update();  // recomputes the derived values from level, power, pixels and scale

    int32_t m_level;
    int32_t m_power;
    int32_t m_pixelsPerNormalizedTimeUnit;     // at scale 1.0
    double m_timeUnitsPerPixel;                // derived
    int64_t m_timeUnitsPerNormalizedTimeUnit;  // derived: the span truncated
    double m_scale;                            // 1.0 except after fit
};

}  // namespace Osk_Model
