/*
 * Forwards each simulation-control call to the target ISimulationControl given at construction,
 * passing arguments, output parameters and results through unchanged, so holding the proxy drives
 * the target as if it were held directly. The one exception is addWave, which returns without
 * reaching the target. The proxy keeps no state besides the target pointer and adds no locking, so
 * any ordering or threading rule of the target also applies to calls made through it.
 */
#include <Osk_Model/SimControlProxy.h>

namespace Osk_Model {

// Stores the pointer as given without a check, yet every forwarding method except addWave
// dereferences it, so it must point to a live target whenever those methods are called.
SimControlProxy::SimControlProxy(Tolvan::ISimulationControl* target)
    : m_target(target) {
}

// The target belongs to someone else.
SimControlProxy::~SimControlProxy() = default;

// The proxy keeps no handler list of its own, so removing a handler only works through
// unregisterEventHandler on the same target with the same pointer.
void SimControlProxy::registerEventHandler(Tolvan::IEventHandler* handler) {
    m_target->registerEventHandler(handler);
}

void SimControlProxy::unregisterEventHandler(Tolvan::IEventHandler* handler) {
    m_target->unregisterEventHandler(handler);
}

void SimControlProxy::trace(bool on) {
    m_target->trace(on);
}

// Many of these methods are const although the call changes the target's state. Constness covers
// only the pointer m_target and not the object it points to, so forwarding to the target compiles
// either way. The int the target returns comes back unchanged.
int SimControlProxy::addBreakpoint(const Tolvan::BreakPoint& breakpoint) const {
    return m_target->addBreakpoint(breakpoint);
}

void SimControlProxy::deleteBreakpoint(int id) const {
    m_target->deleteBreakpoint(id);
}

void SimControlProxy::deleteAllBreakpoints() const {
    m_target->deleteAllBreakpoints();
}

// The vector is handed over as it is: the proxy neither clears it nor adds to it, so its contents
// afterwards are whatever the target leaves.
void SimControlProxy::getBreakpoints(std::vector<Tolvan::BreakpointListEntry>& out) const {
    m_target->getBreakpoints(out);
}

const Tolvan::IBlock* SimControlProxy::getEngineScope() const {
    return m_target->getEngineScope();
}

void SimControlProxy::setEngineScope(const Tolvan::IBlock* scope) {
    m_target->setEngineScope(scope);
}

void SimControlProxy::setArraySizeLimit(int limit) const {
    m_target->setArraySizeLimit(limit);
}

void SimControlProxy::setMaxTraceableSize(unsigned int size) const {
    m_target->setMaxTraceableSize(size);
}

void SimControlProxy::registerValueInterest(const Tolvan::IDataObj* obj) const {
    m_target->registerValueInterest(obj);
}

void SimControlProxy::unregisterValueInterest(const Tolvan::IDataObj* obj) const {
    m_target->unregisterValueInterest(obj);
}

void SimControlProxy::updateRegisteredValues() const {
    m_target->updateRegisteredValues();
}

// The radix goes to the target, which writes the text into out; the proxy converts nothing itself.
void SimControlProxy::getRegisteredValue(Tolvan::IDataObj* obj, Kiv::String& out,
                                         Tolvan::Radix radix) const {
    m_target->getRegisteredValue(obj, out, radix);
}

void SimControlProxy::getImmediateValue(Tolvan::IDataObj* obj, Kiv::String& out,
                                        Tolvan::Radix radix) const {
    m_target->getImmediateValue(obj, out, radix);
}

void SimControlProxy::getImmediateBlockValues(Tolvan::IBlock* block,
                                              std::map<Tolvan::IDataObj*, Kiv::String>& out,
                                              Tolvan::Radix radix) const {
    m_target->getImmediateBlockValues(block, out, radix);
}

void SimControlProxy::putImmediateValue(Tolvan::IDataObj* obj, const Kiv::String& value,
                                        Tolvan::Radix radix) const {
    m_target->putImmediateValue(obj, value, radix);
}

void SimControlProxy::addForcedValue(Tolvan::IDataObj* obj,
                                     const Tolvan::ForceCriteria& criteria) const {
    m_target->addForcedValue(obj, criteria);
}

void SimControlProxy::deleteForcedValue(Tolvan::IDataObj* obj) const {
    m_target->deleteForcedValue(obj);
}

void SimControlProxy::setEngineRadix(Tolvan::Radix radix) {
    m_target->setEngineRadix(radix);
}

// A getter, yet not const, like getStatus, registerEventHandler, trace, setEngineScope and the
// condition methods except getConditions, so none of these can be called through a const reference
// to the proxy.
Tolvan::Radix SimControlProxy::getEngineRadix() {
    return m_target->getEngineRadix();
}

void SimControlProxy::getDrivers(
    Tolvan::IDataObj* obj, std::map<Tolvan::IObject*, std::vector<Tolvan::DriverInfo>>& out) const {
    m_target->getDrivers(obj, out);
}

void SimControlProxy::getLoad(
    Tolvan::IDataObj* obj, std::map<Tolvan::IObject*, std::vector<Tolvan::LoadInfo>>& out) const {
    m_target->getLoad(obj, out);
}

void SimControlProxy::runRestart() const {
    m_target->runRestart();
}

// The time is forwarded with no conversion or range check, so its unit and meaning are the
// target's.
void SimControlProxy::runFor(int64_t time) const {
    m_target->runFor(time);
}

void SimControlProxy::runStepIn() const {
    m_target->runStepIn();
}

void SimControlProxy::runContinue() const {
    m_target->runContinue();
}

// Nothing is caught anywhere in the proxy, so an exception the target throws from runBreak, quit
// or any other call reaches the caller unchanged.
void SimControlProxy::runBreak() const {
    m_target->runBreak();
}

Tolvan::EngineStatus SimControlProxy::getStatus() {
    return m_target->getStatus();
}

void SimControlProxy::ntraceStart() const {
    m_target->ntraceStart();
}

void SimControlProxy::ntraceStop() const {
    m_target->ntraceStop();
}

void SimControlProxy::ntraceSelectBlock(Tolvan::IBlock* block, bool recursive, bool select) const {
    m_target->ntraceSelectBlock(block, recursive, select);
}

void SimControlProxy::ntraceSelectObject(Tolvan::IDataObj* obj, bool select) const {
    m_target->ntraceSelectObject(obj, select);
}

void SimControlProxy::ptraceStart() const {
    m_target->ptraceStart();
}

void SimControlProxy::ptraceStop() const {
    m_target->ptraceStop();
}

void SimControlProxy::ltraceStart() const {
    m_target->ltraceStart();
}

void SimControlProxy::ltraceStop() const {
    m_target->ltraceStop();
}

void SimControlProxy::sdfAnnotate(Tolvan::AnnotationType type, const Kiv::String& file,
                                  Tolvan::IBlock* scope, bool warnings, bool errors) const {
    m_target->sdfAnnotate(type, file, scope, warnings, errors);
}

void SimControlProxy::specifyPathPulse(int64_t reject, int64_t error) const {
    m_target->specifyPathPulse(reject, error);
}

void SimControlProxy::specifyPulseStyle(Tolvan::PulseStyle style) const {
    m_target->specifyPulseStyle(style);
}

void SimControlProxy::specifyShowCancelled(bool show) const {
    m_target->specifyShowCancelled(show);
}

void SimControlProxy::vcdDumpFile(const Kiv::String& path) const {
    m_target->vcdDumpFile(path);
}

void SimControlProxy::vcdFlush() const {
    m_target->vcdFlush();
}

void SimControlProxy::vcdSetDumpOn() const {
    m_target->vcdSetDumpOn();
}

void SimControlProxy::vcdSetDumpOff() const {
    m_target->vcdSetDumpOff();
}

// The block and depth pass through unchecked, so a null block or a negative depth is left for the
// target to handle.
void SimControlProxy::vcdSelectBlock(Tolvan::IBlock* block, int depth) const {
    m_target->vcdSelectBlock(block, depth);
}

void SimControlProxy::vcdDumpAll() const {
    m_target->vcdDumpAll();
}

void SimControlProxy::vcdSetDumpLimit(int64_t bytes) const {
    m_target->vcdSetDumpLimit(bytes);
}

void SimControlProxy::saifOpen(Tolvan::IBlock* scope, const Kiv::String& file, bool internal,
                               int depth) const {
    m_target->saifOpen(scope, file, internal, depth);
}

void SimControlProxy::saifClose() const {
    m_target->saifClose();
}

int SimControlProxy::addCondition(const Tolvan::Condition& condition) {
    return m_target->addCondition(condition);
}

// The two deleteCondition overloads are chosen by argument type. A string literal converts only to
// std::string and picks the label form, while an int picks the id form.
void SimControlProxy::deleteCondition(const std::string& label) {
    m_target->deleteCondition(label);
}

void SimControlProxy::deleteCondition(int id) {
    m_target->deleteCondition(id);
}

void SimControlProxy::deleteAllConditions() {
    m_target->deleteAllConditions();
}

void SimControlProxy::getConditions(std::vector<Tolvan::ConditionListEntry>& out) const {
    m_target->getConditions(out);
}

// The target's bool comes back as it is, and force and wait keep their order.
bool SimControlProxy::quit(bool force, bool wait) const {
    return m_target->quit(force, wait);
}

void SimControlProxy::exit() const {
    m_target->exit();
}

void SimControlProxy::resetConnection() {
    m_target->resetConnection();
}

void SimControlProxy::readVcd(const Kiv::String& path) const {
    m_target->readVcd(path);
}

void SimControlProxy::compareVcd(int64_t start, int64_t end) const {
    m_target->compareVcd(start, end);
}

void SimControlProxy::debugCommand(const Kiv::String& command) const {
    m_target->debugCommand(command);
}

int SimControlProxy::getPrecision() const {
    return m_target->getPrecision();
}

// Never touches m_target, so it is the only method that can run with a null target. The void casts
// only keep compilers from warning about unused parameters.
void SimControlProxy::addWave(const std::vector<const Tolvan::IObject*>& objects,
                              const Kiv::String& window, bool newWindow) const {
    // Waves are added by the viewer itself; the engine is not asked.
    (void)objects;
    (void)window;
    (void)newWindow;
}

void SimControlProxy::velktclInitDone() const {
    m_target->velktclInitDone();
}
}  // namespace Osk_Model
