// The built-in sample data served through the in-memory reader.

#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Tolvan;

namespace {

// Reader times count femtoseconds (the VCD tests map a 1 ns timescale unit to 1000000), so kNs
// turns nanoseconds into reader time.
constexpr int64_t kNs = 1000000;

// Each test gets a fresh client. client is declared before reader, so the reference is bound to a
// client that is already built; swapping the two members would dereference an unbuilt object.
class SampleDataTest : public ::testing::Test {
protected:
    FakeStaticSimClient client;
    IReader& reader = *client.getReader();

    // Unknown names still come back as an object of the absent type rather than null, as
    // FindsObjectsOfEveryKind checks, so callers may dereference the result.
    const IDataObj* find(const char* name) { return reader.findDataObject(name); }
    // Radix 0 leaves the choice to the signal's type: hex for vectors and decimal for integers, as
    // the cases below show. The other two arguments are an element limit of 0, meaning no limit,
    // and no reversal. Scalars hold one logic character and everything else a string, so both are
    // turned into text here.
    std::string valueText(const char* name, int64_t t, int radix = 0) {
        Value v;
        reader.getValue(find(name), t, ValueFormat(radix, 0, false), v);
        return v.getKind() == Value::Logic ? std::string(1, v.getLogic()) : v.getString();
    }
};

// Visits depth first: the signals of a scope, then each child scope in order, recursing once per
// level of the hierarchy.
void forEachSignal(const IScope* scope, const std::function<void(const IDataObj*)>& f) {
    for (int i = 0; i < scope->getNumSignals(); ++i)
        f(scope->getSignal(i));
    for (int i = 0; i < scope->getNumChildren(); ++i)
        forEachSignal(scope->getChild(i), f);
}

}  // namespace

TEST_F(SampleDataTest, DescribesItself) {
    const IScope* root = reader.getTopScope();
    // The sample hierarchy has exactly two root scopes, "top" then "tb", in that order.
    ASSERT_EQ(root->getNumChildren(), 2);
    EXPECT_EQ(root->getChild(0)->getName().str(), "top");
    EXPECT_EQ(root->getChild(1)->getName().str(), "tb");
    // Precision is log10 of the time resolution in femtoseconds (10 ps gives 4 in the VCD tests),
    // so 3 means 1 ps.
    EXPECT_EQ(reader.getPrecision(), 3);
    EXPECT_EQ(reader.getLatestTime(), 5000 * kNs);
    EXPECT_EQ(reader.getDataFilePath().str(), "fakepath/fakeData.wdb");

    // The same vector is refilled on every call. The count is right because each call leaves only
    // that signal's transitions in it, which the empty check in WindowStartsWithTheValueInEffect
    // also relies on.
    size_t transitions = 0;
    std::vector<Transition> out;
    forEachSignal(root, [&](const IDataObj* s) {
        // The window end is exclusive: a window ending at 40 ns leaves out the clock edge at 40
        // ns. One past the latest time therefore takes in a change at the very end.
        reader.getTransitions(s, 0, reader.getLatestTime() + 1, 0, ValueFormat(), out);
        transitions += out.size();
    });
    // Only the rough size of the data is pinned, between 2000 and 8000 transitions, so the sample
    // can change in detail without breaking this test.
    EXPECT_GT(transitions, 2000u);
    EXPECT_LT(transitions, 8000u);
}

TEST_F(SampleDataTest, FindsObjectsOfEveryKind) {
    struct Case {
        const char* name;
        ITypeClassId type;
        const char* fullName;
    };
    const Case cases[] = {
        {"/top", kScopeTypeId, "/top"},
        {"/top/cpu/alu", kScopeTypeId, "/top/cpu/alu"},
        {"/top/clk", kLogicTypeId, "/top/clk"},
        {"/top/count8", kArrayTypeId, "/top/count8"},
        {"/top/count8[3]", kLogicTypeId, "/top/count8[3]"},
        {"/top/cycles", kIntTypeId, "/top/cycles"},
        {"/top/temperature", kFloatTypeId, "/top/temperature"},
        {"/top/state", kEnumTypeId, "/top/state"},
        {"/top/message", kStringTypeId, "/top/message"},
        {"/top/uptime", kPhysicalTypeId, "/top/uptime"},
        {"/top/cfg", kRecordTypeId, "/top/cfg"},
        {"/top/cfg.limit", kArrayTypeId, "/top/cfg.limit"},
        {"/top/mem[2]", kArrayTypeId, "/top/mem[2]"},
        {"/top/mem[2][7]", kLogicTypeId, "/top/mem[2][7]"},
        {"/tb/unused", kNullTypeId, "/tb/unused"},
        {"/top/nothing", kAbsentTypeId, ""},
        {"/top/count8[8]", kAbsentTypeId, ""},
        {"/nowhere/clk", kAbsentTypeId, ""},
    };
    // Every name yields a non-null object, including a name that does not exist, an out-of-range
    // bit such as count8[8] (count8 has bits 7 down to 0) and a path under a missing scope.
    // Missing ones are typed absent, have an empty full name and are still reported traceable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IDataObj* obj = find(c.name);
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(obj->getType()->isInstanceOf(c.type));
        EXPECT_EQ(obj->getFullName().str(), c.fullName);
        EXPECT_TRUE(reader.isTraceable(obj));
    }
    // The parent chain runs signal, scope, root scope, then null above the root. A bit's parent is
    // its vector, not the scope holding the vector.
    EXPECT_EQ(find("/top/cpu/pc")->getScope(), find("/top/cpu"));
    EXPECT_EQ(find("/top/cpu")->getScope(), find("/top"));
    EXPECT_EQ(find("/top")->getScope(), reader.getTopScope());
    EXPECT_EQ(reader.getTopScope()->getScope(), nullptr);
    EXPECT_EQ(find("/top/count8[3]")->getScope(), find("/top/count8"));
    // monitor is a scope whose kind is "task"; the dynamic_cast would give null for a non-scope
    // object.
    EXPECT_EQ(dynamic_cast<const IScope*>(find("/tb/monitor"))->getKind().str(), "task");
}

TEST_F(SampleDataTest, NamesElementsWithAndWithoutReversal) {
    const IDataObj* bit = find("/top/count8[6]");
    // count8 is declared [7:0] (child 0 is bit 7), so reversal maps index i to 7 - i and bit 6
    // becomes count8[1]. The first flag keeps the element part of the name; with it false only the
    // vector's path remains.
    EXPECT_EQ(bit->getName().str(), "count8[6]");
    EXPECT_EQ(bit->getFullPathName(true, false).str(), "/top/count8[6]");
    EXPECT_EQ(bit->getFullPathName(true, true).str(), "/top/count8[1]");
    EXPECT_EQ(bit->getFullPathName(false, false).str(), "/top/count8");
    EXPECT_EQ(bit->getObjectShortName(true, true).str(), "count8[1]");
    EXPECT_EQ(bit->getElementShortName(true, false).str(), "[6]");
    const IDataObj* mem = find("/top/mem[1]");
    // For a [0:3] declaration the reversed index is 3 - i, so mem[1] becomes mem[2].
    EXPECT_EQ(mem->getFullPathName(true, true).str(), "/top/mem[2]");  // declared [0:3]
    // The element short name is the bracket part for an array element, the field name for a record
    // field and the plain name for a scalar.
    EXPECT_EQ(find("/top/cfg.mode")->getElementShortName(true, false).str(), "mode");
    EXPECT_EQ(find("/top/clk")->getElementShortName(true, false).str(), "clk");

    const auto* vec = dynamic_cast<const ICompoundDataObj*>(find("/top/count8"));
    ASSERT_NE(vec, nullptr);
    // Children come in declaration order, left bound first, so child 0 of [7:0] is bit 7 and child
    // 7 is bit 0.
    ASSERT_EQ(vec->getNumChildren(), 8);
    EXPECT_EQ(vec->getChild(0)->getName().str(), "count8[7]");
    EXPECT_EQ(vec->getChild(7)->getName().str(), "count8[0]");
    // Unlike findDataObject, an out-of-range child index gives null rather than an absent object.
    EXPECT_EQ(vec->getChild(8), nullptr);
    EXPECT_EQ(dynamic_cast<const ICompoundDataObj*>(find("/top/clk")), nullptr);
}

TEST_F(SampleDataTest, FormatsValuesByTypeAndRadix) {
    // count8 is 1 after the edge at 25 ns, +1 per cycle: at 1000 ns it has counted 98 edges.
    const int64_t t = 1000 * kNs;
    struct Case {
        const char* name;
        int radix;
        const char* text;
    };
    // With 98 = 0x62 the cases follow: binary 01100010, octal 142 and ASCII 'b'. Radix 0 shows a
    // vector in hex but the integer cycles in decimal, and hex of the integer is padded to eight
    // digits. count8[1] is bit 1 of 01100010, which is 1. cfg shows its fields in braces, in
    // declaration order.
    const Case cases[] = {
        {"/top/count8", 0, "62"},
        {"/top/count8", RadixBinary, "01100010"},
        {"/top/count8", RadixOctal, "142"},
        {"/top/count8", RadixUnsignedDecimal, "98"},
        {"/top/count8", RadixAscii, "b"},
        {"/top/count4", RadixHexadecimal, "2"},
        {"/top/cycles", 0, "98"},
        {"/top/cycles", RadixHexadecimal, "00000062"},
        {"/top/temperature", 0, "27.5"},
        {"/top/message", 0, "running"},
        {"/top/uptime", 0, "1 us"},
        {"/top/cfg.mode", 0, "FAST"},
        {"/top/clk", RadixHexadecimal, "0"},
        {"/top/count8[1]", 0, "1"},
        {"/top/cfg", 0, "{FAST, 1, 64}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " radix " + std::to_string(c.radix));
        EXPECT_EQ(valueText(c.name, t, c.radix), c.text);
    }
    // At time 0 count8 has no known value yet: two hex digits of X and the unknown summary state.
    Value v;
    reader.getValue(find("/top/count8"), 0, ValueFormat(), v);
    EXPECT_EQ(v.getString(), "XX");
    EXPECT_EQ(v.getSummaryState(), SummaryUnknown);
    reader.getValue(find("/top/clk"), 0, ValueFormat(), v);
    EXPECT_EQ(v.getKind(), Value::Logic);
    // A time before 0 gives an empty value rather than the first one.
    reader.getValue(find("/top/clk"), -1, ValueFormat(), v);
    EXPECT_TRUE(v.isEmpty());
}

TEST_F(SampleDataTest, BusPhasesCarryTheirSummaryState) {
    std::vector<Transition> out;
    reader.getTransitions(find("/top/data_bus"), 0, 200 * kNs, 0, ValueFormat(), out);
    // seen is indexed by the summary state's value. Each of the four states checked below must
    // occur in the first 200 ns of data_bus.
    bool seen[7] = {};
    for (const Transition& t : out) {
        ASSERT_EQ(t.value.getKind(), Value::String);
        seen[t.value.getSummaryState()] = true;
        // An all-Z bus value must carry the high-impedance summary state.
        if (t.value.getString() == "ZZZZ") {
            EXPECT_EQ(t.value.getSummaryState(), SummaryHighImpedance);
        }
    }
    EXPECT_TRUE(seen[SummaryKnown]);
    EXPECT_TRUE(seen[SummaryHighImpedance]);
    EXPECT_TRUE(seen[SummaryWeak]);
    EXPECT_TRUE(seen[SummaryUnknown]);
}

TEST_F(SampleDataTest, WindowStartsWithTheValueInEffect) {
    std::vector<Transition> out;
    const IDataObj* clk = find("/top/clk");
    // The clock toggles every 5 ns. A window from 17 ns starts with the value in effect, stamped
    // with its own time of 15 ns, then the edges at 20, 25, 30 and 35 ns; the edge at 40 ns falls
    // outside the exclusive end.
    reader.getTransitions(clk, 17 * kNs, 40 * kNs, 0, ValueFormat(), out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].time, 15 * kNs);
    EXPECT_EQ(out[0].value.getLogic(), '1');
    EXPECT_EQ(out[1].time, 20 * kNs);
    EXPECT_EQ(out[4].time, 35 * kNs);

    // Before the first transition there is no value in effect.
    reader.getTransitions(find("/top/done"), -100, -50, 0, ValueFormat(), out);
    EXPECT_TRUE(out.empty());
    // The window may start before time 0. The clock's first transition, at 0, is then the only one
    // before 5 ns.
    reader.getTransitions(clk, -100, 5 * kNs, 0, ValueFormat(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].time, 0);

    // The next transition lies strictly after the given time and the previous one strictly before
    // it, so from 20 ns they give 25 and 15. Where none exists, the given time comes back, as at 0
    // and at the last transition.
    EXPECT_EQ(reader.getNextTransitionTime(clk, 17 * kNs), 20 * kNs);
    EXPECT_EQ(reader.getNextTransitionTime(clk, 20 * kNs), 25 * kNs);
    EXPECT_EQ(reader.getPrevTransitionTime(clk, 20 * kNs), 15 * kNs);
    EXPECT_EQ(reader.getPrevTransitionTime(clk, 0), 0);
    const int64_t last = reader.getPrevTransitionTime(clk, 6000 * kNs);
    EXPECT_EQ(reader.getNextTransitionTime(clk, last), last);

    // A bit of a vector changes only when that bit does.
    const IDataObj* msb = find("/top/count4[3]");
    reader.getTransitions(msb, 0, 200 * kNs, 0, ValueFormat(), out);
    ASSERT_GE(out.size(), 3u);
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_NE(out[i].value.getLogic(), out[i - 1].value.getLogic());
    EXPECT_EQ(reader.getNextTransitionTime(msb, out[1].time), out[2].time);
    EXPECT_EQ(reader.getPrevTransitionTime(msb, out[2].time), out[1].time);
}

TEST_F(SampleDataTest, ResolutionMergesDenseRunsIntoBoxes) {
    const int64_t end = reader.getLatestTime();
    std::vector<Transition> out;
    for (const char* name :
         {"/top/clk", "/top/count16", "/top/count4[0]", "/top/cfg", "/top/data_bus"}) {
        SCOPED_TRACE(name);
        // The resolution is a hundredth of the run, 50 ns for the 5000 ns sample. The output may
        // hold at most two entries per such step, plus two at the ends.
        const int64_t r = end / 100;
        reader.getTransitions(find(name), 0, end, r, ValueFormat(), out);
        EXPECT_LE(out.size(), 2u * 100 + 2);
        bool box = false;
        for (size_t i = 0; i < out.size(); ++i) {
            // Box values stand for runs too dense to draw at this resolution; every signal here
            // except cfg must have at least one.
            box = box || out[i].value.getKind() == Value::Box;
            if (i) {
                EXPECT_LE(out[i - 1].time, out[i].time);
            }
        }
        if (std::string(name) != "/top/cfg") {
            EXPECT_TRUE(box);
        }
    }
    // Zoomed in far enough, nothing is merged.
    reader.getTransitions(find("/top/clk"), 0, 100 * kNs, kNs, ValueFormat(), out);
    for (const Transition& t : out)
        EXPECT_EQ(t.value.getKind(), Value::Logic);
    EXPECT_EQ(out.size(), 20u);
}

TEST_F(SampleDataTest, VirtualBusConcatenatesMemberBits) {
    // Members are joined in the order given, each vector from its left bit: rst_n (1 bit), count4
    // (4 bits, count4[3] first) and count8[0], six bits in all.
    const IDataObj* bus =
        reader.createBusDataObj({find("/top/rst_n"), find("/top/count4"), find("/top/count8[0]")});
    ASSERT_NE(bus, nullptr);
    const auto* comp = dynamic_cast<const ICompoundDataObj*>(bus);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->getNumChildren(), 6);
    EXPECT_EQ(comp->getChild(1)->getName().str(), "count4[3]");
    Value v;
    reader.getValue(bus, 1000 * kNs, ValueFormat(RadixBinary, 0, false), v);
    EXPECT_EQ(v.getString(), "100100");  // rst_n 1, count4 0010, count8[0] 0
    // Reversal turns 100100 into 001001; a limit of 3 elements then keeps 001 and appends the
    // dots.
    reader.getValue(bus, 1000 * kNs, ValueFormat(RadixBinary, 3, true), v);
    EXPECT_EQ(v.getString(), "001...");
    std::vector<Transition> out;
    reader.getTransitions(bus, 0, 60 * kNs, 0, ValueFormat(RadixBinary, 0, false), out);
    ASSERT_GE(out.size(), 4u);
    // At time 0 rst_n is U and every counter bit is X; rst_n changes to 0 at 1 ns.
    EXPECT_EQ(out[0].value.getString(), "UXXXXX");
    EXPECT_EQ(out[1].time, kNs);
    EXPECT_EQ(out[1].value.getString(), "0XXXXX");
    // Next and previous transition queries also work on the bus: its changes at 22 and 26 ns have
    // none between them.
    EXPECT_EQ(reader.getNextTransitionTime(bus, 22 * kNs), 26 * kNs);
    EXPECT_EQ(reader.getPrevTransitionTime(bus, 26 * kNs), 22 * kNs);
    // The bus from createBusDataObj is given back with release() once the test is done with it.
    bus->release();
}
