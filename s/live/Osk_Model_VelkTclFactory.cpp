/*
 * Builds a new Tolvan::VelkTcl from the command line and the second string, wired to the given
 * console and the shared simulator backends, and returns it to the caller.
 */
#include <Osk_Model/VelkTclFactory.h>

#include <Tolvan/SimulatorBackends.h>
#include <Tolvan/VelkTcl.h>

namespace Osk_Model {

Tolvan::ITclObject* VelkTclFactory::createTclObject(const StringBase& commandLine,
                                                    const StringBase& second,
                                                    Tolvan::IConsole& console) const {
    return new Tolvan::VelkTcl(commandLine.str(), second.str(), &console, true, false,
                               &Tolvan::simulatorBackends());
}

}  // namespace Osk_Model
