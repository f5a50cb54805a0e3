#pragma once
// A measure between two markers, drawn by the viewer at a vertical position.

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

class Marker;

class OSK_MODEL_API Measure {
public:
    using DisplayFlags = uint32_t;  // values belong to the viewer

    // The markers are not owned.
    Measure(const Marker* marker1, const Marker* marker2, const StringBase& label, int y);

    const Marker* getMarker1() const { return m_marker1; }
    const Marker* getMarker2() const { return m_marker2; }
    bool usesMarker(const Marker* m) const { return m == m_marker1 || m == m_marker2; }
    const StringBase& getLabel() const { return m_label; }
    void setLabel(const StringBase& label) { m_label = label; }
    DisplayFlags getDisplayFlags() const { return m_displayFlags; }
    void setDisplayFlags(DisplayFlags flags) { m_displayFlags = flags; }
    int getY() const { return m_y; }
    void setY(int y) { m_y = y; }

private:
    const Marker* m_marker1;  // not owned
    const Marker* m_marker2;  // not owned
    StringBase m_label;
    DisplayFlags m_displayFlags = 0;
    int m_y;
};

}  // namespace Osk_Model
