#pragma once
// The console of the model: where run output and warnings about simulation
// objects go. Implemented by the viewer.

#include <Osk_Model/Export.h>
#include <Tolvan/IConsole.h>

namespace Osk_Model {

class OSK_MODEL_API IConsole : public Tolvan::IConsole {};

}  // namespace Osk_Model
