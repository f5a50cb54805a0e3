/*
 * Declares the abstract interface that steers a simulation: breakpoints and conditions, reading,
 * depositing and forcing values, running and stopping, traces, VCD and SAIF dumps, and ending the
 * run. Every operation is pure virtual and the class holds no data, so each engine or proxy
 * supplies the whole behaviour, and callers work only through ISimulationControl pointers or
 * references. Value texts cross the interface in a Radix chosen per call, and most lists and
 * values come back through output parameters filled by the implementation.
 */
#pragma once
// Steers a running simulation. Calls are served by the engine's own control,
// or passed through a proxy that the viewer places in front of it. A call the
// engine cannot serve throws Tolvan::CommandErrorException; one interrupted
// before it completed throws Orvo::InterruptException.

#include <Kiv/StringBase.h>
#include <Tolvan/Export.h>
#include <Tolvan/SimulationTypes.h>
#include <Tolvan/Value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tolvan {

// Only declared here: the interface takes IDataObj and IEventHandler by pointer alone, so their
// definitions are not needed to include this header.
class IDataObj;
class IEventHandler;

// Most operations are const, so they can be called through a const ISimulationControl. The
// non-const ones, such as registerEventHandler, trace, setEngineScope, setEngineRadix, getStatus,
// the condition calls and resetConnection, need a non-const reference.
class TOLVAN_API ISimulationControl {
public:
    using String = Kiv::String;

    virtual void registerEventHandler(IEventHandler* handler) = 0;
    virtual void unregisterEventHandler(IEventHandler* handler) = 0;
    virtual void trace(bool on) = 0;
    // Returns an int, the same type of id that deleteBreakpoint takes. getBreakpoints lists the
    // current set into a vector the caller owns.
    virtual int addBreakpoint(const BreakPoint& breakpoint) const = 0;
    virtual void deleteBreakpoint(int id) const = 0;
    virtual void deleteAllBreakpoints() const = 0;
    virtual void getBreakpoints(std::vector<BreakpointListEntry>& out) const = 0;
    virtual const IBlock* getEngineScope() const = 0;
    virtual void setEngineScope(const IBlock* scope) = 0;
    virtual void setArraySizeLimit(int limit) const = 0;
    virtual void setMaxTraceableSize(unsigned int size) const = 0;
    virtual void registerValueInterest(const IDataObj* obj) const = 0;
    virtual void unregisterValueInterest(const IDataObj* obj) const = 0;
    virtual void updateRegisteredValues() const = 0;
    virtual void getRegisteredValue(IDataObj* obj, String& out, Radix radix) const = 0;
    virtual void getImmediateValue(IDataObj* obj, String& out, Radix radix) const = 0;
    // Fills a caller-owned map, keyed by data object, with value texts that are all in the one
    // radix given.
    virtual void getImmediateBlockValues(IBlock* block, std::map<IDataObj*, String>& out,
                                         Radix radix) const = 0;
    virtual void putImmediateValue(IDataObj* obj, const String& value, Radix radix) const = 0;
    virtual void addForcedValue(IDataObj* obj, const ForceCriteria& criteria) const = 0;
    virtual void deleteForcedValue(IDataObj* obj) const = 0;
    // setEngineRadix and getEngineRadix keep a radix on the control itself, apart from the Radix
    // argument that each value call takes.
    virtual void setEngineRadix(Radix radix) = 0;
    virtual Radix getEngineRadix() = 0;
    // getDrivers and getLoad group their results by IObject, with a vector of entries for each
    // object, in a map the caller owns.
    virtual void getDrivers(IDataObj* obj,
                            std::map<IObject*, std::vector<DriverInfo>>& out) const = 0;
    virtual void getLoad(IDataObj* obj, std::map<IObject*, std::vector<LoadInfo>>& out) const = 0;
    virtual void runRestart() const = 0;
    virtual void runFor(int64_t time) const = 0;
    virtual void runStepIn() const = 0;
    virtual void runContinue() const = 0;
    virtual void runBreak() const = 0;
    virtual EngineStatus getStatus() = 0;
    virtual void ntraceStart() const = 0;
    virtual void ntraceStop() const = 0;
    virtual void ntraceSelectBlock(IBlock* block, bool recursive, bool select) const = 0;
    virtual void ntraceSelectObject(IDataObj* obj, bool select) const = 0;
    virtual void ptraceStart() const = 0;
    virtual void ptraceStop() const = 0;
    virtual void ltraceStart() const = 0;
    virtual void ltraceStop() const = 0;
    virtual void sdfAnnotate(AnnotationType type, const String& file, IBlock* scope, bool warnings,
                             bool errors) const = 0;
    virtual void specifyPathPulse(int64_t reject, int64_t error) const = 0;
    virtual void specifyPulseStyle(PulseStyle style) const = 0;
    virtual void specifyShowCancelled(bool show) const = 0;
    virtual void vcdDumpFile(const String& path) const = 0;
    virtual void vcdFlush() const = 0;
    virtual void vcdSetDumpOn() const = 0;
    virtual void vcdSetDumpOff() const = 0;
    virtual void vcdSelectBlock(IBlock* block, int depth) const = 0;
    virtual void vcdDumpAll() const = 0;
    virtual void vcdSetDumpLimit(int64_t bytes) const = 0;
    virtual void saifOpen(IBlock* scope, const String& file, bool internal, int depth) const = 0;
    virtual void saifClose() const = 0;
    virtual int addCondition(const Condition& condition) = 0;
    virtual void deleteCondition(const std::string& label) = 0;
    virtual void deleteCondition(int id) = 0;
    virtual void deleteAllConditions() = 0;
    virtual void getConditions(std::vector<ConditionListEntry>& out) const = 0;
    virtual bool quit(bool force, bool wait) const = 0;
    virtual void exit() const = 0;
    virtual void resetConnection() = 0;
    virtual void readVcd(const String& path) const = 0;
    virtual void compareVcd(int64_t start, int64_t end) const = 0;
    virtual void debugCommand(const String& command) const = 0;
    virtual int getPrecision() const = 0;
    virtual void addWave(const std::vector<const IObject*>& objects, const String& window,
                         bool newWindow) const = 0;
    virtual void velktclInitDone() const = 0;
    // Virtual, so deleting an engine or proxy through an ISimulationControl pointer runs the
    // derived destructor.
    virtual ~ISimulationControl() = default;
};

}  // namespace Tolvan
