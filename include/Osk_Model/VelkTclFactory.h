#pragma once
// Makes the Tcl object of a run on the built-in simulation engine.

#include <Osk_Model/Export.h>
#include <Osk_Model/ITclObjectFactory.h>

namespace Osk_Model {

class OSK_MODEL_API VelkTclFactory final : public ITclObjectFactory {
public:
    // A new Tolvan::VelkTcl, interactive, not batch, that runs real simulators
    // too (Tolvan::simulatorBackends()); owned by the caller.
    Tolvan::ITclObject* createTclObject(const StringBase& commandLine, const StringBase& second,
                                        Tolvan::IConsole& console) const override;
};

}  // namespace Osk_Model
