/*
 * Checks that a SimControlProxy passes simulation-control calls on to the control it wraps. A
 * table pairs each operation's name with a lambda that makes that call on any ISimulationControl.
 * The first test runs every entry against a refusing target and checks that the refusal names that
 * operation, while addWave must not reach the target. The second test wraps a target that answers
 * fixed values and records some arguments, and checks that answers and arguments come through the
 * proxy unchanged.
 */
#include <Osk_Model/SimControlProxy.h>

#include <Tolvan/Exceptions.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/RefusingSimulationControl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Tolvan::ISimulationControl;

// One table entry: the name the refusing target is expected to put in its message, and a call made
// through the base interface so that the proxy's overrides are reached by virtual dispatch.
struct Forwarded {
    const char* operation;
    std::function<void(ISimulationControl&)> call;
};

// Every operation of the interface but addWave, which the proxy keeps to itself.
const std::vector<Forwarded>& forwardedOperations() {
    // Built once on first use and kept for the whole run; only the name in the refusal is checked,
    // so the null pointers, default-built structs and small numbers passed need no meaning, and
    // deleteCondition appears twice, once per overload, under one name.
    static const std::vector<Forwarded> kForwarded = {
        {"registerEventHandler", [](ISimulationControl& c) { c.registerEventHandler(nullptr); }},
        {"unregisterEventHandler",
         [](ISimulationControl& c) { c.unregisterEventHandler(nullptr); }},
        {"trace", [](ISimulationControl& c) { c.trace(true); }},
        {"addBreakpoint", [](ISimulationControl& c) { c.addBreakpoint(Tolvan::BreakPoint()); }},
        {"deleteBreakpoint", [](ISimulationControl& c) { c.deleteBreakpoint(1); }},
        {"deleteAllBreakpoints", [](ISimulationControl& c) { c.deleteAllBreakpoints(); }},
        {"getBreakpoints",
         [](ISimulationControl& c) {
             // Output arguments are locals that are thrown away; only whether the call reaches the
             // target matters.
             std::vector<Tolvan::BreakpointListEntry> out;
             c.getBreakpoints(out);
         }},
        {"getEngineScope", [](ISimulationControl& c) { c.getEngineScope(); }},
        {"setEngineScope", [](ISimulationControl& c) { c.setEngineScope(nullptr); }},
        {"setArraySizeLimit", [](ISimulationControl& c) { c.setArraySizeLimit(10); }},
        {"setMaxTraceableSize", [](ISimulationControl& c) { c.setMaxTraceableSize(10); }},
        {"registerValueInterest", [](ISimulationControl& c) { c.registerValueInterest(nullptr); }},
        {"unregisterValueInterest",
         [](ISimulationControl& c) { c.unregisterValueInterest(nullptr); }},
        {"updateRegisteredValues", [](ISimulationControl& c) { c.updateRegisteredValues(); }},
        {"getRegisteredValue",
         [](ISimulationControl& c) {
             Kiv::String out;
             c.getRegisteredValue(nullptr, out, Tolvan::RadixBinary);
         }},
        {"getImmediateValue",
         [](ISimulationControl& c) {
             Kiv::String out;
             c.getImmediateValue(nullptr, out, Tolvan::RadixBinary);
         }},
        {"getImmediateBlockValues",
         [](ISimulationControl& c) {
             std::map<Tolvan::IDataObj*, Kiv::String> out;
             c.getImmediateBlockValues(nullptr, out, Tolvan::RadixBinary);
         }},
        {"putImmediateValue",
         [](ISimulationControl& c) { c.putImmediateValue(nullptr, "1", Tolvan::RadixBinary); }},
        {"addForcedValue",
         [](ISimulationControl& c) { c.addForcedValue(nullptr, Tolvan::ForceCriteria()); }},
        {"deleteForcedValue", [](ISimulationControl& c) { c.deleteForcedValue(nullptr); }},
        {"setEngineRadix", [](ISimulationControl& c) { c.setEngineRadix(Tolvan::RadixOctal); }},
        {"getEngineRadix", [](ISimulationControl& c) { c.getEngineRadix(); }},
        {"getDrivers",
         [](ISimulationControl& c) {
             std::map<Tolvan::IObject*, std::vector<Tolvan::DriverInfo>> out;
             c.getDrivers(nullptr, out);
         }},
        {"getLoad",
         [](ISimulationControl& c) {
             std::map<Tolvan::IObject*, std::vector<Tolvan::LoadInfo>> out;
             c.getLoad(nullptr, out);
         }},
        {"runRestart", [](ISimulationControl& c) { c.runRestart(); }},
        {"runFor", [](ISimulationControl& c) { c.runFor(1000); }},
        {"runStepIn", [](ISimulationControl& c) { c.runStepIn(); }},
        {"runContinue", [](ISimulationControl& c) { c.runContinue(); }},
        {"runBreak", [](ISimulationControl& c) { c.runBreak(); }},
        {"getStatus", [](ISimulationControl& c) { c.getStatus(); }},
        {"ntraceStart", [](ISimulationControl& c) { c.ntraceStart(); }},
        {"ntraceStop", [](ISimulationControl& c) { c.ntraceStop(); }},
        {"ntraceSelectBlock",
         [](ISimulationControl& c) { c.ntraceSelectBlock(nullptr, true, true); }},
        {"ntraceSelectObject", [](ISimulationControl& c) { c.ntraceSelectObject(nullptr, true); }},
        {"ptraceStart", [](ISimulationControl& c) { c.ptraceStart(); }},
        {"ptraceStop", [](ISimulationControl& c) { c.ptraceStop(); }},
        {"ltraceStart", [](ISimulationControl& c) { c.ltraceStart(); }},
        {"ltraceStop", [](ISimulationControl& c) { c.ltraceStop(); }},
        {"sdfAnnotate",
         [](ISimulationControl& c) {
             c.sdfAnnotate(Tolvan::AnnotateTypical, "x.sdf", nullptr, true, true);
         }},
        {"specifyPathPulse", [](ISimulationControl& c) { c.specifyPathPulse(1, 2); }},
        {"specifyPulseStyle",
         [](ISimulationControl& c) { c.specifyPulseStyle(Tolvan::PulseStyle()); }},
        {"specifyShowCancelled", [](ISimulationControl& c) { c.specifyShowCancelled(true); }},
        {"vcdDumpFile", [](ISimulationControl& c) { c.vcdDumpFile("x.vcd"); }},
        {"vcdFlush", [](ISimulationControl& c) { c.vcdFlush(); }},
        {"vcdSetDumpOn", [](ISimulationControl& c) { c.vcdSetDumpOn(); }},
        {"vcdSetDumpOff", [](ISimulationControl& c) { c.vcdSetDumpOff(); }},
        {"vcdSelectBlock", [](ISimulationControl& c) { c.vcdSelectBlock(nullptr, 0); }},
        {"vcdDumpAll", [](ISimulationControl& c) { c.vcdDumpAll(); }},
        {"vcdSetDumpLimit", [](ISimulationControl& c) { c.vcdSetDumpLimit(100); }},
        {"saifOpen", [](ISimulationControl& c) { c.saifOpen(nullptr, "x.saif", false, 0); }},
        {"saifClose", [](ISimulationControl& c) { c.saifClose(); }},
        {"addCondition", [](ISimulationControl& c) { c.addCondition(Tolvan::Condition()); }},
        {"deleteCondition", [](ISimulationControl& c) { c.deleteCondition(std::string("label")); }},
        {"deleteCondition", [](ISimulationControl& c) { c.deleteCondition(3); }},
        {"deleteAllConditions", [](ISimulationControl& c) { c.deleteAllConditions(); }},
        {"getConditions",
         [](ISimulationControl& c) {
             std::vector<Tolvan::ConditionListEntry> out;
             c.getConditions(out);
         }},
        {"quit", [](ISimulationControl& c) { c.quit(false, false); }},
        {"exit", [](ISimulationControl& c) { c.exit(); }},
        {"resetConnection", [](ISimulationControl& c) { c.resetConnection(); }},
        {"readVcd", [](ISimulationControl& c) { c.readVcd("x.vcd"); }},
        {"compareVcd", [](ISimulationControl& c) { c.compareVcd(0, 10); }},
        {"debugCommand", [](ISimulationControl& c) { c.debugCommand("x"); }},
        {"getPrecision", [](ISimulationControl& c) { c.getPrecision(); }},
        {"velktclInitDone", [](ISimulationControl& c) { c.velktclInitDone(); }},
    };
    return kForwarded;
}

// Answers the calls that return something, and keeps the arguments of a few.
class AnsweringControl : public Tolvan::RefusingSimulationControl {
public:
    // What quit returns; the test flips it between calls to see that each current answer comes
    // back through the proxy.
    bool quitAnswer = false;
    // Returned whole by getStatus, so the test can check that the time and both texts survive the
    // pass through the proxy.
    Tolvan::EngineStatus status;
    // Mutable because quit and runFor are const overrides that still record their arguments; each
    // entry is the operation name followed by its arguments.
    mutable std::vector<std::string> calls;

    // Distinct fixed answers (7, octal, 11, 5), so a proxy that returned a default or another
    // call's answer would not match.
    int addBreakpoint(const Tolvan::BreakPoint&) const override { return 7; }
    Tolvan::Radix getEngineRadix() override { return Tolvan::RadixOctal; }
    Tolvan::EngineStatus getStatus() override { return status; }
    int addCondition(const Tolvan::Condition&) override { return 11; }
    // force is written as "force" or "-", wait as " wait" or " -"; for example quit(false, true)
    // is recorded as "quit - wait".
    bool quit(bool force, bool wait) const override {
        calls.push_back(std::string("quit ") + (force ? "force" : "-") + (wait ? " wait" : " -"));
        return quitAnswer;
    }
    int getPrecision() const override { return 5; }
    void runFor(int64_t time) const override { calls.push_back("runFor " + std::to_string(time)); }
    // Both overloads record under one name, so the test can see which argument, label or number,
    // arrived.
    void deleteCondition(const std::string& label) override {
        calls.push_back("deleteCondition " + label);
    }
    void deleteCondition(int id) override {
        calls.push_back("deleteCondition " + std::to_string(id));
    }
};

}  // namespace

TEST(SimControlProxyTest, ForwardsEveryOperationButAddWaveToItsTarget) {
    // The target refuses everything, naming the operation that reached it.
    Tolvan::RefusingSimulationControl target;
    // The proxy wraps the target through a pointer; every forwarded call should end in the
    // target's refusal.
    Osk_Model::SimControlProxy proxy(&target);
    // Guards the table's length; the second deleteCondition entry counts toward the 64.
    EXPECT_EQ(forwardedOperations().size(), 64u);  // 65 operations, addWave not forwarded
    for (const Forwarded& f : forwardedOperations()) {
        // Labels any failure in this iteration with the operation's name.
        SCOPED_TRACE(f.operation);
        try {
            // The call must throw the target's CommandErrorException; returning normally means it
            // did not reach the target, and the entry fails.
            f.call(proxy);
            ADD_FAILURE() << "did not reach the target";
        } catch (const Tolvan::CommandErrorException& e) {
            // The message must name exactly the operation called, so a call forwarded to a
            // different method of the target would not match.
            EXPECT_EQ(std::string(e.what()),
                      std::string(f.operation) + " is not supported by this engine");
        }
    }
    // addWave with empty arguments must return without throwing, which shows the refusing target
    // never saw it.
    EXPECT_NO_THROW(proxy.addWave({}, "window", true));
}

TEST(SimControlProxyTest, PassesArgumentsAndAnswersThrough) {
    AnsweringControl target;
    target.status.time = 123456;
    target.status.statusText = "Paused";
    target.status.detailText = "run 100 ns";
    Osk_Model::SimControlProxy proxy(&target);
    // Calls go through the base interface reference, so the proxy's virtual overrides are what the
    // test exercises.
    ISimulationControl& c = proxy;

    // Setting the answer before each quit shows that both true and false are passed back, not a
    // fixed value.
    target.quitAnswer = true;
    EXPECT_TRUE(c.quit(true, false));
    target.quitAnswer = false;
    EXPECT_FALSE(c.quit(false, true));
    // The status is copied out of the target through the proxy; time and both texts are compared
    // below.
    const Tolvan::EngineStatus s = c.getStatus();
    EXPECT_EQ(s.time, 123456);
    EXPECT_EQ(s.statusText.str(), "Paused");
    EXPECT_EQ(s.detailText.str(), "run 100 ns");
    EXPECT_EQ(c.getEngineRadix(), Tolvan::RadixOctal);
    EXPECT_EQ(c.addBreakpoint(Tolvan::BreakPoint()), 7);
    EXPECT_EQ(c.addCondition(Tolvan::Condition()), 11);
    EXPECT_EQ(c.getPrecision(), 5);
    c.runFor(1000);
    c.deleteCondition(std::string("label"));
    c.deleteCondition(3);
    // The record lists calls in the order they reached the target, with the two deleteCondition
    // overloads told apart by their argument.
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"quit force -", "quit - wait", "runFor 1000",
                                        "deleteCondition label", "deleteCondition 3"}));
}
