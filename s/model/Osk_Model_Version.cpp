#include <Osk_Model/Version.h>

namespace Osk_Model {

const char* Version::getString() {
    return "0.1.0";
}
int Version::getMajor() {
    return 0;
}
int Version::getMinor() {
    return 1;
}
int Version::getPatch() {
    return 0;
}

}  // namespace Osk_Model
