/*
 * Holds a reference's parameters; a default one is automatic, with an empty path and module list.
 */
#include <Osk_Model/DbRefParams.h>

namespace Osk_Model {

DbRefParams::DbRefParams()
    : isAuto(true) {
}

DbRefParams::DbRefParams(bool isAutoRef, const TopModuleList& topModules, const StringBase& dbPath)
    : isAuto(isAutoRef)
    , topModuleList(topModules)
    , path(dbPath) {
}

}  // namespace Osk_Model
