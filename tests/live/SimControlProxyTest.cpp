#include <Osk_Model/SimControlProxy.h>

#include <Tolvan/IEventHandler.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands for the viewer's control behind the proxy: records each call by name.
class RecordingControl : public Tolvan::ISimulationControl {
public:
    mutable std::vector<std::string> calls;
    bool quitAnswer = false;
    Tolvan::EngineStatus status;

    void registerEventHandler(Tolvan::IEventHandler* handler) override {
        (void)handler;
        calls.push_back("registerEventHandler");
    }
    void unregisterEventHandler(Tolvan::IEventHandler* handler) override {
        (void)handler;
        calls.push_back("unregisterEventHandler");
    }
    void trace(bool on) override {
        (void)on;
        calls.push_back("trace");
    }
    int addBreakpoint(const Tolvan::BreakPoint& breakpoint) const override {
        (void)breakpoint;
        calls.push_back("addBreakpoint");
        return 7;
    }
    void deleteBreakpoint(int id) const override {
        (void)id;
        calls.push_back("deleteBreakpoint");
    }
    void deleteAllBreakpoints() const override { calls.push_back("deleteAllBreakpoints"); }
    void getBreakpoints(std::vector<Tolvan::BreakpointListEntry>& out) const override {
        (void)out;
        calls.push_back("getBreakpoints");
    }
    const Tolvan::IBlock* getEngineScope() const override {
        calls.push_back("getEngineScope");
        return nullptr;
    }
    void setEngineScope(const Tolvan::IBlock* scope) override {
        (void)scope;
        calls.push_back("setEngineScope");
    }
    void setArraySizeLimit(int limit) const override {
        (void)limit;
        calls.push_back("setArraySizeLimit");
    }
    void setMaxTraceableSize(unsigned int size) const override {
        (void)size;
        calls.push_back("setMaxTraceableSize");
    }
    void registerValueInterest(const Tolvan::IDataObj* obj) const override {
        (void)obj;
        calls.push_back("registerValueInterest");
    }
    void unregisterValueInterest(const Tolvan::IDataObj* obj) const override {
        (void)obj;
        calls.push_back("unregisterValueInterest");
    }
    void updateRegisteredValues() const override { calls.push_back("updateRegisteredValues"); }
    void getRegisteredValue(Tolvan::IDataObj* obj, Kiv::String& out,
                            Tolvan::Radix radix) const override {
        (void)obj;
        (void)out;
        (void)radix;
        calls.push_back("getRegisteredValue");
    }
    void getImmediateValue(Tolvan::IDataObj* obj, Kiv::String& out,
                           Tolvan::Radix radix) const override {
        (void)obj;
        (void)out;
        (void)radix;
        calls.push_back("getImmediateValue");
    }
    void getImmediateBlockValues(Tolvan::IBlock* block,
                                 std::map<Tolvan::IDataObj*, Kiv::String>& out,
                                 Tolvan::Radix radix) const override {
        (void)block;
        (void)out;
        (void)radix;
        calls.push_back("getImmediateBlockValues");
    }
    void putImmediateValue(Tolvan::IDataObj* obj, const Kiv::String& value,
                           Tolvan::Radix radix) const override {
        (void)obj;
        (void)value;
        (void)radix;
        calls.push_back("putImmediateValue");
    }
    void addForcedValue(Tolvan::IDataObj* obj,
                        const Tolvan::ForceCriteria& criteria) const override {
        (void)obj;
        (void)criteria;
        calls.push_back("addForcedValue");
    }
    void deleteForcedValue(Tolvan::IDataObj* obj) const override {
        (void)obj;
        calls.push_back("deleteForcedValue");
    }
    void setEngineRadix(Tolvan::Radix radix) override {
        (void)radix;
        calls.push_back("setEngineRadix");
    }
    Tolvan::Radix getEngineRadix() override {
        calls.push_back("getEngineRadix");
        return Tolvan::RadixOctal;
    }
    void
    getDrivers(Tolvan::IDataObj* obj,
               std::map<Tolvan::IObject*, std::vector<Tolvan::DriverInfo>>& out) const override {
        (void)obj;
        (void)out;
        calls.push_back("getDrivers");
    }
    void getLoad(Tolvan::IDataObj* obj,
                 std::map<Tolvan::IObject*, std::vector<Tolvan::LoadInfo>>& out) const override {
        (void)obj;
        (void)out;
        calls.push_back("getLoad");
    }
    void runRestart() const override { calls.push_back("runRestart"); }
    void runFor(int64_t time) const override {
        (void)time;
        calls.push_back("runFor");
    }
    void runStepIn() const override { calls.push_back("runStepIn"); }
    void runContinue() const override { calls.push_back("runContinue"); }
    void runBreak() const override { calls.push_back("runBreak"); }
    Tolvan::EngineStatus getStatus() override {
        calls.push_back("getStatus");
        return status;
    }
    void ntraceStart() const override { calls.push_back("ntraceStart"); }
    void ntraceStop() const override { calls.push_back("ntraceStop"); }
    void ntraceSelectBlock(Tolvan::IBlock* block, bool recursive, bool select) const override {
        (void)block;
        (void)recursive;
        (void)select;
        calls.push_back("ntraceSelectBlock");
    }
    void ntraceSelectObject(Tolvan::IDataObj* obj, bool select) const override {
        (void)obj;
        (void)select;
        calls.push_back("ntraceSelectObject");
    }
    void ptraceStart() const override { calls.push_back("ptraceStart"); }
    void ptraceStop() const override { calls.push_back("ptraceStop"); }
    void ltraceStart() const override { calls.push_back("ltraceStart"); }
    void ltraceStop() const override { calls.push_back("ltraceStop"); }
    void sdfAnnotate(Tolvan::AnnotationType type, const Kiv::String& file, Tolvan::IBlock* scope,
                     bool warnings, bool errors) const override {
        (void)type;
        (void)file;
        (void)scope;
        (void)warnings;
        (void)errors;
        calls.push_back("sdfAnnotate");
    }
    void specifyPathPulse(int64_t reject, int64_t error) const override {
        (void)reject;
        (void)error;
        calls.push_back("specifyPathPulse");
    }
    void specifyPulseStyle(Tolvan::PulseStyle style) const override {
        (void)style;
        calls.push_back("specifyPulseStyle");
    }
    void specifyShowCancelled(bool show) const override {
        (void)show;
        calls.push_back("specifyShowCancelled");
    }
    void vcdDumpFile(const Kiv::String& path) const override {
        (void)path;
        calls.push_back("vcdDumpFile");
    }
    void vcdFlush() const override { calls.push_back("vcdFlush"); }
    void vcdSetDumpOn() const override { calls.push_back("vcdSetDumpOn"); }
    void vcdSetDumpOff() const override { calls.push_back("vcdSetDumpOff"); }
    void vcdSelectBlock(Tolvan::IBlock* block, int depth) const override {
        (void)block;
        (void)depth;
        calls.push_back("vcdSelectBlock");
    }
    void vcdDumpAll() const override { calls.push_back("vcdDumpAll"); }
    void vcdSetDumpLimit(int64_t bytes) const override {
        (void)bytes;
        calls.push_back("vcdSetDumpLimit");
    }
    void saifOpen(Tolvan::IBlock* scope, const Kiv::String& file, bool internal,
                  int depth) const override {
        (void)scope;
        (void)file;
        (void)internal;
        (void)depth;
        calls.push_back("saifOpen");
    }
    void saifClose() const override { calls.push_back("saifClose"); }
    int addCondition(const Tolvan::Condition& condition) override {
        (void)condition;
        calls.push_back("addCondition");
        return 7;
    }
    void deleteCondition(const std::string& label) override {
        (void)label;
        calls.push_back("deleteCondition");
    }
    void deleteCondition(int id) override {
        (void)id;
        calls.push_back("deleteCondition");
    }
    void deleteAllConditions() override { calls.push_back("deleteAllConditions"); }
    void getConditions(std::vector<Tolvan::ConditionListEntry>& out) const override {
        (void)out;
        calls.push_back("getConditions");
    }
    bool quit(bool force, bool wait) const override {
        (void)force;
        (void)wait;
        calls.push_back("quit");
        return quitAnswer;
    }
    void exit() const override { calls.push_back("exit"); }
    void resetConnection() override { calls.push_back("resetConnection"); }
    void readVcd(const Kiv::String& path) const override {
        (void)path;
        calls.push_back("readVcd");
    }
    void compareVcd(int64_t start, int64_t end) const override {
        (void)start;
        (void)end;
        calls.push_back("compareVcd");
    }
    void debugCommand(const Kiv::String& command) const override {
        (void)command;
        calls.push_back("debugCommand");
    }
    int getPrecision() const override {
        calls.push_back("getPrecision");
        return 7;
    }
    void addWave(const std::vector<const Tolvan::IObject*>& objects, const Kiv::String& window,
                 bool newWindow) const override {
        (void)objects;
        (void)window;
        (void)newWindow;
        calls.push_back("addWave");
    }
    void velktclInitDone() const override { calls.push_back("velktclInitDone"); }
};

}  // namespace

TEST(SimControlProxyTest, ForwardsEveryCallExceptAddWave) {
    RecordingControl target;
    target.status.time = 123456;
    target.status.statusText = "Paused";
    target.status.detailText = "run 100 ns";
    Osk_Model::SimControlProxy proxy(&target);
    Tolvan::ISimulationControl& c = proxy;

    target.quitAnswer = true;
    EXPECT_TRUE(c.quit(false, false));
    target.quitAnswer = false;
    EXPECT_FALSE(c.quit(false, false));

    const Tolvan::EngineStatus s = c.getStatus();
    EXPECT_EQ(s.time, 123456);
    EXPECT_EQ(s.statusText.str(), "Paused");
    EXPECT_EQ(s.detailText.str(), "run 100 ns");
    EXPECT_EQ(c.getEngineRadix(), Tolvan::RadixOctal);
    EXPECT_EQ(c.addBreakpoint(Tolvan::BreakPoint()), 7);

    target.calls.clear();
    c.addWave({}, "window", true);
    EXPECT_TRUE(target.calls.empty());

    c.runFor(1000);
    c.runBreak();
    c.ntraceSelectObject(nullptr, true);
    c.resetConnection();
    c.deleteCondition(std::string("label"));
    c.deleteCondition(3);
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"runFor", "runBreak", "ntraceSelectObject",
                                        "resetConnection", "deleteCondition", "deleteCondition"}));
}
