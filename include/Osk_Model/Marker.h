#pragma once
// A time marker of a wave configuration: a time, a label, and what the viewer keeps with it.

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

class OSK_MODEL_API Marker {
public:
    using DisplayFlags = uint32_t;  // values belong to the viewer
    // What the viewer keeps with a marker: it derives its own data from this
    // class. Owned by the marker; the destructor is virtual so that the
    // viewer's whole object is released.
    class OSK_MODEL_API UserData {
    public:
        virtual ~UserData() = default;
    };

    Marker(long long time, const StringBase& label);
    // The user data stays with the marker copied from: a copy starts without
    // any, so that each object is released exactly once.
    Marker(const Marker& other);
    Marker& operator=(const Marker& other);
    ~Marker();

    long long getTime() const { return m_time; }
    void setTime(long long time) { m_time = time; }
    const StringBase& getLabel() const { return m_label; }
    void setLabel(const StringBase& label) { m_label = label; }
    DisplayFlags getDisplayFlags() const { return m_displayFlags; }
    void setDisplayFlags(DisplayFlags flags) { m_displayFlags = flags; }
    UserData* getUserData() const { return m_userData; }
    // Deletes the previous user data, then keeps the new.
    void setUserData(UserData* data);

    // The time in femtoseconds as a signed decimal integer, no unit: the form
    // written to files.
    StringBase getTimeStr() const;

private:
    long long m_time;
    StringBase m_label;
    DisplayFlags m_displayFlags = 0;
    UserData* m_userData = nullptr;  // owned
};

}  // namespace Osk_Model
