#pragma once
// The version of the model library.

#include <Osk_Model/Export.h>

namespace Osk_Model {

class OSK_MODEL_API Version {
public:
    static const char* getString();  // "major.minor.patch"
    static int getMajor();
    static int getMinor();
    static int getPatch();
};

}  // namespace Osk_Model
