/*
 * Checks the static helpers that give wave objects their default properties, choose the text shown
 * for an object, and decide whether a property or a whole array tree still holds defaults. Each
 * test builds objects through a TestSite: its make call creates an object for a class keyword, and
 * its helper member applies the defaults under a given path. The expectations then read properties
 * back by name and by position. Default properties are compared as an ordered list, so the order
 * in which setDefaultProperty adds them is part of what is checked.
 */
#include "WaveTestSupport.h"

#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVProperty.h>
#include <Osk_Model/WVVBus.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace wave_test;

// Collects property names in storage order, so a comparison catches both a missing name and a name
// in the wrong place.
std::vector<std::string> propertyNames(const WVDataObject& obj) {
    std::vector<std::string> names;
    for (int i = 0; i < obj.getPropertySize(); ++i)
        names.push_back(obj.getPropertyAt(i)->getName().str());
    return names;
}

TEST(ModelHelperTest, DividerDefaultsInOrder) {
    TestSite site;
    auto* divider = site.make("divider");
    EXPECT_EQ(ModelHelper::getDisplayName(divider), "");  // before its defaults: its (empty) name
    // Applying defaults also renames the object to the given path and raises its default flag, as
    // the checks below show.
    site.helper.setDefaultProperty(divider, "/top/sep");

    EXPECT_EQ(divider->getName(), "/top/sep");
    EXPECT_EQ(divider->getPropertyValue("FullPathName"), "/top/sep");
    EXPECT_EQ(divider->getPropertyValue("DisplayName"), "label");
    EXPECT_EQ(divider->getPropertyValue("BkColor"), "128 128 255");
    EXPECT_EQ(divider->getPropertyValue("TextColor"), "230 230 230");
    EXPECT_TRUE(divider->isDefault());
    // DisplayName holds "label", so the display name is taken from the label property, whose
    // default text this shows.
    EXPECT_EQ(ModelHelper::getDisplayName(divider), "New Divider");
    // A divider gets its label first, then the entries common to every class, and it also gets a
    // TextColor that none of the classes in DefaultsOfEachClass receive.
    const std::vector<std::string> expected = {"label",      "FullPathName", "DisplayName",
                                               "CellHeight", "BkColor",      "TextColor"};
    EXPECT_EQ(propertyNames(*divider), expected);
}

// Groups and virtual buses get a leading label and display it, while scalar, array and null
// objects have no label and display their short name. Every class shares a cell height of 20 and a
// black background.
TEST(ModelHelperTest, DefaultsOfEachClass) {
    struct Case {
        const char* keyword;
        std::vector<std::string> names;
        const char* displayName;
    };
    const Case kCases[] = {
        {"logic", {"FullPathName", "DisplayName", "CellHeight", "BkColor"}, "ShortName"},
        {"other", {"FullPathName", "DisplayName", "CellHeight", "BkColor"}, "ShortName"},
        {"array", {"FullPathName", "DisplayName", "CellHeight", "BkColor"}, "ShortName"},
        {"null", {"FullPathName", "DisplayName", "CellHeight", "BkColor"}, "ShortName"},
        {"group", {"label", "FullPathName", "DisplayName", "CellHeight", "BkColor"}, "label"},
        {"vbus", {"label", "FullPathName", "DisplayName", "CellHeight", "BkColor"}, "label"},
    };
    TestSite site;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.keyword);
        WVDataObject* obj = site.make(c.keyword);
        site.helper.setDefaultProperty(obj, "/top/x");
        EXPECT_EQ(propertyNames(*obj), c.names);
        EXPECT_EQ(obj->getPropertyValue("DisplayName"), c.displayName);
        EXPECT_EQ(obj->getPropertyValue("CellHeight"), "20");
        EXPECT_EQ(obj->getPropertyValue("BkColor"), "0 0 0");
        EXPECT_TRUE(obj->isDefault());
    }
    site.helper.setDefaultProperty(nullptr, "/top/x");  // ignored
}

TEST(ModelHelperTest, SetPropertyKeepsPlaceAndDefaultFlag) {
    TestSite site;
    auto* divider = site.make("divider");
    site.helper.setDefaultProperty(divider, "/top/sep");
    // Setting a property that already exists replaces its value in place rather than appending, so
    // label stays at index 0 and the default flag is untouched.
    divider->setProperty("label", "Mine");
    EXPECT_TRUE(divider->isDefault());  // only callers clear it
    EXPECT_EQ(divider->getPropertyAt(0)->getValue(), "Mine");
    // DisplayName still holds "label", so the display name follows the new label value.
    EXPECT_EQ(ModelHelper::getDisplayName(divider), "Mine");
}

TEST(ModelHelperTest, DisplayNames) {
    TestSite site;
    auto* signal = site.make("logic", "/top/cpu/pc");
    EXPECT_EQ(ModelHelper::getDisplayName(signal), "/top/cpu/pc");  // nothing set: the name
    signal->setProperty("ObjectShortName", "pc");
    EXPECT_EQ(ModelHelper::getDisplayName(signal), "pc");  // no DisplayName: ShortName
    signal->setProperty("DisplayName", "ShortName");
    EXPECT_EQ(ModelHelper::getDisplayName(signal), "pc");
    signal->setProperty("DisplayName", "FullPathName");
    EXPECT_EQ(ModelHelper::getDisplayName(signal), "/top/cpu/pc");  // absent property: the name
    // Once FullPathName exists as a property, DisplayName "FullPathName" shows its value instead
    // of the object name.
    signal->setProperty("FullPathName", "@db/top/cpu/pc");
    EXPECT_EQ(ModelHelper::getDisplayName(signal), "@db/top/cpu/pc");
    signal->setProperty("DisplayName",
                        "shortname");  // only the exact text stands for the short name
    EXPECT_EQ(ModelHelper::getDisplayName(signal), "/top/cpu/pc");

    // An element inside an array resolves ShortName through ElementShortName rather than
    // ObjectShortName; without ElementShortName the lookup falls back to the object name.
    auto* array = site.make<WVArray>("array", "/top/bus");
    auto* element = site.make("logic", "/top/bus[3]");
    array->append(element);
    element->setProperty("DisplayName", "ShortName");
    element->setProperty("ObjectShortName", "bus[3]");
    EXPECT_EQ(ModelHelper::getDisplayName(element), "/top/bus[3]");  // no ElementShortName
    element->setProperty("ElementShortName", "[3]");
    EXPECT_EQ(ModelHelper::getDisplayName(element), "[3]");
    EXPECT_EQ(ModelHelper::getDisplayName(nullptr), "");
}

// isDefaultProperty judges one name/value pair. For the values tried here, FullPathName and
// CellHeight count as default whatever their value, and names match regardless of case.
// DisplayName counts as default only for ShortName in either case, and BkColor only for black.
// Label, TextColor and Radix do not count as default.
TEST(ModelHelperTest, DefaultPropertyTest) {
    struct Case {
        const char* name;
        const char* value;
        bool isDefault;
    };
    const Case kCases[] = {
        {"FullPathName", "/anything", true}, {"CellHeight", "35", true},
        {"cellheight", "20", true},          {"DisplayName", "ShortName", true},
        {"DisplayName", "shortname", true},  {"DisplayName", "label", false},
        {"BkColor", "0 0 0", true},          {"BkColor", "128 128 255", false},
        {"BkColor", "0 0 1", false},         {"TextColor", "230 230 230", false},
        {"label", "New Divider", false},     {"Radix", "HEXRADIX", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // The property lives on the stack and is passed by address, so the check needs no site or
        // object.
        const WVProperty property(c.name, c.value);
        EXPECT_EQ(ModelHelper::isDefaultProperty(&property), c.isDefault);
    }
    EXPECT_FALSE(ModelHelper::isDefaultProperty(nullptr));
}

// hasDefaultProperty descends through an array's elements, nested arrays included, and is true
// only while each of them keeps its default flag. An empty array counts as default and null does
// not; the outer array itself never received defaults.
TEST(ModelHelperTest, ArrayOfDefaults) {
    TestSite site;
    auto* outer = site.make<WVArray>("array");
    EXPECT_TRUE(ModelHelper::hasDefaultProperty(outer));  // no children
    EXPECT_FALSE(ModelHelper::hasDefaultProperty(nullptr));

    auto* inner = site.make<WVArray>("array");
    auto* a = site.make("logic");
    auto* b = site.make("logic");
    // The inner array gets defaults as well, so the nested array counts as default along with its
    // element.
    for (WVDataObject* obj : {static_cast<WVDataObject*>(inner), a, b})
        site.helper.setDefaultProperty(obj, "/x");
    outer->append(a);
    outer->append(inner);
    inner->append(b);
    EXPECT_TRUE(ModelHelper::hasDefaultProperty(outer));

    b->setDefault(false);  // the user changed a property of a nested element
    EXPECT_FALSE(ModelHelper::hasDefaultProperty(outer));
    b->setDefault(true);
    // Restoring b does not help once a top-level element has been changed.
    a->setDefault(false);
    EXPECT_FALSE(ModelHelper::hasDefaultProperty(outer));
}

}  // namespace
