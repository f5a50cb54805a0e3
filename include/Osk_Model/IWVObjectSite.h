#pragma once
// The environment in which wave objects are made: it registers them, maps
// database references into its own list and creates bound child objects.
// The model implements it; it is never destroyed through this interface.

#include <Osk_Model/Export.h>

namespace Tolvan {
class IDataObj;
}  // namespace Tolvan

namespace Osk_Model {

class IDbRef;
class WVCompound;
class WVDataObject;

class OSK_MODEL_API IWVObjectSite {
public:
    // Registers a newly made object with the configuration, which then owns it.
    virtual void addWVObject(WVDataObject* obj) = 0;
    // The site's own reference for the given one; null for null.
    virtual IDbRef* importDbRef(IDbRef* ref) = 0;
    // Makes, binds, registers and appends (when parent is not null) a wave
    // object for the data object; null for a null data object.
    virtual WVDataObject* createChildWVObject(IDbRef* ref, const Tolvan::IDataObj* data,
                                              WVCompound* parent) = 0;

protected:
    ~IWVObjectSite() = default;
};

}  // namespace Osk_Model
