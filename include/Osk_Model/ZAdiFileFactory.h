#pragma once
// The viewer's side of opening files: wave configurations and simulations.

#include <Osk_Model/Export.h>

namespace Osk_Model {

class IDatabase;
class TopModuleList;

class OSK_MODEL_API ZAdiFileFactory {
public:
    virtual void createWaveConfiguration(const StringBase& name, bool flag) = 0;
    virtual void openWaveConfiguration(const StringBase& path, bool flag) = 0;
    // The opened database, null on failure.
    virtual IDatabase* openSimulation(const StringBase& path, const TopModuleList* topModules,
                                      bool flag) = 0;

protected:
    ~ZAdiFileFactory() = default;
};

}  // namespace Osk_Model
