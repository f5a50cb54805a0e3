/*
 * Defines the defaulted destructor of the IRulerFeaturePainter interface.
 */
#include <Osk_Model/IRulerFeaturePainter.h>

namespace Osk_Model {

IRulerFeaturePainter::~IRulerFeaturePainter() = default;

}  // namespace Osk_Model
