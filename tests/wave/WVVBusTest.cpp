/*
 * Tests WVVBus, which joins the data of its bound members into one compound data object.
 * getDataObject builds that object only while the modified flag is set, clears the flag, and
 * returns the same object until the next edit. Every edit sets the flag, even one that changes
 * nothing. setModified passes its value up through enclosing buses, stopping at a group, and never
 * down to members. The fixture makes members bound to the sample's reference through a site that
 * registers and owns them.
 */
#include "WaveTestSupport.h"

#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVVBus.h>

#include <gtest/gtest.h>

namespace {

using namespace wave_test;

class WVVBusTest : public ::testing::Test {
protected:
    // The child gets no parent, so the caller decides where it goes; without an explicit reference
    // it binds to the sample's.
    WVDataObject* bound(const char* name, IDbRef* ref = nullptr) {
        return site.createChildWVObject(ref ? ref : &sample.ref, sample.find(name), nullptr);
    }
    // A null or non-compound data object gives -1, so a failed build fails the comparison instead
    // of crashing.
    static int width(const Tolvan::IDataObj* data) {
        auto* compound = dynamic_cast<const Tolvan::ICompoundDataObj*>(data);
        return compound != nullptr ? compound->getNumChildren() : -1;
    }

    SampleData sample;
    TestSite site;
};

TEST_F(WVVBusTest, BuildsItsDataObjectFromItsMembersOnlyAfterChanges) {
    auto* bus = site.make<WVVBus>("vbus");
    EXPECT_EQ(bus->getPropertyValue("label"), "New Virtual Bus");
    EXPECT_FALSE(bus->isModified());
    bus->append(bound("/top/clk"));
    bus->append(bound("/top/count4"));
    EXPECT_TRUE(bus->isModified());

    const Tolvan::IDataObj* data = bus->getDataObject();
    ASSERT_NE(data, nullptr);
    // The nested test shows count4 alone gives 4, so clk adds one element: 1 + 4 = 5.
    EXPECT_EQ(width(data), 5);
    EXPECT_TRUE(data->getType()->isInstanceOf(Tolvan::kArrayTypeId));
    // The bus takes its reference from its members when it builds.
    EXPECT_EQ(bus->getDbRef(), &sample.ref);
    EXPECT_FALSE(bus->isModified());
    EXPECT_EQ(bus->getDataObject(), data);  // not rebuilt without a change

    bus->append(bound("/top/rst_n"));
    const Tolvan::IDataObj* rebuilt = bus->getDataObject();
    ASSERT_NE(rebuilt, nullptr);
    // rst_n adds one more element, so 5 + 1 = 6.
    EXPECT_EQ(width(rebuilt), 6);

    // The bus makes its own data object, so setting one from outside has no effect.
    bus->setDataObject(sample.find("/top/count8"));  // ignored: the bus makes its own
    EXPECT_EQ(bus->getDataObject(), rebuilt);
}

TEST_F(WVVBusTest, EveryEditMarksItModifiedEvenWhenItFails) {
    auto* bus = site.make<WVVBus>("vbus");
    WVDataObject* clk = bound("/top/clk");
    WVDataObject* stranger = bound("/top/rst_n");
    bus->append(clk);

    struct Edit {
        const char* what;
        void (*apply)(WVVBus&, WVDataObject*, WVDataObject*);
    };
    // stranger is bound but never appended, so inserting next to it or removing it has nothing to
    // act on, yet each attempt must still set the flag.
    const Edit kEdits[] = {
        {"append null", [](WVVBus& b, WVDataObject*, WVDataObject*) { b.append(nullptr); }},
        {"insert before a stranger",
         [](WVVBus& b, WVDataObject* s, WVDataObject*) { b.insert(s, s); }},
        {"insert after a stranger",
         [](WVVBus& b, WVDataObject* s, WVDataObject*) { b.insertAfter(s, s); }},
        {"remove a stranger", [](WVVBus& b, WVDataObject* s, WVDataObject*) { b.remove(s); }},
        {"remove a run with a stranger",
         [](WVVBus& b, WVDataObject* s, WVDataObject* c) { b.remove(c, s); }},
        {"clear", [](WVVBus& b, WVDataObject*, WVDataObject*) { b.clear(); }},
    };
    for (const Edit& e : kEdits) {
        SCOPED_TRACE(e.what);
        // Building clears the flag, so every edit starts from a clean state.
        bus->getDataObject();
        ASSERT_FALSE(bus->isModified());
        e.apply(*bus, stranger, clk);
        EXPECT_TRUE(bus->isModified());
    }
}

TEST_F(WVVBusTest, EmptyOrUnconnectedBusHasNoDataObject) {
    auto* bus = site.make<WVVBus>("vbus");
    // With no members the bus reports no reference even after setDbRef, since the reference comes
    // from its members.
    bus->setDbRef(&sample.ref);
    bus->setModified(true);
    EXPECT_EQ(bus->getDataObject(), nullptr);
    EXPECT_EQ(bus->getDbRef(), nullptr);

    // This reference has no database, so no data object can be built, but the bus still reports
    // the members' reference.
    IdentityDbRef unconnected(9);
    bus->append(bound("/top/clk", &unconnected));
    EXPECT_EQ(bus->getDataObject(), nullptr);
    EXPECT_EQ(bus->getDbRef(), &unconnected);

    auto* withoutData = site.make<WVVBus>("vbus");
    WVDataObject* logic = site.make("logic");
    // This logic object has a reference but no data object, so it contributes no data.
    dynamic_cast<WVBridgeData*>(logic)->setDbRef(&sample.ref);
    withoutData->append(logic);
    withoutData->append(site.make("divider"));  // no bridge data: not a member
    EXPECT_EQ(withoutData->getDataObject(), nullptr);
    EXPECT_EQ(withoutData->getDbRef(), &sample.ref);
}

TEST_F(WVVBusTest, NestedBusesPropagateModifiedAndBuildTheirOwn) {
    auto* outer = site.make<WVVBus>("vbus");
    auto* inner = site.make<WVVBus>("vbus");
    auto* group = site.make<WVGroup>("group");
    outer->append(inner);
    inner->append(bound("/top/count4"));
    // The outer bus is built from the inner bus's 4-element data object.
    EXPECT_EQ(width(outer->getDataObject()), 4);
    // Building the outer bus also built the inner one, which cleared the inner flag.
    EXPECT_FALSE(inner->isModified());

    inner->append(bound("/top/clk"));
    EXPECT_TRUE(outer->isModified());
    EXPECT_EQ(width(outer->getDataObject()), 5);
    EXPECT_EQ(width(inner->getDataObject()), 5);

    group->append(outer);  // the walk up stops at the group
    inner->setModified(false);
    EXPECT_FALSE(outer->isModified());  // the same flag goes up, also false
    outer->setModified(true);
    EXPECT_FALSE(inner->isModified());  // never down
}

TEST_F(WVVBusTest, CloneBuildsItsOwnDataObject) {
    // Listing the sample's reference as owned makes importDbRef return it unchanged, so the clone
    // keeps the same reference.
    site.ownRefs.push_back(&sample.ref);
    auto* bus = site.make<WVVBus>("vbus");
    bus->setProperty("label", "Mine");
    bus->append(bound("/top/clk"));
    bus->append(bound("/top/count8"));
    const Tolvan::IDataObj* data = bus->getDataObject();

    auto* copy = dynamic_cast<WVVBus*>(bus->clone(site));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPropertyValue("label"), "Mine");
    // The label was set over the default, so exactly one property exists and nothing was
    // duplicated.
    EXPECT_EQ(copy->getPropertySize(), 1);
    // The clone starts modified, so its first getDataObject builds a new object instead of sharing
    // the original's.
    EXPECT_TRUE(copy->isModified());
    EXPECT_EQ(copy->getDbRef(), &sample.ref);
    const Tolvan::IDataObj* copyData = copy->getDataObject();
    ASSERT_NE(copyData, nullptr);
    EXPECT_NE(copyData, data);  // each bus releases its own
    // clk adds one element and count8 adds eight: 1 + 8 = 9.
    EXPECT_EQ(width(copyData), 9);
    EXPECT_EQ(copy->getSize(), 2);
    // Members are cloned too, not shared with the original.
    EXPECT_NE(copy->getAt(0), bus->getAt(0));
}

TEST_F(WVVBusTest, TakesOnlyVectorsOfLogicAmongArrays) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // Among composite data, only one-dimensional vectors of logic are accepted; records, memories
    // and other scalars are refused.
    const Case kCases[] = {
        {"/top/clk", true},     {"/top/count8", true},
        {"/top/cpu/pc", true},  {"/top/mem", false},  // array of vectors: two dimensions
        {"/top/cfg", false},                          // record
        {"/top/cycles", false},                       // integer
        {"/top/state", false},                        // enumeration
        {"/tb/unused", false},                        // null type
    };
    auto* bus = site.make<WVVBus>("vbus");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The context is passed by reference and starts as null for every case.
        void* context = nullptr;
        EXPECT_EQ(bus->canUserInsertObject(bound(c.name), context), c.accepted);
    }
}

}  // namespace
