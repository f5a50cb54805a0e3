/*
 * Forwards the host's public calls to a SimulationHostImp that it owns and that holds the run's
 * state, thread and engine. The state, live database and engine control getters read the
 * implementation's atomics without taking the host's lock.
 */
#include <Osk_Model/SimulationHost.h>

#include "live/Osk_Model_SimulationHostImp.h"

namespace Osk_Model {

SimulationHost::SimulationHost(Tolvan::ISimulationControl* viewerControl,
                               Tolvan::IEventHandler* viewerHandler, IUserLiaison& liaison,
                               ZAdiFileFactory& fileFactory, IConsole& console,
                               const ITclObjectFactory& tclObjectFactory)
    : m_imp(std::make_unique<SimulationHostImp>(*this, viewerControl, viewerHandler, liaison,
                                                fileFactory, console, tclObjectFactory)) {
}

// endForDestruction runs first because its clean-up and detach take the database order lock and
// this host's lock themselves. The lock is then held only while the implementation is destroyed.
SimulationHost::~SimulationHost() {
    // Without our lock: engine events may wait for it while the run ends, and
    // the database order lock comes before ours.
    m_imp->endForDestruction();
    ScopedLock lock(getMutex());
    m_imp.reset();
}

// The unnamed fourth flag is ignored; only the command line, the second text and the script reach
// prepare.
bool SimulationHost::prepareSimulation(const StringBase& commandLine, const StringBase& second,
                                       const StringBase& script, bool) {
    return m_imp->prepare(commandLine, second, script);
}

void SimulationHost::runSimulation() {
    m_imp->run();
}

void SimulationHost::createLiveDatabase(IDatabaseList& list,
                                        const Osk_Common::StringArray& waveConfigurations) {
    m_imp->createLiveDatabase(list, waveConfigurations);
}

bool SimulationHost::terminateSimulation(bool noQuestion) {
    return m_imp->terminate(noQuestion);
}

// The terminated message is always announced. convert decides whether the live database is
// converted to static data or keeps the run's Tcl object alive until that database closes.
void SimulationHost::cleanUpSimulation(bool convert) {
    m_imp->cleanUp(convert, true);
}

void SimulationHost::setState(State state) {
    m_imp->setState(state);
}

SimulationHost::State SimulationHost::getState() const {
    return m_imp->state.load();
}

IDatabase* SimulationHost::getLiveDatabase() const {
    return m_imp->liveDatabase.load();
}

Tolvan::ISimulationControl* SimulationHost::getEngineSimulationControl() const {
    return m_imp->engineControl.load();
}

Tolvan::IReader* SimulationHost::getReader() const {
    return m_imp->getReader();
}

void SimulationHost::setRadix(Tolvan::Radix radix) {
    m_imp->setRadix(radix);
}

}  // namespace Osk_Model
