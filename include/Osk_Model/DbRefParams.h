#pragma once
// What a database reference means: automatic or not, and the database's
// top modules and path.

#include <Osk_Model/Export.h>
#include <Osk_Model/TopModuleList.h>

namespace Osk_Model {

class OSK_MODEL_API DbRefParams {
public:
    DbRefParams();
    DbRefParams(bool isAutoRef, const TopModuleList& topModules, const StringBase& dbPath);

    bool isAuto;                  // the list's automatic reference
    TopModuleList topModuleList;  // top modules of the database meant
    StringBase path;              // path of the database meant
};

}  // namespace Osk_Model
