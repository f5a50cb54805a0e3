/*
 * Exercises how an array bound to sample database data creates its element objects lazily, keeps
 * its index lookup in step with its child list, and copies itself through clone. The fixture binds
 * an array by asking the TestSite to create a child object for a named sample item. The site
 * counts such creations in createCalls, while make does not count, so the tests can tell freshly
 * made elements from cloned ones. A getAt or getIndex call makes the elements, sets the installed
 * flag, and goes through the site the array was bound with. A last test checks that the Radix
 * property chooses the text a value is read as.
 */
#include "WaveTestSupport.h"

#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVOtherScalar.h>

#include <gtest/gtest.h>

namespace {

using namespace wave_test;

class WVArrayTest : public ::testing::Test {
protected:
    // Creates the object through the site as a top-level child under the sample reference. The
    // cast yields null if the named item does not become a WVArray.
    WVArray* bound(const char* name, TestSite& inSite) {
        return dynamic_cast<WVArray*>(
            inSite.createChildWVObject(&sample.ref, sample.find(name), nullptr));
    }

    // sample is declared before site, so it is destroyed after site.
    SampleData sample;
    TestSite site;
};

TEST_F(WVArrayTest, ElementsAreMadeOnFirstAccess) {
    WVArray* vector = bound("/top/count8", site);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(vector->getWVObjectSite(), &site);
    // Binding makes no elements: getSize counts installed children, while getNumDataObjChildren
    // reports the eight children of the underlying data.
    EXPECT_EQ(vector->getSize(), 0);
    EXPECT_EQ(vector->getNumDataObjChildren(), 8);
    // One creation so far, for the array itself.
    EXPECT_EQ(site.createCalls, 1);

    WVDataObject* first = vector->getAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(vector->getSize(), 8);
    // The first access makes all eight elements at once, giving 1 + 8 = 9 creations.
    EXPECT_EQ(site.createCalls, 9);
    EXPECT_TRUE(vector->isChildInstalled());
    EXPECT_STREQ(first->getDynamicClassName(), "WVLogic");
    // Elements whose parent is an array are read-only.
    EXPECT_TRUE(first->isReadOnly());
    EXPECT_EQ(first->getParent(), vector);
    EXPECT_EQ(dynamic_cast<WVBridgeData*>(first)->getDbRef(), &sample.ref);
    EXPECT_EQ(dynamic_cast<WVBridgeData*>(first)->getDataObject(),
              dynamic_cast<const Tolvan::ICompoundDataObj*>(vector->getDataObject())->getChild(0));
    // An element's display name is its ElementShortName, which installation fills with a non-empty
    // value.
    EXPECT_EQ(ModelHelper::getDisplayName(first), first->getPropertyValue("ElementShortName"));
    EXPECT_FALSE(first->getPropertyValue("ElementShortName").IsEmpty());

    // Elements are linked in order, so seven next steps from the first element reach the last.
    EXPECT_EQ(vector->getAt(7), first->next()->next()->next()->next()->next()->next()->next());
    // Index 8 is past the end; it returns null and makes nothing more, as the unchanged count
    // confirms.
    EXPECT_EQ(vector->getAt(8), nullptr);
    EXPECT_EQ(site.createCalls, 9);  // made once
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vector->getIndex(vector->getAt(i)), i);
}

TEST_F(WVArrayTest, GetIndexInstallsTooAndRecordsMakeTheirFieldClasses) {
    WVArray* record = bound("/top/cfg", site);
    ASSERT_NE(record, nullptr);
    // getIndex on null returns -1 but still installs the children, which is why the size is
    // already 3 on the next line.
    EXPECT_EQ(record->getIndex(nullptr), -1);
    ASSERT_EQ(record->getSize(), 3);
    EXPECT_STREQ(record->getAt(0)->getDynamicClassName(), "WVOtherScalar");  // mode_t
    EXPECT_STREQ(record->getAt(1)->getDynamicClassName(), "WVLogic");
    // A record field that is itself compound becomes a WVArray bound to the same site.
    auto* limit = dynamic_cast<WVArray*>(record->getAt(2));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->getWVObjectSite(), &site);
    EXPECT_EQ(limit->getSize(), 0);  // its own elements wait until asked

    WVArray* memory = bound("/top/mem", site);
    // Asking for element 3 installs all four elements, and each of them is itself an array.
    ASSERT_NE(memory->getAt(3), nullptr);
    EXPECT_EQ(memory->getSize(), 4);
    EXPECT_STREQ(memory->getAt(3)->getDynamicClassName(), "WVArray");
}

// Without a site, or with scalar data that has no children, getAt returns null and installs
// nothing. Neither make call counts as a creation.
TEST_F(WVArrayTest, NothingIsMadeWithoutSiteOrCompoundData) {
    auto* noSite = site.make<WVArray>("array");
    noSite->setDataObject(sample.find("/top/count8"));
    EXPECT_EQ(noSite->getAt(0), nullptr);
    EXPECT_EQ(noSite->getSize(), 0);

    auto* scalarData = site.make<WVArray>("array");
    scalarData->setWVObjectSite(&site);
    scalarData->setDataObject(sample.find("/top/clk"));
    EXPECT_EQ(scalarData->getAt(0), nullptr);
    EXPECT_FALSE(scalarData->isChildInstalled());
    EXPECT_EQ(site.createCalls, 0);
}

// Resetting the installed flag without clearing lets the next access append a second full set,
// taking the size from 4 to 8. Clearing first brings it back to exactly 4.
TEST_F(WVArrayTest, ResetMakesASecondSetUnlessCleared) {
    WVArray* vector = bound("/top/count4", site);
    ASSERT_NE(vector->getAt(0), nullptr);
    vector->resetChildInstalledFlag();
    EXPECT_EQ(vector->getSize(), 4);
    vector->getAt(0);
    EXPECT_EQ(vector->getSize(), 8);

    vector->clear();
    vector->resetChildInstalledFlag();
    EXPECT_NE(vector->getAt(0), nullptr);
    EXPECT_EQ(vector->getSize(), 4);
}

TEST_F(WVArrayTest, IndexCacheFollowsChangesOfTheChildList) {
    WVArray* vector = bound("/top/count4", site);
    WVDataObject* e0 = vector->getAt(0);
    WVDataObject* e1 = vector->getAt(1);
    WVDataObject* e3 = vector->getAt(3);
    WVDataObject* stranger = site.make("logic");
    EXPECT_EQ(vector->getIndex(e3), 3);
    EXPECT_EQ(vector->getIndex(stranger), -1);

    ASSERT_TRUE(vector->remove(e0));  // the model rebuilding an array
    // Removing the first element shifts the later indexes down by one and detaches it from its
    // neighbours.
    EXPECT_EQ(vector->getIndex(e1), 0);
    EXPECT_EQ(vector->getIndex(e3), 2);
    EXPECT_EQ(vector->getIndex(e0), -1);
    EXPECT_EQ(e1->previous(), nullptr);

    // setAt puts stranger in e1's slot, after which e1 has no index.
    vector->setAt(0, stranger);  // a replaced element
    EXPECT_EQ(vector->getIndex(stranger), 0);
    EXPECT_EQ(vector->getIndex(e1), -1);

    // Appending e0 places it after the three remaining elements, at index 3.
    vector->append(e0);
    EXPECT_EQ(vector->getIndex(e0), 3);
}

// Cloning an installed array copies its elements one by one instead of making them again. The copy
// keeps the same reference and data object because the target site holds that reference.
TEST_F(WVArrayTest, CloneOfAnInstalledArraySharesDataAndCopiesElements) {
    // Listing the reference among the site's own references is what lets a clone keep it
    // unchanged.
    site.ownRefs.push_back(&sample.ref);
    WVArray* vector = bound("/top/count4", site);
    vector->getAt(0);
    vector->setProperty("Radix", "HEXRADIX");

    auto* copy = dynamic_cast<WVArray*>(vector->clone(site));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDbRef(), &sample.ref);
    EXPECT_EQ(copy->getDataObject(), vector->getDataObject());
    EXPECT_TRUE(copy->isChildInstalled());
    EXPECT_EQ(copy->getWVObjectSite(), &site);
    EXPECT_EQ(copy->getPropertyValue("Radix"), "HEXRADIX");
    ASSERT_EQ(copy->getSize(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(copy->getAt(i), vector->getAt(i));
        EXPECT_EQ(copy->getAt(i)->getParent(), copy);
        EXPECT_EQ(copy->getAt(i)->getName(), vector->getAt(i)->getName());
        EXPECT_EQ(copy->getIndex(copy->getAt(i)), i);
        EXPECT_EQ(dynamic_cast<WVBridgeData*>(copy->getAt(i))->getDataObject(),
                  dynamic_cast<WVBridgeData*>(vector->getAt(i))->getDataObject());
    }
    EXPECT_EQ(site.createCalls, 5);  // cloned, not made again
}

// When the source has no elements yet, the copy stays uninstalled and keeps the source's site. Its
// elements are therefore made later through that site, not through the one passed to clone.
TEST_F(WVArrayTest, CloneOfAnUninstalledArrayMakesElementsThroughTheSourceSite) {
    site.ownRefs.push_back(&sample.ref);
    WVArray* vector = bound("/top/count4", site);
    TestSite other;
    other.ownRefs.push_back(&sample.ref);

    auto* copy = dynamic_cast<WVArray*>(vector->clone(other));
    ASSERT_NE(copy, nullptr);
    // The copy is registered with the site passed to clone, even though it keeps the source's site
    // for making elements.
    EXPECT_EQ(other.registered.size(), 1u);
    EXPECT_EQ(copy->getSize(), 0);
    EXPECT_FALSE(copy->isChildInstalled());
    EXPECT_EQ(copy->getWVObjectSite(), &site);
    EXPECT_EQ(vector->getSize(), 0);  // the source was not installed by cloning

    ASSERT_NE(copy->getAt(0), nullptr);
    EXPECT_EQ(copy->getSize(), 4);
    // One creation for the bound array and four for the copy's elements, all on the source's site.
    EXPECT_EQ(site.createCalls, 1 + 4);
    EXPECT_EQ(other.createCalls, 0);
}

// When the target site maps the reference to an imported one, the copy and its cloned elements
// carry the imported reference and drop their data objects.
TEST_F(WVArrayTest, CloneWithAnImportedReferenceIsUnbound) {
    WVArray* vector = bound("/top/count4", site);
    vector->getAt(0);
    IdentityDbRef imported(7);
    TestSite other;
    other.imports[&sample.ref] = &imported;

    auto* copy = dynamic_cast<WVArray*>(vector->clone(other));
    EXPECT_EQ(copy->getDbRef(), &imported);
    EXPECT_EQ(copy->getDataObject(), nullptr);
    ASSERT_EQ(copy->getSize(), 4);
    EXPECT_EQ(dynamic_cast<WVBridgeData*>(copy->getAt(0))->getDbRef(), &imported);
    EXPECT_EQ(dynamic_cast<WVBridgeData*>(copy->getAt(0))->getDataObject(), nullptr);
}

}  // namespace

namespace {

using namespace wave_test;

// The value format that an object's properties give is the one its values
// are read with: count8 holds 8 at 100 ns (eight rising edges after reset).
TEST(WVValueFormatDataTest, PropertiesChooseHowValuesAreRead) {
    SampleData sample;
    TestSite site;
    WVDataObject* count8 =
        site.createChildWVObject(&sample.ref, sample.find("/top/count8"), nullptr);
    ASSERT_NE(count8, nullptr);
    struct Case {
        const char* radix;
        const char* text;
    };
    const Case kCases[] = {
        {"BINARYRADIX", "00001000"},
        {"HEXRADIX", "08"},
        {"UNSIGNEDDECRADIX", "8"},
        {"OCTALRADIX", "010"},
    };
    // The reader takes times in units where 100 ns is 10^8, that is, femtoseconds.
    constexpr int64_t k100ns = 100 * 1000000LL;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.radix);
        count8->setProperty("Radix", c.radix);
        Tolvan::Value value;
        // The value format is fetched after each setProperty, so the Radix just set decides the
        // text. Binary shows all eight bits, hex pads to two digits, and octal gains a leading
        // zero.
        sample.database->getReader()->getValue(dynamic_cast<WVBridgeData*>(count8)->getDataObject(),
                                               k100ns, count8->getValueFormat(), value);
        EXPECT_EQ(value.getString(), c.text);
    }
}

}  // namespace
