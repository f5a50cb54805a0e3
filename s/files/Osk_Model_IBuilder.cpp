#include "Osk_Model/IBuilder.h"

namespace Osk_Model {

// Out of line so the interface's type information lives in the library.
IBuilder::~IBuilder() = default;

}  // namespace Osk_Model
