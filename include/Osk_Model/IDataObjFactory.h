#pragma once
// Finds the data object of a name in a referenced database.

#include <Osk_Model/Export.h>

namespace Tolvan {
class IDataObj;
}  // namespace Tolvan

namespace Osk_Model {

class IDbRef;

class OSK_MODEL_API IDataObjFactory {
public:
    // The data object, or null with `message` set to a warning when it is
    // absent or cannot be traced (null without a message when the reference
    // is not connected).
    virtual const Tolvan::IDataObj* getDataObj(IDbRef* ref, const StringBase& name,
                                               bool checkTraceable, StringBase& message) const = 0;

protected:
    ~IDataObjFactory() = default;
};

}  // namespace Osk_Model
