/*
 * Tests the wave configuration model: its ID index of registered objects, clearing, depth-first
 * name search, marker copying and user-data release, and how a signal selection list follows
 * removals. Objects come from the shared factory and are registered with the configuration
 * separately from being placed in its tree, as the fixture's helper does.
 */
#include <Osk_Model/Configuration.h>

#include <Osk_Model/Marker.h>
#include <Osk_Model/Measure.h>
#include <Osk_Model/SignalSelectionList.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>

#include <gtest/gtest.h>

#include <string>

using namespace Osk_Model;

namespace {

// A configuration with named objects made by the factory, as the model makes them.
class ConfigurationTest : public ::testing::Test {
protected:
    // Registers the new object with the configuration and, when a parent is given, appends it
    // there; registration and tree placement are separate steps.
    WVDataObject* make(const char* kind, const char* name, WVCompound* parent) {
        WVDataObject* obj = WVDataObjectFactory::getInstance().create(kind);
        obj->setName(name);
        config.addWVObject(obj);
        if (parent)
            parent->append(obj);
        return obj;
    }
    WVCompound* group(const char* name, WVCompound* parent) {
        // Relies on the factory making a compound for "group"; otherwise the cast gives null.
        return dynamic_cast<WVCompound*>(make("group", name, parent));
    }

    Configuration config{"NoName"};
};

std::string nameOf(const WVDataObject* obj) {
    return obj ? obj->getName().str() : "(null)";
}

}  // namespace

TEST_F(ConfigurationTest, IndexFindsObjectsByIdAndUnregistersSubtrees) {
    WVCompound* g = group("g", &config);
    WVDataObject* a = make("logic", "a", g);
    WVDataObject* b = make("logic", "b", g);
    WVDataObject* c = make("logic", "c", &config);
    EXPECT_EQ(config.getWVDataObject(a->getObjectID()), a);
    EXPECT_EQ(config.getWVDataObject(c->getObjectID()), c);
    // ID 0 belongs to the configuration itself, so it finds no object; negative and unknown IDs
    // also give null.
    EXPECT_EQ(config.getWVDataObject(0), nullptr);  // the configuration's own ID
    EXPECT_EQ(config.getWVDataObject(-3), nullptr);
    EXPECT_EQ(config.getWVDataObject(c->getObjectID() + 1000), nullptr);

    config.addSelection(g);
    // Unregistering a group unregisters its whole subtree but leaves the tree and the selection as
    // they were.
    EXPECT_TRUE(config.deleteWVObject(g));
    for (WVDataObject* gone : {static_cast<WVDataObject*>(g), a, b})
        EXPECT_EQ(config.getWVDataObject(gone->getObjectID()), nullptr);
    EXPECT_EQ(config.getWVDataObject(c->getObjectID()), c);
    EXPECT_EQ(g->getParent(), &config);             // still in the tree
    EXPECT_TRUE(config.isWVDataObjectSelected(g));  // and still selected
    EXPECT_FALSE(config.deleteWVObject(g));         // no longer registered
    EXPECT_FALSE(config.deleteWVObject(nullptr));
    // The caller owns the unregistered objects now.
    config.remove(g);
    delete a;
    delete b;
    delete g;
}

TEST_F(ConfigurationTest, ClearDestroysObjectsAndKeepsMarkers) {
    WVCompound* g = group("g", &config);
    make("logic", "a", g);
    Marker m(100, "M1");
    Marker second(200, "M2");
    Measure measure(&m, &second, "d", 5);
    config.addMarker(&m);
    config.addMeasure(&measure);
    config.addSelection(g);
    // clear empties the tree and the index, while markers and measures stay and the measure still
    // refers to its second marker.
    config.clear();
    EXPECT_EQ(config.getSize(), 0);
    EXPECT_EQ(config.getNumRegisteredObjects(), 0);
    EXPECT_EQ(config.getMarkers().getSize(), 1);
    EXPECT_EQ(config.getMeasures().getSize(), 1);
    EXPECT_TRUE(measure.usesMarker(&second));
    EXPECT_FALSE(measure.usesMarker(nullptr));
}

TEST_F(ConfigurationTest, FindNextAndPreviousWalkTheTree) {
    // clk1, grp{ Clk2, other, sub{ clk3 } }, clk4
    make("logic", "/top/clk1", &config);
    WVCompound* grp = group("grp", &config);
    make("logic", "/top/Clk2", grp);
    make("logic", "/top/other", grp);
    WVCompound* sub = group("sub", grp);
    make("logic", "/top/clk3", sub);
    make("logic", "/top/clk4", &config);

    std::vector<std::string> forward;
    // Starting from null searches from the top, and each hit is passed back in as the next start;
    // the third argument is case sensitivity, off here.
    for (WVDataObject* hit = config.findNext(nullptr, "clk", false, true); hit;
         hit = config.findNext(hit, "clk", false, true))
        forward.push_back(nameOf(hit));
    // Depth first in tree order, ignoring case: Clk2 and clk3 inside the groups come between clk1
    // and clk4.
    EXPECT_EQ(forward,
              (std::vector<std::string>{"/top/clk1", "/top/Clk2", "/top/clk3", "/top/clk4"}));

    std::vector<std::string> backward;
    // Searching backward from null starts at the end and visits the same hits in reverse.
    for (WVDataObject* hit = config.findPrevious(nullptr, "clk", false, true); hit;
         hit = config.findPrevious(hit, "clk", false, true))
        backward.push_back(nameOf(hit));
    EXPECT_EQ(backward,
              (std::vector<std::string>{"/top/clk4", "/top/clk3", "/top/Clk2", "/top/clk1"}));

    // Case-sensitive search skips Clk2; from a group its children come first.
    EXPECT_EQ(nameOf(config.findNext(grp, "clk", true, true)), "/top/clk3");
    EXPECT_EQ(nameOf(config.findPrevious(grp, "other", false, true)), "/top/other");
    // Every name contains "o" through "/top", so the hit shows the visit order: backward from grp,
    // its deepest last descendant clk3 comes first.
    EXPECT_EQ(nameOf(config.findPrevious(grp, "o", false, true)),
              "/top/clk3");  // the last child first
    // getAt(2) is clk4, the last top-level object, after clk1 at 0 and grp at 1; searching forward
    // from it gives null rather than wrapping to clk1.
    EXPECT_EQ(config.findNext(config.getAt(2), "clk", false, true), nullptr);  // no wrap-around
}

TEST(MarkerTest, TimeTextAndUserData) {
    struct Data : Marker::UserData {
        explicit Data(int& n)
            : released(n) {}
        ~Data() override { ++released; }
        int& released;
    };
    EXPECT_EQ(Marker(-5, "").getTimeStr().str(), "-5");
    EXPECT_EQ(Marker(1000000, "").getTimeStr().str(), "1000000");
    // The smallest 64-bit value is printed in full.
    EXPECT_EQ(Marker(-9223372036854775807LL - 1, "").getTimeStr().str(), "-9223372036854775808");

    int released = 0;
    {
        Marker m(1, "M");
        m.setUserData(new Data(released));
        Marker copy(m);  // the copy does not share the data
        EXPECT_EQ(copy.getUserData(), nullptr);
        EXPECT_EQ(copy.getLabel().str(), "M");
        // Replacing the user data releases the old object at once; the second is released when the
        // marker goes out of scope.
        m.setUserData(new Data(released));
        EXPECT_EQ(released, 1);
    }
    EXPECT_EQ(released, 2);  // each object released exactly once
}

TEST(SignalSelectionListTest, CurrentSignalFollowsRemoval) {
    Configuration config("c");
    WVDataObject* g = WVDataObjectFactory::getInstance().create("group");
    WVDataObject* a = WVDataObjectFactory::getInstance().create("logic");
    WVDataObject* b = WVDataObjectFactory::getInstance().create("logic");
    for (WVDataObject* obj : {g, a, b})
        config.addWVObject(obj);
    config.append(g);
    dynamic_cast<WVCompound*>(g)->append(a);

    SignalSelectionList list;
    Osk_Common::PtrArray<WVDataObject*> chosen;
    chosen.add(g);
    chosen.add(b);
    list.setSelectedSignals(chosen);
    // Handing the list its own array back keeps both entries.
    list.setSelectedSignals(list.getSelectedSignals());  // its own array: unchanged
    EXPECT_EQ(list.getSelectedSignals().getSize(), 2);
    // A selected ancestor is found through the parent chain, and a selected object is its own.
    EXPECT_EQ(list.findSelectedAncestor(a), g);
    EXPECT_EQ(list.findSelectedAncestor(g), g);
    EXPECT_EQ(list.findSelectedAncestor(nullptr), nullptr);

    list.setCurrentSignal(g);
    // Removing the current signal makes the next selected one, b, current.
    EXPECT_TRUE(list.removeSignal(g));
    EXPECT_EQ(list.getCurrentSignal(), b);
    // a was never in the list itself, so removing it returns false.
    EXPECT_FALSE(list.removeSignal(a));
    EXPECT_TRUE(list.removeSignal(b));
    EXPECT_EQ(list.getCurrentSignal(), nullptr);
    EXPECT_TRUE(list.getSelectedSignals().isEmpty());
}
