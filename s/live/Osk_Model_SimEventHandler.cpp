/*
 * A default event handler that ignores every engine event it receives.
 */
#include <Osk_Model/SimEventHandler.h>

namespace Osk_Model {

void SimEventHandler::handleEvent(const Tolvan::Event&) {
}

SimEventHandler::~SimEventHandler() = default;

}  // namespace Osk_Model
