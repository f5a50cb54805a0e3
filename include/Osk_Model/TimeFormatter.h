#pragma once
// Writes a time as text with a unit and a number of decimals that follow the zoom level.

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

class ZoomLevel;

// The text of a time, never finer than the view can resolve: "1,234.57 us".
// Keeps a reference to the zoom level, which must outlive the formatter; stepping or
// fitting the zoom level shows in the next format call.
class OSK_MODEL_API TimeFormatter {
public:
    // digits: how many decimal digits below the zoom level's power of ten to keep.
    // unit: the character written last, after the prefix ('s' for text to read back).
    TimeFormatter(const ZoomLevel& zoom, char unit, int digits);

    StringBase format(int64_t time) const;

private:
    const ZoomLevel& m_zoom;  // not owned
    int32_t m_digits;
    char m_unit;
};

}  // namespace Osk_Model
