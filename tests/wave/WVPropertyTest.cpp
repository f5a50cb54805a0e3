/*
 * Tests WVPropertyHolder, an ordered list of name and value properties found by case-insensitive
 * name. setProperty overwrites the first match but keeps its stored name, while addProperty
 * appends even duplicates. removeProperty hands the object back to the caller, whereas
 * deleteProperty destroys it. Copying and assignment build new property objects in the same order
 * but drop the default flag. The static helpers on WVProperty make default value text and validate
 * names.
 */
#include <Osk_Model/WVProperty.h>
#include <Osk_Model/WVPropertyHolder.h>

#include <gtest/gtest.h>

namespace {

using Osk_Model::StringBase;
using Osk_Model::WVProperty;
using Osk_Model::WVPropertyHolder;

TEST(WVPropertyTest, NamesAreFoundInAnyCaseAndKeepTheirStoredCase) {
    WVPropertyHolder holder;
    holder.setProperty("DisplayName", "label");
    WVProperty* stored = holder.getProperty("displayname");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getValue(), "label");

    // Setting under another case updates the existing object in place, so the earlier pointer
    // stays valid and the count stays at one.
    holder.setProperty("DISPLAYNAME", "ShortName");
    EXPECT_EQ(holder.getPropertySize(), 1);
    EXPECT_EQ(stored->getName(), "DisplayName");
    EXPECT_EQ(stored->getValue(), "ShortName");
}

TEST(WVPropertyTest, AbsentPropertiesGiveEmptyTextOrTheDefault) {
    WVPropertyHolder holder;
    bool found = true;
    // For an absent name the found flag is cleared and empty text comes back.
    EXPECT_EQ(holder.getPropertyValue("Radix", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(holder.getPropertyValue("Reversed", StringBase("false")), "false");
    EXPECT_EQ(holder.getProperty("Radix"), nullptr);
    // An index out of range, including a negative one, gives null rather than failing.
    EXPECT_EQ(holder.getPropertyAt(0), nullptr);
    EXPECT_EQ(holder.getPropertyAt(-1), nullptr);

    holder.setProperty("Radix", "HEXRADIX");
    EXPECT_EQ(holder.getPropertyValue("radix", &found), "HEXRADIX");
    EXPECT_TRUE(found);
}

TEST(WVPropertyTest, AddAppendsDuplicatesAndGetFindsTheFirst) {
    WVPropertyHolder holder;
    holder.addProperty(new WVProperty("Radix", "HEXRADIX"));
    holder.addProperty(new WVProperty("radix", "OCTALRADIX"));
    EXPECT_EQ(holder.getPropertySize(), 2);
    // Lookup returns the first match in insertion order, so the earlier HEXRADIX wins over the
    // later lowercase duplicate.
    EXPECT_EQ(holder.getPropertyValue("RADIX"), "HEXRADIX");
}

TEST(WVPropertyTest, RemoveKeepsTheObjectDeleteDestroysIt) {
    WVPropertyHolder holder;
    holder.setProperty("a", "1");
    holder.setProperty("b", "2");
    holder.setProperty("c", "3");

    WVProperty* b = holder.getProperty("b");
    EXPECT_TRUE(holder.removeProperty(b));
    // The second removal finds nothing, because b is no longer in the list.
    EXPECT_FALSE(holder.removeProperty(b));
    EXPECT_EQ(holder.getPropertySize(), 2);
    EXPECT_EQ(b->getValue(), "2");  // still alive, ours now
    delete b;

    WVProperty stranger("a", "1");
    // deleteProperty matches by object identity, so a separate property with the same name and
    // value is not found.
    EXPECT_FALSE(holder.deleteProperty(&stranger));
    EXPECT_TRUE(holder.deleteProperty(holder.getProperty("a")));
    ASSERT_EQ(holder.getPropertySize(), 1);
    // Deleting from the middle keeps the order of the remaining properties.
    EXPECT_EQ(holder.getPropertyAt(0)->getName(), "c");

    holder.deleteAllProperties();
    EXPECT_EQ(holder.getPropertySize(), 0);
}

TEST(WVPropertyTest, AssignmentCopiesPropertiesInOrderButNotTheDefaultFlag) {
    WVPropertyHolder source;
    source.setProperty("FullPathName", "/top/clk");
    source.setProperty("DisplayName", "ShortName");
    source.setProperty("CellHeight", "20");
    source.setDefault(true);

    WVPropertyHolder target;
    target.setProperty("Radix", "HEXRADIX");
    // Assignment replaces the target's contents, so its own Radix property must be gone
    // afterwards.
    target = source;
    EXPECT_FALSE(target.isDefault());
    ASSERT_EQ(target.getPropertySize(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(target.getPropertyAt(i), source.getPropertyAt(i));  // new objects
        EXPECT_EQ(target.getPropertyAt(i)->getName(), source.getPropertyAt(i)->getName());
        EXPECT_EQ(target.getPropertyAt(i)->getValue(), source.getPropertyAt(i)->getValue());
    }
    EXPECT_EQ(target.getProperty("Radix"), nullptr);

    // A self-assignment that cleared the list before copying would lose everything, and the size
    // check guards against that.
    target = target;  // self-assignment keeps everything
    EXPECT_EQ(target.getPropertySize(), 3);

    const WVPropertyHolder copy(source);
    EXPECT_EQ(copy.getPropertySize(), 3);
    EXPECT_FALSE(copy.isDefault());
}

TEST(WVPropertyTest, DefaultValueIsTheNameInAngleBrackets) {
    EXPECT_EQ(WVProperty::getDefaultValue("CellHeight"), "<CellHeight>");
    EXPECT_EQ(WVProperty::getDefaultValue("Radix"), "<Radix>");
}

TEST(WVPropertyTest, ValidBaseNames) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A valid name is an optional leading apostrophe, then a letter or underscore, then only
    // letters, digits or underscores. Blanks, hyphens, inner apostrophes and empty text all fail,
    // and isLegalName must agree on every case.
    const Case kCases[] = {
        {"a", true},          {"clk", true},   {"'abc", true}, {"_x9", true},  {"'_a1", true},
        {"Data_Out_7", true}, {"9abc", false}, {"a-b", false}, {"a b", false}, {"ab'c", false},
        {"", false},          {"a ", false},   {" a", false},  {"''", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WVProperty::isValidBaseName(c.text), c.valid);
        EXPECT_EQ(WVProperty::isLegalName(c.text), c.valid);
    }
    EXPECT_FALSE(WVProperty::isLegalName(nullptr));
}

TEST(WVPropertyTest, IsNamedIgnoresCase) {
    // Matching ignores case but needs the whole name, so a near spelling fails.
    const WVProperty property("BkColor", "0 0 0");
    EXPECT_TRUE(property.isNamed("BkColor"));
    EXPECT_TRUE(property.isNamed("bkcolor"));
    EXPECT_FALSE(property.isNamed("BkColour"));
}

}  // namespace
