#pragma once
// Export macro of the model library, and the string type of its interfaces.

#include <Kiv/StringBase.h>

#if defined(OSK_MODEL_BUILDING)
#define OSK_MODEL_API __attribute__((visibility("default")))
#else
#define OSK_MODEL_API
#endif

namespace Osk_Model {

using StringBase = Kiv::StringBase<char>;

}  // namespace Osk_Model
