#include "WaveTestSupport.h"

#include <Osk_Model/WVDivider.h>

#include <gtest/gtest.h>

namespace {

using namespace wave_test;

TEST(WVDataObjectFactoryTest, MakesTheClassOfEachRegisteredName) {
    struct Case {
        const char* name;
        const char* className;
    };
    const Case kCases[] = {
        {"divider", "WVDivider"},     {"WVDivider", "WVDivider"},
        {"null", "WVNull"},           {"WVNull", "WVNull"},
        {"INullType", "WVNull"},      {"vbus", "WVVBus"},
        {"WVVBus", "WVVBus"},         {"group", "WVGroup"},
        {"WVGroup", "WVGroup"},       {"array", "WVArray"},
        {"WVArray", "WVArray"},       {"IRecordType", "WVArray"},
        {"IArrayType", "WVArray"},    {"logic", "WVLogic"},
        {"WVLogic", "WVLogic"},       {"ILogicType", "WVLogic"},
        {"other", "WVOtherScalar"},   {"WVOtherScalar", "WVOtherScalar"},
        {"IFloatType", "WVOtherScalar"}, {"IIntType", "WVOtherScalar"},
        {"IEnumType", "WVOtherScalar"},  {"IStringType", "WVOtherScalar"},
        {"IPhysicalType", "WVOtherScalar"},
    };
    TestSite site;
    WVDataObjectFactory& factory = WVDataObjectFactory::getInstance();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int expectedID = factory.acquireWVDataObjectID() + 1;
        WVDataObject* obj = factory.create(StringBase(c.name));
        ASSERT_NE(obj, nullptr);
        site.addWVObject(obj);
        EXPECT_STREQ(obj->getDynamicClassName(), c.className);
        EXPECT_EQ(obj->getObjectID(), expectedID);
    }
}

TEST(WVDataObjectFactoryTest, UnknownNamesMakeNothingAndUseNoID) {
    WVDataObjectFactory& factory = WVDataObjectFactory::getInstance();
    const char* const kUnknown[] = {"", "WVScalar", "WVCompound", "WVDataObject", "Divider",
                                    "LOGIC", "wvlogic", "IScopeType", "unknown"};
    for (const char* name : kUnknown) {
        SCOPED_TRACE(name);
        const int before = factory.acquireWVDataObjectID();
        EXPECT_EQ(factory.create(StringBase(name)), nullptr);
        EXPECT_EQ(factory.acquireWVDataObjectID(), before + 1);
    }
}

TEST(WVDataObjectFactoryTest, IDsIncreaseAcrossFactoryObjectsAndClones) {
    TestSite site;
    auto* first = site.make<WVDivider>("divider");
    auto* second = site.make<WVDivider>("WVDivider");
    EXPECT_GE(first->getObjectID(), 1);
    EXPECT_EQ(second->getObjectID(), first->getObjectID() + 1);
    EXPECT_EQ(second->getPropertyValue("label"), "New Divider");

    WVDataObject* copy = second->clone(site);
    EXPECT_EQ(copy->getObjectID(), second->getObjectID() + 1);
    auto* third = site.make("group");
    EXPECT_EQ(third->getObjectID(), copy->getObjectID() + 1);
    EXPECT_EQ(third->getObjectIDString(), StringBase::doFormat("%d", third->getObjectID()));
}

TEST(WVDataObjectFactoryTest, NullArgumentsAreNotCompatible) {
    TestSite site;
    WVDataObjectFactory& factory = WVDataObjectFactory::getInstance();
    EXPECT_FALSE(factory.isCompatibleType(site.make("logic"), nullptr));
    EXPECT_FALSE(factory.isCompatibleType(nullptr, nullptr));
    EXPECT_EQ(factory.create(static_cast<const Tolvan::IType*>(nullptr)), nullptr);
}

}  // namespace
