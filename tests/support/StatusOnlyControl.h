#pragma once
// A simulation control that only reports a status and records what it is
// asked to trace: where a test needs a live
// database whose latest time it sets, without an engine. Every other call is
// refused as an engine refuses what it cannot serve.

#include <Tolvan/Exceptions.h>
#include <Tolvan/ISimulationControl.h>

#include <string>
#include <vector>

namespace OskTest {

class StatusOnlyControl : public Tolvan::ISimulationControl {
public:
    Tolvan::EngineStatus status;
    mutable std::vector<const Tolvan::IDataObj*> traced;  // objects the model asked to record

    void registerEventHandler(Tolvan::IEventHandler*) override { refuse("registerEventHandler"); }
    void unregisterEventHandler(Tolvan::IEventHandler*) override {
        refuse("unregisterEventHandler");
    }
    void trace(bool) override { refuse("trace"); }
    int addBreakpoint(const Tolvan::BreakPoint&) const override { refuse("addBreakpoint"); }
    void deleteBreakpoint(int) const override { refuse("deleteBreakpoint"); }
    void deleteAllBreakpoints() const override { refuse("deleteAllBreakpoints"); }
    void getBreakpoints(std::vector<Tolvan::BreakpointListEntry>&) const override {
        refuse("getBreakpoints");
    }
    const Tolvan::IBlock* getEngineScope() const override { refuse("getEngineScope"); }
    void setEngineScope(const Tolvan::IBlock*) override { refuse("setEngineScope"); }
    void setArraySizeLimit(int) const override { refuse("setArraySizeLimit"); }
    void setMaxTraceableSize(unsigned int) const override { refuse("setMaxTraceableSize"); }
    void registerValueInterest(const Tolvan::IDataObj*) const override {
        refuse("registerValueInterest");
    }
    void unregisterValueInterest(const Tolvan::IDataObj*) const override {
        refuse("unregisterValueInterest");
    }
    void updateRegisteredValues() const override { refuse("updateRegisteredValues"); }
    void getRegisteredValue(Tolvan::IDataObj*, Kiv::String&, Tolvan::Radix) const override {
        refuse("getRegisteredValue");
    }
    void getImmediateValue(Tolvan::IDataObj*, Kiv::String&, Tolvan::Radix) const override {
        refuse("getImmediateValue");
    }
    void getImmediateBlockValues(Tolvan::IBlock*, std::map<Tolvan::IDataObj*, Kiv::String>&,
                                 Tolvan::Radix) const override {
        refuse("getImmediateBlockValues");
    }
    void putImmediateValue(Tolvan::IDataObj*, const Kiv::String&, Tolvan::Radix) const override {
        refuse("putImmediateValue");
    }
    void addForcedValue(Tolvan::IDataObj*, const Tolvan::ForceCriteria&) const override {
        refuse("addForcedValue");
    }
    void deleteForcedValue(Tolvan::IDataObj*) const override { refuse("deleteForcedValue"); }
    void setEngineRadix(Tolvan::Radix) override { refuse("setEngineRadix"); }
    Tolvan::Radix getEngineRadix() override { refuse("getEngineRadix"); }
    void getDrivers(Tolvan::IDataObj*,
                    std::map<Tolvan::IObject*, std::vector<Tolvan::DriverInfo>>&) const override {
        refuse("getDrivers");
    }
    void getLoad(Tolvan::IDataObj*,
                 std::map<Tolvan::IObject*, std::vector<Tolvan::LoadInfo>>&) const override {
        refuse("getLoad");
    }
    void runRestart() const override { refuse("runRestart"); }
    void runFor(int64_t) const override { refuse("runFor"); }
    void runStepIn() const override { refuse("runStepIn"); }
    void runContinue() const override { refuse("runContinue"); }
    void runBreak() const override { refuse("runBreak"); }
    Tolvan::EngineStatus getStatus() override { return status; }
    void ntraceStart() const override { refuse("ntraceStart"); }
    void ntraceStop() const override { refuse("ntraceStop"); }
    void ntraceSelectBlock(Tolvan::IBlock*, bool, bool) const override {
        refuse("ntraceSelectBlock");
    }
    void ntraceSelectObject(Tolvan::IDataObj* obj, bool select) const override {
        if (select)
            traced.push_back(obj);
    }
    void ptraceStart() const override { refuse("ptraceStart"); }
    void ptraceStop() const override { refuse("ptraceStop"); }
    void ltraceStart() const override { refuse("ltraceStart"); }
    void ltraceStop() const override { refuse("ltraceStop"); }
    void sdfAnnotate(Tolvan::AnnotationType, const Kiv::String&, Tolvan::IBlock*, bool,
                     bool) const override {
        refuse("sdfAnnotate");
    }
    void specifyPathPulse(int64_t, int64_t) const override { refuse("specifyPathPulse"); }
    void specifyPulseStyle(Tolvan::PulseStyle) const override { refuse("specifyPulseStyle"); }
    void specifyShowCancelled(bool) const override { refuse("specifyShowCancelled"); }
    void vcdDumpFile(const Kiv::String&) const override { refuse("vcdDumpFile"); }
    void vcdFlush() const override { refuse("vcdFlush"); }
    void vcdSetDumpOn() const override { refuse("vcdSetDumpOn"); }
    void vcdSetDumpOff() const override { refuse("vcdSetDumpOff"); }
    void vcdSelectBlock(Tolvan::IBlock*, int) const override { refuse("vcdSelectBlock"); }
    void vcdDumpAll() const override { refuse("vcdDumpAll"); }
    void vcdSetDumpLimit(int64_t) const override { refuse("vcdSetDumpLimit"); }
    void saifOpen(Tolvan::IBlock*, const Kiv::String&, bool, int) const override {
        refuse("saifOpen");
    }
    void saifClose() const override { refuse("saifClose"); }
    int addCondition(const Tolvan::Condition&) override { refuse("addCondition"); }
    void deleteCondition(const std::string&) override { refuse("deleteCondition"); }
    void deleteCondition(int) override { refuse("deleteCondition"); }
    void deleteAllConditions() override { refuse("deleteAllConditions"); }
    void getConditions(std::vector<Tolvan::ConditionListEntry>&) const override {
        refuse("getConditions");
    }
    bool quit(bool, bool) const override { refuse("quit"); }
    void exit() const override { refuse("exit"); }
    void resetConnection() override { refuse("resetConnection"); }
    void readVcd(const Kiv::String&) const override { refuse("readVcd"); }
    void compareVcd(int64_t, int64_t) const override { refuse("compareVcd"); }
    void debugCommand(const Kiv::String&) const override { refuse("debugCommand"); }
    int getPrecision() const override { refuse("getPrecision"); }
    void addWave(const std::vector<const Tolvan::IObject*>&, const Kiv::String&,
                 bool) const override {
        refuse("addWave");
    }
    void velktclInitDone() const override { refuse("velktclInitDone"); }

private:
    [[noreturn]] static void refuse(const char* what) {
        throw Tolvan::CommandErrorException(std::string(what) +
                                            " is not supported by this control");
    }
};

}  // namespace OskTest
