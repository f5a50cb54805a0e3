/*
 * Gives each control operation defined here a body that only throws CommandErrorException naming
 * that operation, through refuse(). No member state is read or changed, so every call fails the
 * same way in any order and after any earlier call. Operations with a return type never reach a
 * return because refuse() always throws.
 */
#include <Tolvan/RefusingSimulationControl.h>

#include <Tolvan/Exceptions.h>

#include <string>

namespace Tolvan {

// Builds "<operation> is not supported by this engine", e.g. "runFor is not supported by this
// engine", so the caller sees which call failed.
void RefusingSimulationControl::refuse(const char* operation) {
    throw CommandErrorException(std::string(operation) + " is not supported by this engine");
}

// The handler is not stored, so it will never be sent events; the pointer stays the caller's.
void RefusingSimulationControl::registerEventHandler(IEventHandler*) {
    refuse("registerEventHandler");
}
void RefusingSimulationControl::unregisterEventHandler(IEventHandler*) {
    refuse("unregisterEventHandler");
}
void RefusingSimulationControl::trace(bool) {
    refuse("trace");
}
// No breakpoint number is produced; the throw takes the place of the return value.
int RefusingSimulationControl::addBreakpoint(const BreakPoint&) const {
    refuse("addBreakpoint");
}
void RefusingSimulationControl::deleteBreakpoint(int) const {
    refuse("deleteBreakpoint");
}
void RefusingSimulationControl::deleteAllBreakpoints() const {
    refuse("deleteAllBreakpoints");
}
void RefusingSimulationControl::getBreakpoints(std::vector<BreakpointListEntry>&) const {
    refuse("getBreakpoints");
}
// Gives no pointer, not even null, so a caller cannot take the failure for an empty scope.
const IBlock* RefusingSimulationControl::getEngineScope() const {
    refuse("getEngineScope");
}
void RefusingSimulationControl::setEngineScope(const IBlock*) {
    refuse("setEngineScope");
}
void RefusingSimulationControl::setArraySizeLimit(int) const {
    refuse("setArraySizeLimit");
}
void RefusingSimulationControl::setMaxTraceableSize(unsigned int) const {
    refuse("setMaxTraceableSize");
}
void RefusingSimulationControl::registerValueInterest(const IDataObj*) const {
    refuse("registerValueInterest");
}
void RefusingSimulationControl::unregisterValueInterest(const IDataObj*) const {
    refuse("unregisterValueInterest");
}
void RefusingSimulationControl::updateRegisteredValues() const {
    refuse("updateRegisteredValues");
}
void RefusingSimulationControl::getRegisteredValue(IDataObj*, String&, Radix) const {
    refuse("getRegisteredValue");
}
void RefusingSimulationControl::getImmediateValue(IDataObj*, String&, Radix) const {
    refuse("getImmediateValue");
}
void RefusingSimulationControl::getImmediateBlockValues(IBlock*, std::map<IDataObj*, String>&,
                                                        Radix) const {
    refuse("getImmediateBlockValues");
}
void RefusingSimulationControl::putImmediateValue(IDataObj*, const String&, Radix) const {
    refuse("putImmediateValue");
}
void RefusingSimulationControl::addForcedValue(IDataObj*, const ForceCriteria&) const {
    refuse("addForcedValue");
}
void RefusingSimulationControl::deleteForcedValue(IDataObj*) const {
    refuse("deleteForcedValue");
}
void RefusingSimulationControl::setEngineRadix(Radix) {
    refuse("setEngineRadix");
}
// No default radix is returned; the call throws like the setter above.
Radix RefusingSimulationControl::getEngineRadix() {
    refuse("getEngineRadix");
}
void RefusingSimulationControl::getDrivers(IDataObj*,
                                           std::map<IObject*, std::vector<DriverInfo>>&) const {
    refuse("getDrivers");
}
void RefusingSimulationControl::getLoad(IDataObj*,
                                        std::map<IObject*, std::vector<LoadInfo>>&) const {
    refuse("getLoad");
}
void RefusingSimulationControl::runRestart() const {
    refuse("runRestart");
}
// The length is ignored and simulated time does not move.
void RefusingSimulationControl::runFor(int64_t) const {
    refuse("runFor");
}
void RefusingSimulationControl::runStepIn() const {
    refuse("runStepIn");
}
void RefusingSimulationControl::runContinue() const {
    refuse("runContinue");
}
void RefusingSimulationControl::runBreak() const {
    refuse("runBreak");
}
// The status query throws as well, so code that polls status has to catch too.
EngineStatus RefusingSimulationControl::getStatus() {
    refuse("getStatus");
}
void RefusingSimulationControl::ntraceStart() const {
    refuse("ntraceStart");
}
void RefusingSimulationControl::ntraceStop() const {
    refuse("ntraceStop");
}
void RefusingSimulationControl::ntraceSelectBlock(IBlock*, bool, bool) const {
    refuse("ntraceSelectBlock");
}
void RefusingSimulationControl::ntraceSelectObject(IDataObj*, bool) const {
    refuse("ntraceSelectObject");
}
void RefusingSimulationControl::ptraceStart() const {
    refuse("ptraceStart");
}
void RefusingSimulationControl::ptraceStop() const {
    refuse("ptraceStop");
}
void RefusingSimulationControl::ltraceStart() const {
    refuse("ltraceStart");
}
void RefusingSimulationControl::ltraceStop() const {
    refuse("ltraceStop");
}
void RefusingSimulationControl::sdfAnnotate(AnnotationType, const String&, IBlock*, bool,
                                            bool) const {
    refuse("sdfAnnotate");
}
void RefusingSimulationControl::specifyPathPulse(int64_t, int64_t) const {
    refuse("specifyPathPulse");
}
void RefusingSimulationControl::specifyPulseStyle(PulseStyle) const {
    refuse("specifyPulseStyle");
}
void RefusingSimulationControl::specifyShowCancelled(bool) const {
    refuse("specifyShowCancelled");
}
void RefusingSimulationControl::vcdDumpFile(const String&) const {
    refuse("vcdDumpFile");
}
void RefusingSimulationControl::vcdFlush() const {
    refuse("vcdFlush");
}
void RefusingSimulationControl::vcdSetDumpOn() const {
    refuse("vcdSetDumpOn");
}
void RefusingSimulationControl::vcdSetDumpOff() const {
    refuse("vcdSetDumpOff");
}
void RefusingSimulationControl::vcdSelectBlock(IBlock*, int) const {
    refuse("vcdSelectBlock");
}
void RefusingSimulationControl::vcdDumpAll() const {
    refuse("vcdDumpAll");
}
void RefusingSimulationControl::vcdSetDumpLimit(int64_t) const {
    refuse("vcdSetDumpLimit");
}
void RefusingSimulationControl::saifOpen(IBlock*, const String&, bool, int) const {
    refuse("saifOpen");
}
void RefusingSimulationControl::saifClose() const {
    refuse("saifClose");
}
int RefusingSimulationControl::addCondition(const Condition&) {
    refuse("addCondition");
}
// Both deleteCondition overloads pass the same name, so the message does not show which one was
// called.
void RefusingSimulationControl::deleteCondition(const std::string&) {
    refuse("deleteCondition");
}
void RefusingSimulationControl::deleteCondition(int) {
    refuse("deleteCondition");
}
void RefusingSimulationControl::deleteAllConditions() {
    refuse("deleteAllConditions");
}
void RefusingSimulationControl::getConditions(std::vector<ConditionListEntry>&) const {
    refuse("getConditions");
}
// Neither flag is looked at and no bool is returned.
bool RefusingSimulationControl::quit(bool, bool) const {
    refuse("quit");
}
void RefusingSimulationControl::exit() const {
    refuse("exit");
}
void RefusingSimulationControl::resetConnection() {
    refuse("resetConnection");
}
void RefusingSimulationControl::readVcd(const String&) const {
    refuse("readVcd");
}
void RefusingSimulationControl::compareVcd(int64_t, int64_t) const {
    refuse("compareVcd");
}
void RefusingSimulationControl::debugCommand(const String&) const {
    refuse("debugCommand");
}
// No precision value is given out, not even a default.
int RefusingSimulationControl::getPrecision() const {
    refuse("getPrecision");
}
void RefusingSimulationControl::addWave(const std::vector<const IObject*>&, const String&,
                                        bool) const {
    refuse("addWave");
}
// The last operation here refuses in the same way as all the others.
void RefusingSimulationControl::velktclInitDone() const {
    refuse("velktclInitDone");
}
}  // namespace Tolvan
