#pragma once
// The engine's side of a live run as far as a live database uses it: the time
// reached, or the errors an engine gives when it cannot answer. Every other
// control call is refused as an engine refuses what it cannot serve.

#include <Tolvan/Exceptions.h>
#include <Tolvan/ISimulationControl.h>

#include <atomic>

namespace dbtest {

class EngineClock : public Tolvan::ISimulationControl {
public:
    enum class Answer { Time, CommandError, Interrupt };

    Tolvan::EngineStatus getStatus() override {
        switch (answer.load()) {
        case Answer::CommandError:
            throw Tolvan::CommandErrorException("engine busy");
        case Answer::Interrupt:
            throw Orvo::InterruptException();
        case Answer::Time:
            break;
        }
        Tolvan::EngineStatus status;
        status.time = time.load();
        status.statusText = "Paused";
        return status;
    }

    std::atomic<int64_t> time{0};  // femtoseconds reached
    std::atomic<Answer> answer{Answer::Time};

    using IBlock = Tolvan::IBlock;
    using IDataObj = Tolvan::IDataObj;
    using IObject = Tolvan::IObject;
    using IEventHandler = Tolvan::IEventHandler;
    using Radix = Tolvan::Radix;
    using BreakPoint = Tolvan::BreakPoint;
    using BreakpointListEntry = Tolvan::BreakpointListEntry;
    using ForceCriteria = Tolvan::ForceCriteria;
    using DriverInfo = Tolvan::DriverInfo;
    using LoadInfo = Tolvan::LoadInfo;
    using Condition = Tolvan::Condition;
    using ConditionListEntry = Tolvan::ConditionListEntry;
    using AnnotationType = Tolvan::AnnotationType;
    using PulseStyle = Tolvan::PulseStyle;

    void registerEventHandler(IEventHandler*) override { refuse(); }
    void unregisterEventHandler(IEventHandler*) override { refuse(); }
    void trace(bool) override { refuse(); }
    int addBreakpoint(const BreakPoint&) const override { refuse(); }
    void deleteBreakpoint(int) const override { refuse(); }
    void deleteAllBreakpoints() const override { refuse(); }
    void getBreakpoints(std::vector<BreakpointListEntry>&) const override { refuse(); }
    const IBlock* getEngineScope() const override { refuse(); }
    void setEngineScope(const IBlock*) override { refuse(); }
    void setArraySizeLimit(int) const override { refuse(); }
    void setMaxTraceableSize(unsigned int) const override { refuse(); }
    void registerValueInterest(const IDataObj*) const override { refuse(); }
    void unregisterValueInterest(const IDataObj*) const override { refuse(); }
    void updateRegisteredValues() const override { refuse(); }
    void getRegisteredValue(IDataObj*, String&, Radix) const override { refuse(); }
    void getImmediateValue(IDataObj*, String&, Radix) const override { refuse(); }
    void putImmediateValue(IDataObj*, const String&, Radix) const override { refuse(); }
    void addForcedValue(IDataObj*, const ForceCriteria&) const override { refuse(); }
    void deleteForcedValue(IDataObj*) const override { refuse(); }
    void setEngineRadix(Radix) override { refuse(); }
    Radix getEngineRadix() override { refuse(); }
    void getDrivers(IDataObj*, std::map<IObject*, std::vector<DriverInfo>>&) const override {
        refuse();
    }
    void getLoad(IDataObj*, std::map<IObject*, std::vector<LoadInfo>>&) const override { refuse(); }
    void runRestart() const override { refuse(); }
    void runFor(int64_t) const override { refuse(); }
    void runStepIn() const override { refuse(); }
    void runContinue() const override { refuse(); }
    void runBreak() const override { refuse(); }
    void ntraceStart() const override { refuse(); }
    void ntraceStop() const override { refuse(); }
    void ntraceSelectBlock(IBlock*, bool, bool) const override { refuse(); }
    void ntraceSelectObject(IDataObj*, bool) const override { refuse(); }
    void ptraceStart() const override { refuse(); }
    void ptraceStop() const override { refuse(); }
    void ltraceStart() const override { refuse(); }
    void ltraceStop() const override { refuse(); }
    void specifyPathPulse(int64_t, int64_t) const override { refuse(); }
    void specifyPulseStyle(PulseStyle) const override { refuse(); }
    void specifyShowCancelled(bool) const override { refuse(); }
    void vcdDumpFile(const String&) const override { refuse(); }
    void vcdFlush() const override { refuse(); }
    void vcdSetDumpOn() const override { refuse(); }
    void vcdSetDumpOff() const override { refuse(); }
    void vcdSelectBlock(IBlock*, int) const override { refuse(); }
    void vcdDumpAll() const override { refuse(); }
    void vcdSetDumpLimit(int64_t) const override { refuse(); }
    void saifOpen(IBlock*, const String&, bool, int) const override { refuse(); }
    void saifClose() const override { refuse(); }
    int addCondition(const Condition&) override { refuse(); }
    void deleteCondition(const std::string&) override { refuse(); }
    void deleteCondition(int) override { refuse(); }
    void deleteAllConditions() override { refuse(); }
    void getConditions(std::vector<ConditionListEntry>&) const override { refuse(); }
    bool quit(bool, bool) const override { refuse(); }
    void exit() const override { refuse(); }
    void resetConnection() override { refuse(); }
    void readVcd(const String&) const override { refuse(); }
    void compareVcd(int64_t, int64_t) const override { refuse(); }
    void debugCommand(const String&) const override { refuse(); }
    int getPrecision() const override { refuse(); }
    void velktclInitDone() const override { refuse(); }
    void getImmediateBlockValues(IBlock*, std::map<IDataObj*, String>&, Radix) const override {
        refuse();
    }
    void sdfAnnotate(AnnotationType, const String&, IBlock*, bool, bool) const override {
        refuse();
    }
    void addWave(const std::vector<const IObject*>&, const String&, bool) const override {
        refuse();
    }

private:
    [[noreturn]] static void refuse() {
        throw Tolvan::CommandErrorException("not served by this engine");
    }
};

}  // namespace dbtest
