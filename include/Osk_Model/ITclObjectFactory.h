#pragma once
// Makes the Tcl object of a run.

#include <Osk_Model/Export.h>

namespace Tolvan {
class IConsole;
class ITclObject;
}  // namespace Tolvan

namespace Osk_Model {

class OSK_MODEL_API ITclObjectFactory {
public:
    // A new Tcl object, owned by the caller.
    virtual Tolvan::ITclObject* createTclObject(const StringBase& commandLine,
                                                const StringBase& second,
                                                Tolvan::IConsole& console) const = 0;

protected:
    ~ITclObjectFactory() = default;
};

}  // namespace Osk_Model
