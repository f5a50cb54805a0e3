#pragma once
// Base of every event. Events are built on the sender's stack and live only
// while they are delivered; observers tell them apart by dynamic type.

#include <Osk_Common/Export.h>

namespace Osk_Common {

class OSK_COMMON_API Event {
public:
    virtual ~Event() = default;
};

}  // namespace Osk_Common
