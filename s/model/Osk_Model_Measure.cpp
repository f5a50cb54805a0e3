/*
 * Stores the two markers a measure spans, its label and a y value.
 */
#include <Osk_Model/Measure.h>

namespace Osk_Model {

Measure::Measure(const Marker* marker1, const Marker* marker2, const StringBase& label, int y)
    : m_marker1(marker1)
    , m_marker2(marker2)
    , m_label(label)
    , m_y(y) {
}

}  // namespace Osk_Model
