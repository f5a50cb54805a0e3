#pragma once
// Sends events to attached observers, synchronously on the caller's thread.

#include <Osk_Common/Export.h>

#include <memory>

namespace Osk_Common {

class Event;
class Observer;

class OSK_COMMON_API Subject {
public:
    Subject();
    // A copy starts with no observers.
    Subject(const Subject&);
    Subject& operator=(const Subject&);
    virtual ~Subject();

    // Attaching an attached observer again does nothing. Detaching does not wait for a
    // delivery in progress on another thread: an observer that other threads may be
    // delivering to must outlive those deliveries.
    void attach(Observer* observer);
    void detach(Observer* observer);
    bool isAttached(const Observer* observer) const;
    int getNumObservers() const;

    // Calls update of every observer attached when delivery starts and still
    // attached when its turn comes; answers false when any observer answered
    // false. Observers may attach and detach observers, themselves included,
    // and may destroy this subject: delivery then stops.
    virtual bool sendEvent(const Event* event) const;

private:
    struct State;
    std::shared_ptr<State> m_state;  // shared with deliveries in progress
};

}  // namespace Osk_Common
