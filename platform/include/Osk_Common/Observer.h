#pragma once
// Receives the events of the subjects it is attached to.

#include <Osk_Common/Export.h>

namespace Osk_Common {

class Event;

class OSK_COMMON_API Observer {
public:
    virtual ~Observer() = default;
    // Called on the sender's thread. Answering false refuses the event where
    // the sender asks (a close, for example).
    virtual bool update(const Event* event) = 0;
};

}  // namespace Osk_Common
