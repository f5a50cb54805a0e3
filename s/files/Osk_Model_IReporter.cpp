#include "Osk_Model/IReporter.h"

namespace Osk_Model {

// Out of line so the interface's type information lives in the library.
IReporter::~IReporter() = default;

}  // namespace Osk_Model
