#pragma once
// Lays out the time axis of the wave view: ticks and non-colliding time labels.

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

class IRulerFeaturePainter;
class ZoomLevel;

// Minor ticks at a tenth (a fifth at level 5) of a normalized time unit, stronger ticks at
// half and whole units, and labels at the finest unit or rung span that their width allows.
class OSK_MODEL_API Ruler {
public:
    // labelGap: pixels added to a label's width when the label spacing is chosen.
    explicit Ruler(int labelGap);
    Ruler(const Ruler&) = default;
    Ruler& operator=(const Ruler& other);

    // Draws the ruler for width pixels from the start time (femtoseconds) on.
    void paint(const IRulerFeaturePainter& painter, const ZoomLevel& zoom, int width,
               int64_t start) const;

private:
    int32_t m_labelGap;  // pixels
};

}  // namespace Osk_Model
