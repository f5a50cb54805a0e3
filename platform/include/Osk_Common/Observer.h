#pragma once
// Receives the events of the subjects it is attached to.

namespace Osk_Common {

class Event;

class Observer {
public:
    virtual ~Observer() = default;
    // Called on the sender's thread. Answering false refuses the event where
    // the sender asks (a close, for example).
    virtual bool update(const Event* event) = 0;
};

}  // namespace Osk_Common
