#pragma once
// An engine-event handler that does nothing: a neutral handler and a base.

#include <Osk_Model/Export.h>
#include <Tolvan/IEventHandler.h>

namespace Osk_Model {

class OSK_MODEL_API SimEventHandler : public Tolvan::IEventHandler {
public:
    void handleEvent(const Tolvan::Event& event) override;
    ~SimEventHandler() override;
};

}  // namespace Osk_Model
