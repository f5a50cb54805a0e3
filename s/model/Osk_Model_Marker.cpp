/*
 * A Marker holds a time, a label, display flags and a user-data pointer it owns. Copies take the
 * time, label and flags but never the user data, and the destructor frees the user data through
 * setUserData.
 */
#include <Osk_Model/Marker.h>

namespace Osk_Model {

Marker::Marker(long long time, const StringBase& label)
    : m_time(time)
    , m_label(label) {
}

Marker::Marker(const Marker& other)
    : m_time(other.m_time)
    , m_label(other.m_label)
    , m_displayFlags(other.m_displayFlags) {
}

// Self-assignment returns early.
Marker& Marker::operator=(const Marker& other) {
    if (this == &other)
        return *this;
    m_time = other.m_time;
    m_label = other.m_label;
    m_displayFlags = other.m_displayFlags;
    // The user data is this marker's own; a copy never shares it.
    return *this;
}

Marker::~Marker() {
    setUserData(nullptr);
}

// Setting a new pointer deletes the old user data. Setting the current pointer again does nothing,
// so the object being kept is not deleted.
void Marker::setUserData(UserData* data) {
    if (data == m_userData)
        return;
    delete m_userData;
    m_userData = data;
}

// Formats the time as a plain decimal integer; for example, -250 gives "-250".
StringBase Marker::getTimeStr() const {
    return StringBase::doFormat("%lld", m_time);
}

}  // namespace Osk_Model
