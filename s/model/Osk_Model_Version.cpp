#include <Osk_Model/Version.h>

namespace Osk_Model {

// The library's own numbers, from the header made when it was configured.
const char* Version::getString() {
    return OSK_MODEL_VERSION_STRING;
}
int Version::getMajor() {
    return OSK_MODEL_VERSION_MAJOR;
}
int Version::getMinor() {
    return OSK_MODEL_VERSION_MINOR;
}
int Version::getPatch() {
    return OSK_MODEL_VERSION_PATCH;
}

}  // namespace Osk_Model
