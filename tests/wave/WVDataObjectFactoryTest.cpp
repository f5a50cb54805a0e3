/*
 * Tests the singleton wave object factory: each registered keyword, class name or data type
 * interface name must yield an object of the expected dynamic class, and unknown names must yield
 * null. Object IDs come from one increasing counter that is shared by factory creation, clones and
 * acquireWVDataObjectID. Whether a wave class is compatible with a sample data type must follow
 * the same registry. Every object created is handed to a TestSite, which deletes it when the test
 * ends.
 */
#include "WaveTestSupport.h"

#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVScalar.h>

#include <gtest/gtest.h>

namespace {

using namespace wave_test;

TEST(WVDataObjectFactoryTest, MakesTheClassOfEachRegisteredName) {
    struct Case {
        const char* name;
        const char* className;
    };
    // Names map many to one: a keyword, the class name and one or more type interface names all
    // land on the same class, for example IRecordType and IArrayType both give WVArray.
    const Case kCases[] = {
        {"divider", "WVDivider"},
        {"WVDivider", "WVDivider"},
        {"null", "WVNull"},
        {"WVNull", "WVNull"},
        {"INullType", "WVNull"},
        {"vbus", "WVVBus"},
        {"WVVBus", "WVVBus"},
        {"group", "WVGroup"},
        {"WVGroup", "WVGroup"},
        {"array", "WVArray"},
        {"WVArray", "WVArray"},
        {"IRecordType", "WVArray"},
        {"IArrayType", "WVArray"},
        {"logic", "WVLogic"},
        {"WVLogic", "WVLogic"},
        {"ILogicType", "WVLogic"},
        {"other", "WVOtherScalar"},
        {"WVOtherScalar", "WVOtherScalar"},
        {"IFloatType", "WVOtherScalar"},
        {"IIntType", "WVOtherScalar"},
        {"IEnumType", "WVOtherScalar"},
        {"IStringType", "WVOtherScalar"},
        {"IPhysicalType", "WVOtherScalar"},
    };
    TestSite site;
    WVDataObjectFactory& factory = WVDataObjectFactory::getInstance();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Acquiring an ID advances the shared counter, so the object created next carries one
        // more; if acquire returns 7, the object must report 8.
        const int expectedID = factory.acquireWVDataObjectID() + 1;
        WVDataObject* obj = factory.create(StringBase(c.name));
        ASSERT_NE(obj, nullptr);
        // Registering gives the site ownership, so the object is freed when the test ends even if
        // a later expectation fails.
        site.addWVObject(obj);
        EXPECT_STREQ(obj->getDynamicClassName(), c.className);
        EXPECT_EQ(obj->getObjectID(), expectedID);
    }
}

TEST(WVDataObjectFactoryTest, UnknownNamesMakeNothingAndUseNoID) {
    WVDataObjectFactory& factory = WVDataObjectFactory::getInstance();
    // Base class names and case variants of registered names are included, so matching is exact
    // and case-sensitive.
    const char* const kUnknown[] = {"",      "WVScalar", "WVCompound", "WVDataObject", "Divider",
                                    "LOGIC", "wvlogic",  "IScopeType", "unknown"};
    for (const char* name : kUnknown) {
        SCOPED_TRACE(name);
        // Two acquires with a failed create between them must differ by exactly one, which proves
        // the failed create consumed no ID.
        const int before = factory.acquireWVDataObjectID();
        EXPECT_EQ(factory.create(StringBase(name)), nullptr);
        EXPECT_EQ(factory.acquireWVDataObjectID(), before + 1);
    }
}

TEST(WVDataObjectFactoryTest, IDsIncreaseAcrossFactoryObjectsAndClones) {
    TestSite site;
    auto* first = site.make<WVDivider>("divider");
    auto* second = site.make<WVDivider>("WVDivider");
    // Earlier tests have already drawn IDs from the process-wide counter, so only a lower bound
    // holds for the first object.
    EXPECT_GE(first->getObjectID(), 1);
    EXPECT_EQ(second->getObjectID(), first->getObjectID() + 1);
    // The factory gives a new divider its default label.
    EXPECT_EQ(second->getPropertyValue("label"), "New Divider");

    WVDataObject* copy = second->clone(site);
    // A clone draws its ID from the same counter, directly after the object it copies.
    EXPECT_EQ(copy->getObjectID(), second->getObjectID() + 1);
    auto* third = site.make("group");
    EXPECT_EQ(third->getObjectID(), copy->getObjectID() + 1);
    // The ID string is the plain decimal form of the ID.
    EXPECT_EQ(third->getObjectIDString(), StringBase::doFormat("%d", third->getObjectID()));
}

TEST(WVDataObjectFactoryTest, NullArgumentsAreNotCompatible) {
    TestSite site;
    WVDataObjectFactory& factory = WVDataObjectFactory::getInstance();
    // A missing data type is never compatible, whatever the object.
    EXPECT_FALSE(factory.isCompatibleType(site.make("logic"), nullptr));
    EXPECT_FALSE(factory.isCompatibleType(nullptr, nullptr));
    // The cast selects the overload that takes a data type rather than a name.
    EXPECT_EQ(factory.create(static_cast<const Tolvan::IType*>(nullptr)), nullptr);
}

}  // namespace

namespace {

using namespace wave_test;

// A compound or scalar of no registered class, as a configuration is.
class PlainCompound : public WVCompound {};
class PlainScalar : public WVScalar {};

// Creation from a data object's type must agree with creation by name: logic maps to WVLogic,
// composite data to WVArray, other scalars to WVOtherScalar and the null type to WVNull.
TEST(WVDataObjectFactoryDataTest, CreatesByTheDataType) {
    SampleData sample;
    TestSite site;
    struct Case {
        const char* name;
        const char* className;
    };
    const Case kCases[] = {
        {"/top/clk", "WVLogic"},          {"/top/count8", "WVArray"},
        {"/top/cfg", "WVArray"},          {"/top/mem", "WVArray"},
        {"/top/cycles", "WVOtherScalar"}, {"/top/temperature", "WVOtherScalar"},
        {"/top/state", "WVOtherScalar"},  {"/top/message", "WVOtherScalar"},
        {"/top/uptime", "WVOtherScalar"}, {"/tb/unused", "WVNull"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WVDataObject* obj =
            WVDataObjectFactory::getInstance().create(sample.find(c.name)->getType());
        ASSERT_NE(obj, nullptr);
        site.addWVObject(obj);
        EXPECT_STREQ(obj->getDynamicClassName(), c.className);
    }
    // Scopes and absent objects have no wave object class.
    EXPECT_EQ(WVDataObjectFactory::getInstance().create(sample.find("/top")->getType()), nullptr);
    EXPECT_EQ(WVDataObjectFactory::getInstance().create(sample.find("/top/nothing")->getType()),
              nullptr);
}

TEST(WVDataObjectFactoryDataTest, CompatibilityOfClassesAndTypes) {
    SampleData sample;
    TestSite site;
    PlainCompound compound;
    PlainScalar scalar;
    struct Case {
        const WVDataObject* obj;
        const char* dataName;
        bool compatible;
    };
    // A class fits only the kinds of type it would be created from. Two sides that both have no
    // registered name count as compatible, while a registered class never fits an unregistered
    // type.
    const Case kCases[] = {
        {site.make("logic"), "/top/clk", true},
        {site.make("logic"), "/top/cycles", false},
        {site.make("logic"), "/top/count8", false},
        {site.make("array"), "/top/cfg", true},
        {site.make("array"), "/top/count8", true},
        {site.make("array"), "/top/mem", true},
        {site.make("array"), "/top/clk", false},
        {site.make("other"), "/top/temperature", true},
        {site.make("other"), "/top/cycles", true},
        {site.make("other"), "/top/state", true},
        {site.make("other"), "/top/message", true},
        {site.make("other"), "/top/uptime", true},
        {site.make("other"), "/top/clk", false},
        {site.make("null"), "/tb/unused", true},
        {site.make("null"), "/top/clk", false},
        {site.make("group"), "/top/cfg", false},
        {&compound, "/top", true},  // neither name is registered
        {&scalar, "/top/nothing", true},
        {site.make("logic"), "/top", false},  // a registered name never fits an unknown one
    };
    for (const Case& c : kCases) {
        // The trace joins the class name and the data path, so a failure names the pair that
        // failed.
        SCOPED_TRACE(std::string(c.obj->getDynamicClassName()) + " " + c.dataName);
        EXPECT_EQ(WVDataObjectFactory::getInstance().isCompatibleType(
                      c.obj, sample.find(c.dataName)->getType()),
                  c.compatible);
    }
}

}  // namespace
