/*
 * Defines the visitor base's defaulted destructor out of line.
 */
#include <Osk_Model/WVDataObjectVisitor.h>

namespace Osk_Model {

WVDataObjectVisitor::~WVDataObjectVisitor() = default;

}  // namespace Osk_Model
