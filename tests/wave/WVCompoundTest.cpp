/*
 * Tests the compound container that holds wave objects: its child list and parent links, the
 * read-only rule for array elements, class names, per-kind insertion rules and reject messages,
 * name search in both directions, cloning, visitor dispatch, and reading the value format from
 * properties. Objects come from a TestSite, which owns them, so a removed or cleared child stays
 * alive. The fixture's root is a PlainCompound used as a top-level container. Insertion checks
 * pass a void* context from call to call, which a virtual bus uses to remember the simulation
 * reference of the items offered so far.
 */
#include "WaveTestSupport.h"

#include <Osk_Model/WVDataObjectVisitor.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVNull.h>
#include <Osk_Model/WVOtherScalar.h>
#include <Osk_Model/WVScalar.h>
#include <Osk_Model/WVVBus.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace wave_test;

// A plain compound, as the configuration is one.
class PlainCompound : public WVCompound {
public:
    PlainCompound() = default;
};

class WVCompoundTest : public ::testing::Test {
protected:
    WVDataObject* logic(const char* name) { return site.make("logic", name); }

    TestSite site;
    // root is a member of the fixture, not made by the site, and the children appended to it point
    // back to it as their parent.
    PlainCompound root;
};

TEST_F(WVCompoundTest, InsertRemoveAndParentLinks) {
    WVDataObject* a = logic("a");
    WVDataObject* b = logic("b");
    WVDataObject* c = logic("c");
    WVDataObject* d = logic("d");
    WVDataObject* stranger = logic("x");

    root.append(a);
    // Appending null is ignored, leaving a single child.
    root.append(nullptr);
    // insert places the new child before the given child, while insertAfter places it after.
    EXPECT_TRUE(root.insert(a, b));       // b a
    EXPECT_TRUE(root.insertAfter(a, c));  // b a c
    EXPECT_EQ(childNames(root), "b a c");
    EXPECT_EQ(c->getParent(), &root);

    // Both calls refuse an anchor that is not a child and leave the new object without a parent.
    EXPECT_FALSE(root.insert(stranger, d));
    EXPECT_FALSE(root.insertAfter(stranger, d));
    EXPECT_EQ(d->getParent(), nullptr);
    // A null new child is refused in either position.
    EXPECT_FALSE(root.insert(a, nullptr));
    EXPECT_FALSE(root.insertAfter(a, nullptr));
    EXPECT_EQ(childNames(root), "b a c");

    EXPECT_EQ(root.getAt(3), nullptr);
    EXPECT_EQ(root.getAt(-1), nullptr);
    EXPECT_EQ(root[1], a);
    EXPECT_EQ(root.getIndex(c), 2);
    EXPECT_EQ(root.getIndex(stranger), -1);
    EXPECT_EQ(a->next(), c);
    EXPECT_EQ(a->previous(), b);
    EXPECT_EQ(b->previous(), nullptr);
    EXPECT_EQ(c->next(), nullptr);
    // next on an object without a parent gives null.
    EXPECT_EQ(stranger->next(), nullptr);

    EXPECT_FALSE(root.remove(stranger));
    EXPECT_FALSE(root.remove(nullptr));
    EXPECT_TRUE(root.remove(a));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(childNames(root), "b c");

    root.append(d);  // b c d
    // The two-argument remove takes out the run from the first object through the last. It fails
    // when the end is null or not a child.
    EXPECT_FALSE(root.remove(b, nullptr));
    EXPECT_FALSE(root.remove(b, stranger));
    EXPECT_TRUE(root.remove(b, c));
    EXPECT_EQ(childNames(root), "d");
    EXPECT_EQ(b->getParent(), &root);  // a run keeps its parent links
    EXPECT_EQ(c->getParent(), &root);

    // setAt replaces the child in place, so d gives way to a.
    root.setAt(0, a);
    root.setAt(5, b);  // out of range: nothing
    // Putting null is ignored, so a stays.
    root.setAt(0, nullptr);
    EXPECT_EQ(childNames(root), "a");
    EXPECT_EQ(a->getParent(), &root);
    EXPECT_EQ(b->getParent(), &root);

    root.append(c);
    // clear detaches every child, resetting each parent link.
    root.clear();
    EXPECT_EQ(root.getSize(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(c->getName(), "c");  // alive: owned by the site
}

// A child is read-only only when its parent is an array; the unparented array itself is not.
TEST_F(WVCompoundTest, ReadOnlyOnlyInsideArrays) {
    auto* group = site.make<WVGroup>("group");
    auto* array = site.make<WVArray>("array");
    WVDataObject* inGroup = logic("g");
    WVDataObject* inArray = logic("e");
    group->append(inGroup);
    array->append(inArray);
    EXPECT_FALSE(inGroup->isReadOnly());
    EXPECT_TRUE(inArray->isReadOnly());
    EXPECT_FALSE(array->isReadOnly());
}

// Null, divider, group and virtual bus report themselves as artificial, while the array and
// scalars do not. Every compound except the array allows its child list to be changed.
TEST_F(WVCompoundTest, ClassNamesAndKinds) {
    struct Case {
        const char* keyword;
        const char* className;
        bool artificial;
    };
    const Case kCases[] = {
        {"null", "WVNull", true},          {"divider", "WVDivider", true},
        {"group", "WVGroup", true},        {"vbus", "WVVBus", true},
        {"array", "WVArray", false},       {"logic", "WVLogic", false},
        {"other", "WVOtherScalar", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.keyword);
        WVDataObject* obj = site.make(c.keyword);
        EXPECT_STREQ(obj->getDynamicClassName(), c.className);
        EXPECT_EQ(obj->isArtificial(), c.artificial);
        if (auto* compound = dynamic_cast<WVCompound*>(obj)) {
            EXPECT_EQ(compound->canModifyChildList(), std::string(c.keyword) != "array");
        }
    }
    EXPECT_STREQ(root.getDynamicClassName(), "WVCompound");
    EXPECT_FALSE(root.isArtificial());
    EXPECT_STREQ(WVScalar::getStaticClassName(), "WVScalar");
    EXPECT_STREQ(WVDataObject::getStaticClassName(), "WVDataObject");
}

// isObjectAParent treats an object as its own ancestor and walks up the parent links. isNamed
// compares names regardless of case.
TEST_F(WVCompoundTest, IdentityHelpers) {
    auto* outer = site.make<WVGroup>("group");
    auto* inner = site.make<WVGroup>("group");
    WVDataObject* leaf = logic("Clk");
    outer->append(inner);
    inner->append(leaf);
    EXPECT_TRUE(WVDataObject::isObjectAParent(leaf, leaf));
    EXPECT_TRUE(WVDataObject::isObjectAParent(leaf, outer));
    EXPECT_FALSE(WVDataObject::isObjectAParent(outer, leaf));
    EXPECT_FALSE(WVDataObject::isObjectAParent(nullptr, leaf));
    EXPECT_TRUE(leaf->isNamed("clk"));
    EXPECT_FALSE(leaf->isNamed("clk2"));
}

// --- Insertion rules -------------------------------------------------------

TEST_F(WVCompoundTest, InsertionRulesByKind) {
    // Builds three-level chains of groups and of buses, so each container can be offered itself,
    // an ancestor and a child.
    auto* outerGroup = site.make<WVGroup>("group");
    auto* group = site.make<WVGroup>("group");
    auto* childGroup = site.make<WVGroup>("group");
    outerGroup->append(group);
    group->append(childGroup);

    auto* outerBus = site.make<WVVBus>("vbus");
    auto* bus = site.make<WVVBus>("vbus");
    auto* childBus = site.make<WVVBus>("vbus");
    outerBus->append(bus);
    bus->append(childBus);
    auto* otherBus = site.make<WVVBus>("vbus");

    auto* array = site.make<WVArray>("array");  // no data object: not a vector of logic

    // The four flags give the answers of the plain compound, the group, the bus and the array for
    // each object.
    struct Case {
        const char* what;
        const WVDataObject* obj;
        bool compound, group, bus, array;
    };
    // The plain compound takes anything, null included, and a group refuses only itself and its
    // ancestors. The bus takes logic, its child bus and another bus, but refuses itself, its
    // ancestor, null and every other kind. The array takes nothing.
    const Case kCases[] = {
        {"logic", logic("l"), true, true, true, false},
        {"other scalar", site.make("other"), true, true, false, false},
        {"divider", site.make("divider"), true, true, false, false},
        {"null", site.make("null"), true, true, false, false},
        {"array without data", array, true, true, false, false},
        {"the group itself", group, true, false, false, false},
        {"an ancestor group", outerGroup, true, false, false, false},
        {"a child group", childGroup, true, true, false, false},
        {"the bus itself", bus, true, true, false, false},
        {"an ancestor bus", outerBus, true, true, false, false},
        {"a child bus", childBus, true, true, true, false},
        {"another bus", otherBus, true, true, true, false},
        {"null object", nullptr, true, true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The context is reset before each call, so a source recorded by one container does not
        // affect the next.
        void* context = nullptr;
        EXPECT_EQ(root.canUserInsertObject(c.obj, context), c.compound);
        context = nullptr;
        EXPECT_EQ(group->canUserInsertObject(c.obj, context), c.group);
        context = nullptr;
        EXPECT_EQ(bus->canUserInsertObject(c.obj, context), c.bus);
        context = nullptr;
        EXPECT_EQ(array->canUserInsertObject(c.obj, context), c.array);
    }
}

// A bus's answer depends on a simulation reference: the bus's own, or, when the bus has none, the
// first reference seen through the context.
TEST_F(WVCompoundTest, BusInsertionRulesByReference) {
    IdentityDbRef refA(1);
    IdentityDbRef refB(2);
    auto withRef = [&](const char* keyword, IDbRef* ref) {
        WVDataObject* obj = site.make(keyword);
        dynamic_cast<WVBridgeData&>(*obj).setDbRef(ref);
        return obj;
    };
    WVDataObject* logicA = withRef("logic", &refA);
    WVDataObject* logicA2 = withRef("logic", &refA);
    WVDataObject* logicB = withRef("logic", &refB);
    WVDataObject* logicNone = withRef("logic", nullptr);
    WVDataObject* otherB = withRef("other", &refB);
    WVDataObject* busB = withRef("vbus", &refB);

    struct Step {
        const WVDataObject* obj;
        bool accepted;
        IDbRef* contextAfter;
    };
    struct Case {
        const char* what;
        IDbRef* busRef;
        IDbRef* contextBefore;
        std::vector<Step> steps;
    };
    // In each case the context starts at contextBefore and carries over from step to step. Any
    // offered object with a reference writes that reference to the context, even when refused. An
    // object without one leaves the context as it is. A bus with its own reference refuses other
    // references regardless of the context.
    const Case kCases[] = {
        {"bus without reference: first sets the source, a second source is refused",
         nullptr,
         nullptr,
         {{logicA, true, &refA}, {logicB, false, &refB}}},
        {"bus without reference: same source twice",
         nullptr,
         nullptr,
         {{logicA, true, &refA}, {logicA2, true, &refA}}},
        {"an object without reference keeps the context",
         nullptr,
         &refA,
         {{logicNone, true, &refA}, {logicB, false, &refB}}},
        {"a refused kind still records its source",
         nullptr,
         nullptr,
         {{otherB, false, &refB}, {logicA, false, &refA}}},
        {"bus with reference A refuses B whatever the context",
         &refA,
         &refB,
         {{logicB, false, &refB}, {logicA, true, &refA}, {busB, false, &refB}}},
        {"bus with reference B takes a bus of B", &refB, nullptr, {{busB, true, &refB}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto* bus = site.make<WVVBus>("vbus");
        bus->setDbRef(c.busRef);
        void* context = c.contextBefore;
        for (const Step& s : c.steps) {
            EXPECT_EQ(bus->canUserInsertObject(s.obj, context), s.accepted);
            EXPECT_EQ(context, s.contextAfter);
        }
    }
}

TEST_F(WVCompoundTest, RejectMessages) {
    // The plain compound accepts everything and so has no message.
    EXPECT_EQ(root.getRejectInsertMessage(), "");
    EXPECT_EQ(site.make<WVVBus>("vbus")->getRejectInsertMessage(),
              "One or more items could not be inserted into the virtual bus.  A virtual bus can "
              "hold only logic objects, one-dimensional arrays of logic objects, and virtual "
              "buses, all of which must come from the same simulation.  Additionally, virtual "
              "buses are not allowed to be inserted into themselves or their children.");
    EXPECT_EQ(site.make<WVGroup>("group")->getRejectInsertMessage(),
              "One or more items could not be inserted into the group,  groups are not allowed to "
              "be inserted into themselves or their children.");
    EXPECT_EQ(site.make<WVArray>("array")->getRejectInsertMessage(),
              "The item(s) could not be inserted into the wave object.  The contents of the "
              "destination wave object are not modifiable.");
}

// --- Search ----------------------------------------------------------------

// root: a, g1 [ b, g2 [ c ], empty [], arr ], d
class WVCompoundSearchTest : public WVCompoundTest {
protected:
    // Builds the tree drawn above. arr has no data, so its elements never exist and a search can
    // match only arr itself.
    void SetUp() override {
        a = logic("clk_a");
        g1 = site.make<WVGroup>("group", "grp_1");
        b = logic("clk_b");
        g2 = site.make<WVGroup>("group", "grp_2");
        c = logic("clk_c");
        empty = site.make<WVGroup>("group", "grp_empty");
        arr = site.make<WVArray>("array", "clk_arr");  // elements never installed
        d = logic("clk_d");
        root.append(a);
        root.append(g1);
        g1->append(b);
        g1->append(g2);
        g2->append(c);
        g1->append(empty);
        g1->append(arr);
        root.append(d);
    }

    WVDataObject* a = nullptr;
    WVGroup* g1 = nullptr;
    WVDataObject* b = nullptr;
    WVGroup* g2 = nullptr;
    WVDataObject* c = nullptr;
    WVGroup* empty = nullptr;
    WVArray* arr = nullptr;
    WVDataObject* d = nullptr;
};

TEST_F(WVCompoundSearchTest, ForwardAndBackwardOrder) {
    struct Case {
        const char* what;
        const WVDataObject* start;
        const char* pattern;
        bool forward;
        const WVDataObject* expected;
    };
    // Forward search tests the start first, then descends depth first with each compound ahead of
    // its children. It stops at the end of the start's container rather than climbing to later
    // siblings of its parent. Backward search from null begins at the last child. It tests the
    // start, then the start's children from last to first, then earlier siblings with their
    // contents. It also stays within the start's container.
    const Case kCases[] = {
        {"from the top", nullptr, "clk_*", true, a},
        {"start itself is tested first", a, "clk_*", true, a},
        {"a group before its children", g1, "*", true, g1},
        {"into the group", g1, "clk_*", true, b},
        {"depth first", g2, "clk_*", true, c},
        {"empty group and unmade elements are passed", empty, "clk_*", true, arr},
        {"not above the start's container", c, "clk_d", true, nullptr},
        {"next sibling at the top", d, "clk_*", true, d},
        {"backward from the end", nullptr, "clk_*", false, d},
        {"backward: compound before its children", nullptr, "grp_1", false, g1},
        {"backward into the last child first", g1, "clk_*", false, arr},
        {"backward: group tested before its children", g2, "*", false, g2},
        {"backward into the group's children", g2, "clk_c", false, c},
        {"backward to an earlier sibling after the children", g2, "clk_b", false, b},
        {"backward not above the start's container", b, "clk_a", false, nullptr},
        {"backward finds nested", arr, "clk_c", false, c},
        {"backward to the previous sibling", b, "clk_*", false, b},
        {"backward: a before g1's contents", g1, "clk_a", false, a},
    };
    for (const Case& cs : kCases) {
        SCOPED_TRACE(cs.what);
        const WVDataObject* hit = cs.forward ? root.match(cs.start, cs.pattern, true, true)
                                             : root.matchBackward(cs.start, cs.pattern, true, true);
        EXPECT_EQ(hit, cs.expected);
    }
}

TEST_F(WVCompoundSearchTest, DisplayNamesAndCase) {
    c->setProperty("DisplayName", "ShortName");
    c->setProperty("ObjectShortName", "Carry");
    // The third argument makes the match case-sensitive, and the fourth matches the object name
    // instead of the display name. Here c is displayed as Carry but is named clk_c.
    EXPECT_EQ(root.match(nullptr, "carry", false, false), c);
    EXPECT_EQ(root.match(nullptr, "carry", true, false), nullptr);
    EXPECT_EQ(root.match(nullptr, "Carry", true, false), c);
    EXPECT_EQ(root.match(nullptr, "Carry", true, true), nullptr);  // by name it is clk_c
    EXPECT_EQ(root.match(nullptr, "CLK_C", false, true), c);
    // *ARR matches clk_arr by name regardless of case, found first when searching backward from
    // the end.
    EXPECT_EQ(root.matchBackward(nullptr, "*ARR", false, true), arr);
}

TEST_F(WVCompoundSearchTest, FindByExactNameDepthFirst) {
    WVDataObject* again = logic("clk_c");
    root.insert(d, again);  // after g1's subtree, before d
    WVDataObject* caseOnly = logic("CLK_C");
    g2->append(caseOnly);

    // find collects exact, case-sensitive name matches in depth-first order. clk_c in g2 comes
    // before the copy inserted at the top level, CLK_C is skipped, and a bare prefix finds
    // nothing.
    Osk_Common::PtrArray<WVDataObject*> results;
    root.find("clk_c", results);
    ASSERT_EQ(results.getSize(), 2);
    EXPECT_EQ(results[0], c);
    EXPECT_EQ(results[1], again);

    results.clear();
    root.find("grp_2", results);
    ASSERT_EQ(results.getSize(), 1);
    EXPECT_EQ(results[0], g2);

    results.clear();
    root.find("clk", results);
    EXPECT_EQ(results.getSize(), 0);
}

// --- Cloning ---------------------------------------------------------------

TEST_F(WVCompoundTest, CloneCopiesPropertiesNameAndChildrenWithNewIDs) {
    auto* group = site.make<WVGroup>("group", "grp");
    auto* divider = site.make<WVDivider>("divider", "sep");
    divider->setProperty("label", "Mine");
    group->setProperty("label", "Inputs");
    // The source is marked default, yet the copy's flag comes out false.
    group->setDefault(true);
    WVDataObject* clk = logic("clk");
    clk->setProperty("Radix", "HEXRADIX");
    group->append(divider);
    group->append(clk);
    root.append(group);

    const std::size_t registeredBefore = site.registered.size();
    // Acquiring an ID reveals the last one issued, so the copy must take the next ID and its
    // children later ones, in child order.
    const int lastID = WVDataObjectFactory::getInstance().acquireWVDataObjectID();
    auto* copy = dynamic_cast<WVGroup*>(group->clone(site));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->getName(), "grp");
    EXPECT_EQ(copy->getPropertyValue("label"), "Inputs");
    EXPECT_FALSE(copy->isDefault());
    EXPECT_EQ(copy->getObjectID(), lastID + 1);
    ASSERT_EQ(copy->getSize(), 2);
    // Three registrations: the group and its two children.
    EXPECT_EQ(site.registered.size(), registeredBefore + 3);

    const WVDataObject* dividerCopy = copy->getAt(0);
    const WVDataObject* clkCopy = copy->getAt(1);
    EXPECT_STREQ(dividerCopy->getDynamicClassName(), "WVDivider");
    EXPECT_EQ(dividerCopy->getPropertyValue("label"), "Mine");
    EXPECT_EQ(dividerCopy->getPropertySize(), 1);  // no second default label
    EXPECT_EQ(clkCopy->getPropertyValue("Radix"), "HEXRADIX");
    EXPECT_EQ(dividerCopy->getParent(), copy);
    EXPECT_EQ(clkCopy->getParent(), copy);
    EXPECT_GT(dividerCopy->getObjectID(), copy->getObjectID());
    EXPECT_GT(clkCopy->getObjectID(), dividerCopy->getObjectID());
    EXPECT_EQ(group->getSize(), 2);  // the source is unchanged
    EXPECT_EQ(divider->getParent(), group);

    // Cloning the plain root keeps its class and copies its single child group.
    auto* plainCopy = root.clone(site);
    EXPECT_STREQ(plainCopy->getDynamicClassName(), "WVCompound");
    EXPECT_EQ(dynamic_cast<WVCompound*>(plainCopy)->getSize(), 1);
}

// clone keeps a reference that the target site holds and swaps a foreign one for the site's
// import. The sources have no data object, and neither do the copies.
TEST_F(WVCompoundTest, CloneMapsTheReferenceThroughTheSite) {
    IdentityDbRef held(1);
    IdentityDbRef foreign(2);
    IdentityDbRef imported(3);
    site.ownRefs.push_back(&held);
    site.imports[&foreign] = &imported;

    struct Case {
        const char* what;
        IDbRef* source;
        IDbRef* expected;
    };
    const Case kCases[] = {
        {"a reference the site holds", &held, &held},
        {"a reference of another site", &foreign, &imported},
        {"no reference", nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        for (const char* keyword : {"logic", "other", "array", "vbus"}) {
            SCOPED_TRACE(keyword);
            WVDataObject* obj = site.make(keyword);
            dynamic_cast<WVBridgeData&>(*obj).setDbRef(c.source);
            WVDataObject* copy = obj->clone(site);
            EXPECT_STREQ(copy->getDynamicClassName(), obj->getDynamicClassName());
            EXPECT_EQ(dynamic_cast<WVBridgeData&>(*copy).getDbRef(), c.expected);
            EXPECT_EQ(dynamic_cast<WVBridgeData&>(*copy).getDataObject(), nullptr);
        }
    }
}

// --- Visitor and value format ----------------------------------------------

class RecordingVisitor : public WVDataObjectVisitor {
public:
    // Each visit method appends its class name, so the string shows which single operation ran.
    void visitWVDataObject(WVDataObject&) override { calls += "DataObject "; }
    void visitWVNull(WVNull&) override { calls += "Null "; }
    void visitWVDivider(WVDivider&) override { calls += "Divider "; }
    void visitWVCompound(WVCompound&) override { calls += "Compound "; }
    void visitWVVBus(WVVBus&) override { calls += "VBus "; }
    void visitWVGroup(WVGroup&) override { calls += "Group "; }
    void visitWVArray(WVArray&) override { calls += "Array "; }
    void visitWVScalar(WVScalar&) override { calls += "Scalar "; }
    void visitWVLogic(WVLogic&) override { calls += "Logic "; }
    void visitWVOtherScalar(WVOtherScalar&) override { calls += "OtherScalar "; }
    std::string calls;
};

// accept calls only the visit method of the object's own class, never a base-class method and
// never the children's. The group's logic child therefore never appears.
TEST_F(WVCompoundTest, AcceptCallsOneOperationWithoutDescending) {
    auto* group = site.make<WVGroup>("group");
    group->append(logic("inside"));
    root.append(group);
    RecordingVisitor visitor;
    root.accept(visitor);
    for (const char* keyword : {"null", "divider", "group", "vbus", "array", "logic", "other"})
        site.make(keyword)->accept(visitor);
    group->accept(visitor);
    EXPECT_EQ(visitor.calls, "Compound Null Divider Group VBus Array Logic OtherScalar Group ");
}

// Radix is read regardless of case into the numbers listed below, and a missing or unknown radix
// gives 1. MaxArrayElements keeps its low 16 bits, so 70000 wraps and -1 becomes 0xFFFF. Text that
// does not parse fully, or is too large for an int, gives 0. Reversed is true only for "true" in
// either case.
TEST_F(WVCompoundTest, ValueFormatFromProperties) {
    struct Case {
        const char* radix;
        const char* maxElements;
        const char* reversed;
        int expectedRadix;
        int expectedMax;
        bool expectedReversed;
    };
    const Case kCases[] = {
        {nullptr, nullptr, nullptr, 1, 0, false},
        {"BINARYRADIX", "8", "true", 2, 8, true},
        {"unsigneddecradix", "", "TRUE", 3, 0, true},
        {"HexRadix", "70000", "false", 4, 70000 & 0xFFFF, false},
        {"SIGNEDDECRADIX", "-1", "yes", 5, 0xFFFF, false},
        {"ASCIIRADIX", "12x", nullptr, 6, 0, false},
        {"OCTALRADIX", "99999999999", nullptr, 7, 0, false},
        {"DECRADIX", " 5", nullptr, 1, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.radix ? c.radix : "(none)");
        // A fresh object is used for each case, so properties set in an earlier case do not carry
        // over.
        WVDataObject* obj = logic("v");
        if (c.radix)
            obj->setProperty("Radix", c.radix);
        if (c.maxElements)
            obj->setProperty("MaxArrayElements", c.maxElements);
        if (c.reversed)
            obj->setProperty("Reversed", c.reversed);
        const Tolvan::ValueFormat format = obj->getValueFormat();
        EXPECT_EQ(format.radix, c.expectedRadix);
        EXPECT_EQ(format.maxElements, c.expectedMax);
        EXPECT_EQ(format.reversed, c.expectedReversed);
    }
}

}  // namespace
