/*
 * Overrides every pure virtual of ISimulationControl, so the class is concrete. A derived engine
 * or test double overrides only the calls it serves, and the rest keep the refusing behaviour. The
 * class declares no destructor and no data, so it keeps the base's virtual defaulted destructor.
 */
#pragma once
// A simulation control that refuses every operation: each one throws
// CommandErrorException "<operation> is not supported by this engine". Engines
// and test doubles derive from it and write only the operations they serve.

#include <Tolvan/Export.h>
#include <Tolvan/ISimulationControl.h>

namespace Tolvan {

// Because refuse is protected and static, derived classes can call it without an object. Because
// it is [[noreturn]], an override that returns a value, such as addBreakpoint or getStatus, can
// end with the call and needs no return statement after it.
class TOLVAN_API RefusingSimulationControl : public ISimulationControl {
public:
    void registerEventHandler(IEventHandler* handler) override;
    void unregisterEventHandler(IEventHandler* handler) override;
    void trace(bool on) override;
    int addBreakpoint(const BreakPoint& breakpoint) const override;
    void deleteBreakpoint(int id) const override;
    void deleteAllBreakpoints() const override;
    void getBreakpoints(std::vector<BreakpointListEntry>& out) const override;
    const IBlock* getEngineScope() const override;
    void setEngineScope(const IBlock* scope) override;
    void setArraySizeLimit(int limit) const override;
    void setMaxTraceableSize(unsigned int size) const override;
    void registerValueInterest(const IDataObj* obj) const override;
    void unregisterValueInterest(const IDataObj* obj) const override;
    void updateRegisteredValues() const override;
    void getRegisteredValue(IDataObj* obj, String& out, Radix radix) const override;
    void getImmediateValue(IDataObj* obj, String& out, Radix radix) const override;
    void getImmediateBlockValues(IBlock* block, std::map<IDataObj*, String>& out,
                                 Radix radix) const override;
    void putImmediateValue(IDataObj* obj, const String& value, Radix radix) const override;
    void addForcedValue(IDataObj* obj, const ForceCriteria& criteria) const override;
    void deleteForcedValue(IDataObj* obj) const override;
    // setEngineRadix and getEngineRadix are separate overrides. A derived class that keeps a radix
    // must override both, or the one it leaves out still refuses.
    void setEngineRadix(Radix radix) override;
    Radix getEngineRadix() override;
    void getDrivers(IDataObj* obj, std::map<IObject*, std::vector<DriverInfo>>& out) const override;
    void getLoad(IDataObj* obj, std::map<IObject*, std::vector<LoadInfo>>& out) const override;
    // Each run call (restart, for, step-in, continue, break) is its own override. A derived engine
    // can therefore serve running while still refusing stepping.
    void runRestart() const override;
    void runFor(int64_t time) const override;
    void runStepIn() const override;
    void runContinue() const override;
    void runBreak() const override;
    EngineStatus getStatus() override;
    void ntraceStart() const override;
    void ntraceStop() const override;
    void ntraceSelectBlock(IBlock* block, bool recursive, bool select) const override;
    void ntraceSelectObject(IDataObj* obj, bool select) const override;
    void ptraceStart() const override;
    void ptraceStop() const override;
    void ltraceStart() const override;
    void ltraceStop() const override;
    void sdfAnnotate(AnnotationType type, const String& file, IBlock* scope, bool warnings,
                     bool errors) const override;
    void specifyPathPulse(int64_t reject, int64_t error) const override;
    void specifyPulseStyle(PulseStyle style) const override;
    void specifyShowCancelled(bool show) const override;
    void vcdDumpFile(const String& path) const override;
    void vcdFlush() const override;
    void vcdSetDumpOn() const override;
    void vcdSetDumpOff() const override;
    void vcdSelectBlock(IBlock* block, int depth) const override;
    void vcdDumpAll() const override;
    void vcdSetDumpLimit(int64_t bytes) const override;
    void saifOpen(IBlock* scope, const String& file, bool internal, int depth) const override;
    void saifClose() const override;
    int addCondition(const Condition& condition) override;
    // If a derived class overrides only one deleteCondition overload, the other is hidden for
    // calls made on the derived type. Calls through ISimulationControl still reach both, and a
    // using-declaration brings the hidden one back.
    void deleteCondition(const std::string& label) override;
    void deleteCondition(int id) override;
    void deleteAllConditions() override;
    void getConditions(std::vector<ConditionListEntry>& out) const override;
    bool quit(bool force, bool wait) const override;
    void exit() const override;
    void resetConnection() override;
    void readVcd(const String& path) const override;
    void compareVcd(int64_t start, int64_t end) const override;
    void debugCommand(const String& command) const override;
    int getPrecision() const override;
    void addWave(const std::vector<const IObject*>& objects, const String& window,
                 bool newWindow) const override;
    void velktclInitDone() const override;

protected:
    // Throws CommandErrorException "<operation> is not supported by this engine".
    [[noreturn]] static void refuse(const char* operation);
};

}  // namespace Tolvan
