/*
 * Implements every method of Tolvan::ISimulationControl by handing the call to one target set at
 * construction, so the viewer can give a run this object in place of the engine's own control. The
 * proxy keeps no state besides that pointer: breakpoints, conditions, trace and dump settings,
 * forced values and the run state all live in the target. Queries such as getStatus, getPrecision
 * or getBreakpoints therefore answer whatever the target holds at the time of the call. Copying is
 * disabled.
 */
#pragma once
// A simulation control that passes every call on to another one, usually the
// engine's own, so that the viewer can stand between a run and its engine.

#include <Osk_Model/Export.h>
#include <Tolvan/ISimulationControl.h>

namespace Osk_Model {

class OSK_MODEL_API SimControlProxy : public Tolvan::ISimulationControl {
public:
    // The target is not owned and never replaced; it must outlive the proxy.
    explicit SimControlProxy(Tolvan::ISimulationControl* target);
    // Releases nothing of the target, since the pointer is not owned.
    ~SimControlProxy() override;
    SimControlProxy(const SimControlProxy&) = delete;
    SimControlProxy& operator=(const SimControlProxy&) = delete;

    // Every call returns what the target returns; addWave does nothing.
    void registerEventHandler(Tolvan::IEventHandler* handler) override;
    void unregisterEventHandler(Tolvan::IEventHandler* handler) override;
    void trace(bool on) override;
    // The id returned is the target's, which is the id deleteBreakpoint expects.
    int addBreakpoint(const Tolvan::BreakPoint& breakpoint) const override;
    void deleteBreakpoint(int id) const override;
    void deleteAllBreakpoints() const override;
    void getBreakpoints(std::vector<Tolvan::BreakpointListEntry>& out) const override;
    const Tolvan::IBlock* getEngineScope() const override;
    void setEngineScope(const Tolvan::IBlock* scope) override;
    void setArraySizeLimit(int limit) const override;
    void setMaxTraceableSize(unsigned int size) const override;
    void registerValueInterest(const Tolvan::IDataObj* obj) const override;
    void unregisterValueInterest(const Tolvan::IDataObj* obj) const override;
    void updateRegisteredValues() const override;
    void getRegisteredValue(Tolvan::IDataObj* obj, Kiv::String& out,
                            Tolvan::Radix radix) const override;
    void getImmediateValue(Tolvan::IDataObj* obj, Kiv::String& out,
                           Tolvan::Radix radix) const override;
    void getImmediateBlockValues(Tolvan::IBlock* block,
                                 std::map<Tolvan::IDataObj*, Kiv::String>& out,
                                 Tolvan::Radix radix) const override;
    void putImmediateValue(Tolvan::IDataObj* obj, const Kiv::String& value,
                           Tolvan::Radix radix) const override;
    void addForcedValue(Tolvan::IDataObj* obj,
                        const Tolvan::ForceCriteria& criteria) const override;
    void deleteForcedValue(Tolvan::IDataObj* obj) const override;
    // Radix state is the target's. getEngineRadix also asks the target, so a change made on the
    // target directly shows through the proxy as well.
    void setEngineRadix(Tolvan::Radix radix) override;
    Tolvan::Radix getEngineRadix() override;
    void
    getDrivers(Tolvan::IDataObj* obj,
               std::map<Tolvan::IObject*, std::vector<Tolvan::DriverInfo>>& out) const override;
    void getLoad(Tolvan::IDataObj* obj,
                 std::map<Tolvan::IObject*, std::vector<Tolvan::LoadInfo>>& out) const override;
    // Run commands return nothing here; any state they change is the target's, read back with
    // getStatus.
    void runRestart() const override;
    void runFor(int64_t time) const override;
    void runStepIn() const override;
    void runContinue() const override;
    void runBreak() const override;
    Tolvan::EngineStatus getStatus() override;
    void ntraceStart() const override;
    void ntraceStop() const override;
    void ntraceSelectBlock(Tolvan::IBlock* block, bool recursive, bool select) const override;
    void ntraceSelectObject(Tolvan::IDataObj* obj, bool select) const override;
    void ptraceStart() const override;
    void ptraceStop() const override;
    void ltraceStart() const override;
    void ltraceStop() const override;
    void sdfAnnotate(Tolvan::AnnotationType type, const Kiv::String& file, Tolvan::IBlock* scope,
                     bool warnings, bool errors) const override;
    void specifyPathPulse(int64_t reject, int64_t error) const override;
    void specifyPulseStyle(Tolvan::PulseStyle style) const override;
    void specifyShowCancelled(bool show) const override;
    void vcdDumpFile(const Kiv::String& path) const override;
    void vcdFlush() const override;
    void vcdSetDumpOn() const override;
    void vcdSetDumpOff() const override;
    void vcdSelectBlock(Tolvan::IBlock* block, int depth) const override;
    void vcdDumpAll() const override;
    void vcdSetDumpLimit(int64_t bytes) const override;
    void saifOpen(Tolvan::IBlock* scope, const Kiv::String& file, bool internal,
                  int depth) const override;
    void saifClose() const override;
    // The id returned is the target's; conditions are removed again by that id, or by label
    // through the other overload.
    int addCondition(const Tolvan::Condition& condition) override;
    void deleteCondition(const std::string& label) override;
    void deleteCondition(int id) override;
    void deleteAllConditions() override;
    void getConditions(std::vector<Tolvan::ConditionListEntry>& out) const override;
    // The answer is the target's; force and wait pass through unchanged.
    bool quit(bool force, bool wait) const override;
    void exit() const override;
    void resetConnection() override;
    void readVcd(const Kiv::String& path) const override;
    void compareVcd(int64_t start, int64_t end) const override;
    void debugCommand(const Kiv::String& command) const override;
    int getPrecision() const override;
    // The call is dropped here rather than handed on, so the target's own addWave is never reached
    // through this proxy.
    void addWave(const std::vector<const Tolvan::IObject*>& objects, const Kiv::String& window,
                 bool newWindow) const override;
    void velktclInitDone() const override;

private:
    // Set once by the constructor; every call except addWave goes through it.
    Tolvan::ISimulationControl* m_target;  // not owned
};

}  // namespace Osk_Model
