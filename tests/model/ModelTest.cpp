/*
 * Tests the Model behind a waveform viewer: creating data objects by name or from data objects,
 * editing the row tree, reading a saved configuration that a progress callback may stop, markers,
 * and transition and value queries. They also cover rebinding objects when a database closes,
 * reconnects, turns static or holds the wrong class. Most tests share the ModelTest fixture. It
 * adds the fake sample database to a DatabaseList, builds a Model over it, connects the automatic
 * reference and attaches an EventLog that names each event, so a test can compare the order of
 * events. Other tests write their own result files with WdbWriter or wrap a reader to get deep,
 * damaged or live data. Console output is captured as text lines and compared exactly.
 */
#include <Osk_Model/Model.h>

#include "ForwardingReader.h"
#include "StatusOnlyControl.h"
#include "ViewerFakes.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/LiveDatabase.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVOtherScalar.h>
#include <Osk_Model/ZoomLevel.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

using namespace Osk_Model;
using OskTest::EventLog;
using OskTest::RecordingConsole;
using OskTest::RecordingFileFactory;
using OskTest::RecordingLiaison;

namespace {

// One nanosecond in the femtosecond units these times use, so 40 * kNs is 40 ns.
constexpr int64_t kNs = 1000000;  // femtoseconds

// Turns an event into the short name EventLog records, testing its dynamic type in order. A
// progress start carries its maximum ("start:4") and a progress value its value ("value:2"). Any
// kind not listed becomes "other", so an unexpected event shows up as a mismatch in the expected
// lists.
std::string eventName(const Osk_Common::Event* e) {
    if (dynamic_cast<const Model::StartProgressBarEvent*>(e))
        return "start:" +
               std::to_string(static_cast<const Model::StartProgressBarEvent*>(e)->getMaximum());
    if (auto* v = dynamic_cast<const Model::SetProgressBarValueEvent*>(e))
        return "value:" + std::to_string(v->getValue());
    if (dynamic_cast<const Model::HideProgressBarEvent*>(e))
        return "hide";
    if (dynamic_cast<const Model::UpdateEvent*>(e))
        return "update";
    if (dynamic_cast<const Model::DisconnectedEvent*>(e))
        return "disconnected";
    if (dynamic_cast<const Model::VerticalItemsChangedEvent*>(e))
        return "vertical";
    return "other";
}

// One model over the built-in sample data, as a viewer sets it up.
class ModelTest : public ::testing::Test {
protected:
    // The order matters: the database must be in the list before the Model is built over it. The
    // log is attached last, so events raised while connecting are not recorded and each test's
    // list starts empty.
    ModelTest() {
        database = FakeDatabase::getInstance();
        databases.addDatabase(database);
        model = std::make_unique<Model>(databases, console);
        // Without this call no automatic reference exists; ModelWithoutDataTest and the fresh
        // model in the stopped-read test rely on that difference.
        model->getDbRefList().getAutoDbRef();  // connects, as the viewer's first use would
        events.describe = eventName;
        model->attach(&events);
    }
    // The model goes first, while its database is still open. database is null when a test has
    // already closed it, as the rebind test does.
    ~ModelTest() override {
        model.reset();
        if (database)
            database->close();
    }

    // Ids come from createWVObject or createSpecialWVObject, which return -1 on failure.
    WVDataObject* object(int id) { return model->getWVDataObject(id); }
    // Gives the bound data object, or nullptr when the object is not a WVBridgeData or has lost
    // its binding.
    const Tolvan::IDataObj* dataOf(const WVDataObject* obj) {
        const auto* bridge = dynamic_cast<const WVBridgeData*>(obj);
        return bridge ? bridge->getDataObject() : nullptr;
    }

    RecordingFileFactory factory;
    RecordingLiaison liaison;
    RecordingConsole console;
    // Members are built in declaration order, so factory and liaison exist before the list that
    // takes them.
    DatabaseList databases{factory, liaison};
    IDatabase* database = nullptr;
    std::unique_ptr<Model> model;
    EventLog events;
};

}  // namespace

// Each case starts both outputs as "junk", so it also proves both are overwritten, even for empty
// input. Surrounding blanks are trimmed, "@sim/top/a" splits into "sim" and "/top/a", and "@sim"
// without a slash stays whole as the object name with an empty database. "@/top" gives an empty
// database and "/top".
TEST(ModelNamesTest, SplitAbsoluteName) {
    struct Case {
        const char* text;
        const char* db;
        const char* obj;
    };
    const Case kCases[] = {
        {"  @sim/top/a \t", "sim", "/top/a"},
        {"@sim", "", "@sim"},
        {"/top/a", "", "/top/a"},
        {"@/top", "", "/top"},
        {"", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        StringBase db = "junk", obj = "junk";
        Model::splitAbsoluteName(c.text, db, obj);
        EXPECT_EQ(db.str(), c.db);
        EXPECT_EQ(obj.str(), c.obj);
    }
    // With no database name the composed name is the object name alone, with no "@".
    EXPECT_EQ(Model::composeAbsoluteName(nullptr, "/top/a").str(), "/top/a");
}

// The class is picked from the signal's kind: /top/clk gives WVLogic, /top/count8 WVArray and
// /top/cycles WVOtherScalar. Each new object gets a larger id than the one before.
TEST_F(ModelTest, CreatesBoundObjectsByName) {
    const int id = model->createWVObject("/top/clk");
    ASSERT_GT(id, 0);
    WVDataObject* clk = object(id);
    ASSERT_NE(dynamic_cast<WVLogic*>(clk), nullptr);
    EXPECT_EQ(clk->getName().str(), "/top/clk");
    EXPECT_EQ(clk->getPropertyValue("ObjectShortName").str(), "clk");
    EXPECT_EQ(clk->getPropertyValue("FullPathName").str(), "/top/clk");
    EXPECT_EQ(clk->getParent(), nullptr);  // registered, not in the tree
    ASSERT_NE(dataOf(clk), nullptr);
    EXPECT_EQ(dataOf(clk)->getFullName().str(), "/top/clk");

    // A name starting with "@" and a database name selects that database explicitly.
    const int named = model->createWVObject("@" + database->getName() + "/top/count8");
    ASSERT_GT(named, id);
    EXPECT_NE(dynamic_cast<WVArray*>(object(named)), nullptr);
    const int integer = model->createWVObject("/top/cycles");
    EXPECT_NE(dynamic_cast<WVOtherScalar*>(object(integer)), nullptr);

    // An unknown database fails silently, while an unknown object in a known database prints
    // exactly one warning.
    EXPECT_EQ(model->createWVObject("@nosuchdb/top/clk"), -1);
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(model->createWVObject("/top/nothing"), -1);
    EXPECT_EQ(console.lines,
              (std::vector<std::string>{
                  "WARNING: Simulation object /top/nothing was not found in the design.\n"}));
}

// From four names, the unknown database and the missing object both fail, so ids holds only the
// two created and ids[1] is /top/rst_n. The progress starts with the list size 4, reports 1 to 3,
// and sends no hide event. Only the missing object warns.
TEST_F(ModelTest, CreatesFromListsWithProgress) {
    Osk_Common::StringArray names;
    for (const char* n : {"/top/clk", "@nosuchdb/top/clk", "/top/missing", "/top/rst_n"})
        names.add(n);
    std::vector<int> ids;
    model->createWVObject(names, ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(object(ids[1])->getName().str(), "/top/rst_n");
    EXPECT_EQ(events.names, (std::vector<std::string>{"start:4", "value:1", "value:2", "value:3"}));
    EXPECT_EQ(console.lines.size(), 1u);

    events.names.clear();
    Tolvan::IReader* reader = database->getReader();
    Osk_Common::PtrArray<const Tolvan::IDataObj*> data;
    data.add(reader->findDataObject("/top/clk"));
    // A null entry gives no object: three entries give two ids, but the progress still counts all
    // three and ends with "hide".
    data.add(nullptr);
    data.add(reader->findDataObject("/top/cpu/pc"));
    ids.clear();
    model->createWVObject(data, ids);
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(events.names,
              (std::vector<std::string>{"start:3", "value:1", "value:2", "value:3", "hide"}));
}

// A divider is named "divider" plus its own id. "WVScalar" is not a special kind, so the call
// fails with -1.
TEST_F(ModelTest, SpecialObjectsAndClones) {
    const int id = model->createSpecialWVObject("divider");
    ASSERT_GT(id, 0);
    WVDataObject* divider = object(id);
    EXPECT_EQ(divider->getName().str(), "divider" + std::to_string(id));
    EXPECT_EQ(model->createSpecialWVObject("WVScalar"), -1);

    WVDataObject* group = object(model->createSpecialWVObject("group"));
    WVDataObject* clk = object(model->createWVObject("/top/clk"));
    model->addWVObject(group, nullptr, 0);
    model->addWVObject(clk, group, 0);
    // Cloning a group also clones its child, and the copy is registered under a new, larger id.
    // The cloned child is bound to the same data object as the original.
    WVDataObject* copy = model->cloneWVObject(group);
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(copy->getObjectID(), clk->getObjectID());
    EXPECT_EQ(object(copy->getObjectID()), copy);
    auto* copyGroup = dynamic_cast<WVCompound*>(copy);
    ASSERT_EQ(copyGroup->getSize(), 1);
    EXPECT_EQ(dataOf(copyGroup->getAt(0)), dataOf(clk));
    EXPECT_EQ(model->cloneWVObject(nullptr), nullptr);
}

// The anchor decides the place. In an empty group the object is appended, and position 0 puts it
// first. A non-compound anchor with 0 or 7 fails, while -1 puts the objects just before the anchor
// in its parent, giving the order b, c, d, a.
TEST_F(ModelTest, TreeEditing) {
    auto make = [&](const char* kind) { return object(model->createSpecialWVObject(kind)); };
    WVDataObject* g = make("group");
    WVDataObject* a = make("divider");
    WVDataObject* b = make("divider");
    WVDataObject* c = make("divider");
    WVDataObject* d = make("divider");
    auto* group = dynamic_cast<WVCompound*>(g);
    EXPECT_TRUE(model->addWVObject(g, nullptr, 0));
    EXPECT_TRUE(model->addWVObject(a, g, 0));  // empty group: appended
    EXPECT_TRUE(model->addWVObject(b, g, 0));  // first child
    EXPECT_EQ(group->getAt(0), b);
    EXPECT_FALSE(model->addWVObject(c, a, 0));  // not a compound
    EXPECT_FALSE(model->addWVObject(c, a, 7));
    EXPECT_TRUE(model->addWVObject(std::vector<WVDataObject*>{c, d}, a, -1));
    EXPECT_EQ(group->getIndex(c), 1);
    EXPECT_EQ(group->getIndex(d), 2);
    EXPECT_EQ(group->getIndex(a), 3);

    WVDataObject* array = object(model->createWVObject("/top/count8"));
    WVDataObject* e = make("divider");
    // Array elements cannot be added to, so nothing can be placed under a WVArray.
    EXPECT_FALSE(model->addWVObject(e, array, 0));  // elements cannot be added to
    // An index past the end appends: the group holds 4 children, so e lands at index 4.
    EXPECT_TRUE(model->insertWVObjectAt(g, 99, e));
    EXPECT_EQ(group->getAt(4), e);
    // Removes the range from c to d, taking the group from 5 children to 3.
    EXPECT_TRUE(model->removeWVObject(c, d));
    EXPECT_EQ(group->getSize(), 3);
    EXPECT_FALSE(model->removeWVObject(c));  // the range keeps the parent link; not a child now
    // With no object id the parent is the configuration itself. For the divider a, 1 gives its
    // group and 0 gives no parent.
    EXPECT_EQ(model->getAddParent(-1, 0), model->getConfiguration());
    EXPECT_EQ(model->getAddParent(a->getObjectID(), 1), group);
    EXPECT_EQ(model->getAddParent(a->getObjectID(), 0), nullptr);
    // None of these edits marks the model as modified.
    EXPECT_FALSE(model->isModified());
}

// A read the viewer stops half way leaves the model as it was: the same rows,
// the same markers, no new database reference; a read let through replaces them.
TEST_F(ModelTest, AStoppedReadLeavesTheModelAsItWas) {
    // The file: 60 rows and a marker at 40 ns.
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/model_stopped.wcfg";
    {
        // A second model over the same databases writes the file the test reads back.
        Model writer(databases, console);
        writer.getDbRefList().getAutoDbRef();
        for (int i = 0; i < 60; ++i)
            writer.addWVObject(writer.getWVDataObject(writer.createWVObject("/top/clk")), nullptr,
                               1);
        Marker at40(40 * kNs, "");
        writer.addMarker(&at40);
        ASSERT_TRUE(writer.write(path));
        // Removes the local marker from the writer model before at40 is destroyed, which happens
        // before writer is destroyed.
        writer.deleteMarker(&at40);
    }
    // The model before: one row and a marker at 7 ns.
    model->addWVObject(object(model->createWVObject("/top/clk")), nullptr, 1);
    Marker at7(7 * kNs, "");
    model->addMarker(&at7);
    // Puts row names, marker times and the number of database references into one string, so a
    // single comparison catches a change in any of them.
    auto shape = [](const Model& m) {
        std::string text;
        for (int i = 0; i < m.getConfiguration()->getSize(); ++i)
            text += m.getConfiguration()->getAt(i)->getName().str() + ";";
        for (const Marker* marker : m.getConfiguration()->getMarkers())
            text += "@" + std::to_string(marker->getTime()) + ";";
        return text + std::to_string(m.getDbRefList().getNumDbRefs()) + " refs";
    };
    const std::string before = shape(*model);

    std::vector<std::pair<int, int>> told;
    // Records every call and returns false once done reaches 20, which stops the read. The calls
    // therefore run from (0, 60) to (20, 60).
    auto stopAt20 = [&](int done, int total) {
        told.emplace_back(done, total);
        return done < 20;
    };
    OskReporter reporter;
    // A stopped read returns false but is not an error: the reporter stays clean and the model is
    // unchanged.
    EXPECT_FALSE(model->read(path, reporter, false, stopAt20));
    EXPECT_FALSE(reporter.hasError()) << reporter.getErrorText().str();
    EXPECT_EQ(shape(*model), before);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), std::make_pair(0, 60));
    EXPECT_EQ(told.back(), std::make_pair(20, 60));
    EXPECT_EQ(dataOf(model->getConfiguration()->getAt(0)),
              database->getReader()->findDataObject("/top/clk"));  // still bound

    // A model whose automatic reference the read would make: it is taken back.
    Model fresh(databases, console);
    EXPECT_FALSE(fresh.read(path, reporter, false, stopAt20));
    EXPECT_EQ(fresh.getDbRefList().getNumDbRefs(), 0);
    EXPECT_EQ(fresh.getConfiguration()->getSize(), 0);

    told.clear();
    // The callback never stops this read, so the 60 rows and the 40 ns marker replace the one row
    // and the 7 ns marker. The callback is called 60 times.
    EXPECT_TRUE(model->read(path, reporter, false, [&](int done, int total) {
        told.emplace_back(done, total);
        return true;
    }));
    EXPECT_EQ(model->getConfiguration()->getSize(), 60);
    ASSERT_EQ(model->getConfiguration()->getMarkers().getSize(), 1);
    EXPECT_EQ(model->getConfiguration()->getMarkers()[0]->getTime(), 40 * kNs);
    EXPECT_EQ(told.size(), 60u);
}

// Each added marker sends one "vertical" event.
TEST_F(ModelTest, MarkerQueries) {
    Marker m100(100, "a"), m200(200, "b"), other100(100, "c");
    model->addMarker(&m100);
    model->addMarker(&m200);
    EXPECT_EQ(events.names, (std::vector<std::string>{"vertical", "vertical"}));
    // At 150 both markers are exactly 50 away. A tolerance of 49 reaches neither.
    EXPECT_EQ(model->findMarker(150, 50), &m100);  // ties go to the earlier marker
    EXPECT_EQ(model->findMarker(150, 49), nullptr);
    EXPECT_EQ(model->findNextMarker(100), &m200);  // a marker at the time itself is skipped
    EXPECT_EQ(model->findPreviousMarker(200), &m100);
    EXPECT_EQ(model->findPreviousMarker(100), nullptr);
    EXPECT_TRUE(model->hasNextMarker(150));
    EXPECT_FALSE(model->hasNextMarker(200));
    EXPECT_TRUE(model->hasPreviousMarker(101));
    // other100 shares the time 100 with m100, yet the search from 50 still returns m100, the one
    // added first.
    model->addMarker(&other100);
    EXPECT_EQ(model->findNextMarker(50), &m100);
    model->deleteAllMarkers();
    EXPECT_EQ(model->findMarker(100, 0), nullptr);
}

// The clock starts at 0 and rises to '1' at 5 ns.
TEST_F(ModelTest, TransitionsAreClampedToTheLatestTime) {
    WVDataObject* clk = object(model->createWVObject("/top/clk"));
    const int64_t latest = database->getLatestTime();
    ASSERT_GT(latest, 0);
    std::vector<Tolvan::Transition> out;
    // out is reused across calls, and each call replaces its contents: the third window yields
    // exactly two entries.
    model->getTransitions(clk, 0, 30 * kNs, 0, Tolvan::ValueFormat(), out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0].time, 0);
    EXPECT_EQ(out[1].time, 5 * kNs);
    EXPECT_EQ(out[1].value.getLogic(), '1');
    EXPECT_NE(out.back().value.getKind(), Tolvan::Value::None);  // the window ends before the data

    // A window running past the data ends with an entry at the latest time whose value has kind
    // None. Every earlier entry lies before the latest time.
    model->getTransitions(clk, latest - 20 * kNs, latest + 100 * kNs, 0, Tolvan::ValueFormat(),
                          out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().time, latest);  // end of data
    EXPECT_EQ(out.back().value.getKind(), Tolvan::Value::None);
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        EXPECT_LT(out[i].time, latest);

    // A window after the data: what was in effect before it, then the end of data.
    model->getTransitions(clk, latest + kNs, latest + 2 * kNs, 0, Tolvan::ValueFormat(), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_LT(out[0].time, latest);
    EXPECT_EQ(out[1].time, latest);
    EXPECT_EQ(out[1].value.getKind(), Tolvan::Value::None);

    WVDataObject* divider = object(model->createSpecialWVObject("divider"));
    // An object with no data gives one entry of kind None.
    model->getTransitions(divider, 0, 100, 0, Tolvan::ValueFormat(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].value.getKind(), Tolvan::Value::None);

    EXPECT_EQ(model->getNextTransitionTime(clk, 0), 5 * kNs);
    EXPECT_EQ(model->getPrevTransitionTime(clk, 5 * kNs), 0);  // none before: 0
    EXPECT_EQ(model->getPrevTransitionTime(clk, 12 * kNs), 10 * kNs);
    // last is the clock's final transition, so the next time after it is the end of data.
    const int64_t last = model->getPrevTransitionTime(clk, latest + 1);
    EXPECT_EQ(model->getNextTransitionTime(clk, last), latest);
    // An object with no data answers with the time it was given.
    EXPECT_EQ(model->getNextTransitionTime(divider, 42), 42);
    EXPECT_EQ(model->getLatestTime(), latest);
}

// An 8-bit counter at 200 ns: binary gives 8 characters and hexadecimal fewer.
TEST_F(ModelTest, ValueRadixFollowsTheObjectUnlessDefault) {
    WVDataObject* count = object(model->createWVObject("/top/count8"));
    WVDataObject* clk = object(model->createWVObject("/top/clk"));
    const int64_t t = 200 * kNs;
    const Tolvan::Value hex = model->getValue(count, t, Tolvan::RadixHexadecimal);
    const Tolvan::Value bin = model->getValue(count, t, Tolvan::RadixBinary);
    EXPECT_EQ(hex.getKind(), Tolvan::Value::String);
    EXPECT_EQ(bin.getString().size(), 8u);
    EXPECT_LT(hex.getString().size(), 8u);
    // Once the object has its own radix, that radix wins over the requested hexadecimal. A
    // single-bit signal stays a Logic value whatever radix is asked for.
    count->setProperty("Radix", "BINARYRADIX");
    EXPECT_EQ(model->getValue(count, t, Tolvan::RadixHexadecimal).getString(), bin.getString());
    const Tolvan::Value bit = model->getValue(clk, t, Tolvan::RadixHexadecimal);
    EXPECT_EQ(bit.getKind(), Tolvan::Value::Logic);
}

// Closing the database clears the reference's database and unbinds every bridge object, including
// one never put in the tree. It sends exactly one "disconnected" event.
TEST_F(ModelTest, RebindsWhenTheDatabaseClosesAndConnectsAgain) {
    WVDataObject* clk = object(model->createWVObject("/top/clk"));
    WVDataObject* count = object(model->createWVObject("/top/count8"));
    WVDataObject* outside = object(model->createWVObject("/top/rst_n"));  // never put in the tree
    model->addWVObject(std::vector<WVDataObject*>{clk, count}, nullptr, 0);
    IDbRef* ref = dynamic_cast<WVBridgeData*>(clk)->getDbRef();
    ASSERT_NE(ref, nullptr);
    events.names.clear();

    database->close();
    // Cleared so the fixture's destructor does not close the closed database; it is set again
    // below.
    database = nullptr;
    EXPECT_EQ(ref->getDatabase(), nullptr);
    EXPECT_EQ(dataOf(clk), nullptr);
    EXPECT_EQ(dataOf(count), nullptr);
    EXPECT_EQ(dataOf(outside), nullptr);  // its reader is gone
    EXPECT_EQ(events.names, (std::vector<std::string>{"disconnected"}));
    std::vector<Tolvan::Transition> out;
    model->getTransitions(clk, 0, 100, 0, Tolvan::ValueFormat(), out);
    // Unbound, the clock answers like an object without data: one entry.
    EXPECT_EQ(out.size(), 1u);

    database = FakeDatabase::getInstance();
    databases.addDatabase(database);
    // Setting a new database on the reference sends "update" and rebinds the tree's objects to the
    // new reader's data objects.
    ref->setDatabase(database);
    EXPECT_EQ(events.names.back(), "update");
    ASSERT_NE(dataOf(clk), nullptr);
    EXPECT_EQ(dataOf(clk), database->getReader()->findDataObject("/top/clk"));
    EXPECT_NE(dataOf(count), nullptr);
}

// /top/cycles is an integer signal, which createWVObject makes a WVOtherScalar. Here a logic
// object is forced onto it, given the automatic reference and placed after the divider first, at
// index 1 of the group.
TEST_F(ModelTest, ObjectOfAnIncompatibleClassIsReplacedInPlace) {
    WVDataObject* group = object(model->createSpecialWVObject("group"));
    model->addWVObject(group, nullptr, 0);
    WVDataObject* first = object(model->createSpecialWVObject("divider"));
    model->addWVObject(first, group, 0);
    // A logic object under the name of an integer signal, as an old file might hold.
    WVDataObject* wrong = WVDataObjectFactory::getInstance().create("logic");
    wrong->setName("/top/cycles");
    model->getConfiguration()->addWVObject(wrong);
    IDbRef* ref = model->getDbRefList().getAutoDbRef();
    dynamic_cast<WVBridgeData*>(wrong)->setDbRef(ref);
    model->addWVObject(wrong, first, 1);

    // The rebind replaces the logic object with a WVOtherScalar of the same name at the same
    // index. The old id no longer resolves and the new id does.
    ref->setDatabase(database);  // connects again: the model rebinds everything
    auto* g = dynamic_cast<WVCompound*>(group);
    ASSERT_EQ(g->getSize(), 2);
    WVDataObject* replacement = g->getAt(1);
    EXPECT_NE(replacement, wrong);
    EXPECT_NE(dynamic_cast<WVOtherScalar*>(replacement), nullptr);
    EXPECT_EQ(replacement->getName().str(), "/top/cycles");
    EXPECT_EQ(model->getWVDataObject(wrong->getObjectID()), nullptr);
    EXPECT_EQ(model->getWVDataObject(replacement->getObjectID()), replacement);
}

// Adding the traced objects fills many rows with a single "update" event and sets the model's
// precision from the reader's.
TEST_F(ModelTest, AddsTracedObjects) {
    model->addTracedObjects();
    EXPECT_EQ(events.names, (std::vector<std::string>{"update"}));
    Configuration* config = model->getConfiguration();
    ASSERT_GT(config->getSize(), 10);
    EXPECT_EQ(config->getAt(0)->getName().str(),
              "/top/clk");  // the first top module's first signal
    EXPECT_EQ(model->getPrecision().getPower(), database->getReader()->getPrecision() + 15);
}

// Without a database behind the automatic reference there is nothing to add: no event.
TEST(ModelWithoutDataTest, AddTracedObjectsSendsNothing) {
    // The list is empty, so the automatic reference has no database: no rows and no event.
    RecordingFileFactory factory;
    RecordingLiaison liaison;
    RecordingConsole console;
    DatabaseList databases{factory, liaison};  // empty: the factory finds nothing either
    Model model(databases, console);
    EventLog events;
    events.describe = eventName;
    model.attach(&events);
    model.addTracedObjects();
    EXPECT_TRUE(events.names.empty());
    EXPECT_EQ(model.getConfiguration()->getSize(), 0);
    // events is declared after model and so destroyed first; detaching keeps the model from
    // pointing at a destroyed log.
    model.detach(&events);
}

// The walk keeps its own stack: a design nested 140 000 scopes deep (a
// recursive walk overflows the stack) adds its objects, each scope's child
// scopes' signals before the scopes below them.
TEST(ModelDeepTest, AddsTracedObjectsOfADesignNestedThousandsOfScopesDeep) {
    // /top holds signal a, a chain of 140 000 scopes named s with deep at its bottom, and a
    // sibling scope t with c. innermost grows with the chain to give deep's expected full name.
    constexpr int kDepth = 140000;
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/model_deep.wdb";
    std::string innermost = "/top";
    {
        Tolvan::WdbWriter writer(path);
        const auto logic = writer.logicType();
        writer.beginScope("top");
        const auto a = writer.addSignal("a", logic);
        for (int i = 0; i < kDepth; ++i) {
            writer.beginScope("s");
            innermost += "/s";
        }
        const auto deep = writer.addSignal("deep", logic);
        for (int i = 0; i < kDepth; ++i)
            writer.endScope();
        writer.beginScope("t");
        const auto c = writer.addSignal("c", logic);
        writer.endScope();
        writer.endScope();
        // Each signal gets one value at time 0, so all three have data.
        for (const auto id : {a, deep, c})
            writer.appendLogic(id, 0, "1");
        writer.setLatestTime(10 * kNs);
        writer.finish();
    }
    RecordingFileFactory factory;
    RecordingLiaison liaison;
    RecordingConsole console;
    DatabaseList databases(factory, liaison);
    IDatabase* database = StaticDatabase::getInstance(path);
    databases.addDatabase(database);
    {
        Model model(databases, console);
        model.getDbRefList().getAutoDbRef();
        model.addTracedObjects();
        const Configuration* config = model.getConfiguration();
        std::vector<std::string> names;
        for (int i = 0; i < config->getSize(); ++i)
            names.push_back(config->getAt(i)->getName().str());
        EXPECT_EQ(names, (std::vector<std::string>{"/top/a", "/top/t/c", innermost + "/deep"}));
    }
    // Closed only after the model's scope has ended.
    database->close();
}

// setDbRef(nullptr) leaves the data object bound with no reference. The query then throws an
// AssertException naming the component and source file, and out, which held 3 entries, is still
// cleared.
TEST_F(ModelTest, ABoundObjectWithoutDatabaseIsABrokenInvariant) {
    WVDataObject* clk = object(model->createWVObject("/top/clk"));
    auto* bridge = dynamic_cast<WVBridgeData*>(clk);
    bridge->setDbRef(nullptr);  // keeps its data object
    std::vector<Tolvan::Transition> out(3);
    try {
        model->getTransitions(clk, 0, 100, 0, Tolvan::ValueFormat(), out);
        FAIL() << "no exception";
    } catch (const Orvo::AssertException& e) {
        EXPECT_EQ(e.getComponent(), "Simulator");
        EXPECT_EQ(e.getSourceFile(), "Osk_Model_Model");
    }
    EXPECT_TRUE(out.empty());
}

// Data that a result file holds damaged: the data queries show the reason on
// the console, once, and answer as if there were no data.
TEST(ModelDataTest, DamagedDataIsOneConsoleWarning) {
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/model_damaged.wdb";
    {
        Tolvan::WdbWriter writer(path);
        writer.setPrecision(0);
        writer.beginScope("chip");
        const auto clk = writer.addSignal("clk", writer.logicType());
        writer.endScope();
        // 5000 alternating clock values every 5 ns give the file more than one data block.
        for (int i = 0; i < 5000; ++i)
            writer.appendLogic(clk, i * 5 * kNs, i % 2 ? "1" : "0");
        writer.setLatestTime(25000 * kNs);
        writer.finish();
    }
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(160);  // the first byte of the first block
        char byte = 0;
        file.get(byte);
        file.seekp(160);
        // XOR with 0x10 flips one bit, so the byte is surely changed.
        file.put(static_cast<char>(byte ^ 0x10));
    }
    RecordingFileFactory factory;
    RecordingLiaison liaison;
    RecordingConsole console;
    DatabaseList databases(factory, liaison);
    IDatabase* database = StaticDatabase::getInstance(path);
    databases.addDatabase(database);
    Model model(databases, console);
    WVDataObject* obj = model.getWVDataObject(model.createWVObject("/chip/clk"));
    ASSERT_NE(obj, nullptr);
    model.addWVObject(obj, nullptr, 0);
    std::vector<Tolvan::Transition> out;
    // Three repaints, a value query and a next-transition query all meet the damaged block. Only
    // one warning is printed, the value is empty, and the next transition is reported at the
    // latest time.
    for (int repaint = 0; repaint < 3; ++repaint)
        model.getTransitions(obj, 0, 100 * kNs, 0, Tolvan::ValueFormat(), out);
    EXPECT_TRUE(model.getValue(obj, 7 * kNs, Tolvan::RadixDefault).isEmpty());
    EXPECT_EQ(model.getNextTransitionTime(obj, 7 * kNs), model.getLatestTime());
    EXPECT_EQ(console.all(), "WARNING: The file " + path +
                                 " is corrupt (data of /chip/clk: damaged block 0 of 2)\n");
    database->close();
}

// The file is removed first so a leftover from another run cannot be read.
TEST(ModelLiveTest, ALiveDatabaseTurningStaticRebindsToTheNewReader) {
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/model_live_run.wdb";
    std::remove(path.c_str());
    RecordingFileFactory factory;
    RecordingLiaison liaison;
    RecordingConsole console;
    DatabaseList databases(factory, liaison);
    {
        // A run in progress: the engine writes through a writer whose reader is live.
        Tolvan::WdbWriter writer(path);
        writer.setPrecision(0);
        writer.beginScope("chip");
        const auto clk = writer.addSignal("clk", writer.logicType());
        writer.endScope();
        for (int i = 0; i < 10; ++i)
            writer.appendLogic(clk, i * 5 * kNs, i % 2 ? "1" : "0");
        writer.setLatestTime(50 * kNs);
        Tolvan::IReader* live = writer.getReader();

        // No control is passed; the database reads through the writer's live reader.
        LiveDatabase* database = LiveDatabase::getInstance(path, nullptr, live);
        databases.addDatabase(database);
        Model model(databases, console);
        EventLog events;
        events.describe = eventName;
        model.attach(&events);
        WVDataObject* obj = model.getWVDataObject(model.createWVObject("/chip/clk"));
        ASSERT_NE(obj, nullptr);
        model.addWVObject(obj, nullptr, 0);  // rebinding walks the tree
        const Tolvan::IDataObj* before = dynamic_cast<WVBridgeData*>(obj)->getDataObject();
        ASSERT_EQ(before, live->findDataObject("/chip/clk"));

        // Finishing the file and converting gives the database a new reader. The object is rebound
        // to that reader's data object with an "update" event, and the database's type stays Live.
        writer.finish();  // the run ends: its result file is complete
        database->convertToStatic();
        Tolvan::IReader* reader = database->getReader();
        ASSERT_NE(reader, live);
        const Tolvan::IDataObj* after = dynamic_cast<WVBridgeData*>(obj)->getDataObject();
        EXPECT_EQ(after, reader->findDataObject("/chip/clk"));
        EXPECT_EQ(events.names.back(), "update");
        EXPECT_EQ(database->getType(), IDatabase::Live);
        // Detached while events still exists.
        model.detach(&events);
        database->close();
    }
    std::remove(path.c_str());
}

namespace {

// The sample's reader, with some objects a running simulation cannot record.
class PartlyTraceableReader : public OskTest::ForwardingReader {
public:
    // Forwards every call to the real reader, except that isTraceable is false for any full name
    // in the list. setUntraceable replaces the list.
    explicit PartlyTraceableReader(Tolvan::IReader& real)
        : ForwardingReader(real) {}
    void setUntraceable(std::vector<std::string> names) { m_untraceable = std::move(names); }

    bool isTraceable(const Tolvan::IDataObj* obj) const override {
        const std::string name = obj->getFullName().str();
        for (const std::string& u : m_untraceable) {
            if (name == u)
                return false;
        }
        return ForwardingReader::isTraceable(obj);
    }

private:
    std::vector<std::string> m_untraceable;
};

}  // namespace

// A live database whose control reports the time 1000 ns, read through the wrapper over the
// sample's reader.
TEST(ModelLiveTest, TraceabilityIsCheckedInALiveDatabase) {
    RecordingFileFactory factory;
    RecordingLiaison liaison;
    RecordingConsole console;
    DatabaseList databases(factory, liaison);
    IDatabase* sample = FakeDatabase::getInstance();
    PartlyTraceableReader reader(*sample->getReader());
    OskTest::StatusOnlyControl control;
    control.status.time = 1000 * kNs;
    LiveDatabase* live = LiveDatabase::getInstance("run_live.wdb", &control, &reader);
    live->updateLatestTime();
    databases.addDatabase(live);
    {
        Model model(databases, console);
        // Not traceable itself, in a traceable scope: found, and the scope is traced.
        reader.setUntraceable({"/top/cpu/pc"});
        // An untraceable object in a traceable scope is still found, and its scope is traced
        // through the control, with no warning.
        EXPECT_GT(model.createWVObject("/top/cpu/pc"), 0);
        ASSERT_EQ(control.traced.size(), 1u);
        EXPECT_EQ(control.traced[0]->getFullName().str(), "/top/cpu");
        EXPECT_TRUE(console.lines.empty());

        // Nothing traceable up to the root: the warning, and no object.
        reader.setUntraceable({"/top/cpu/alu/result", "/top/cpu/alu", "/top/cpu", "/top"});
        // When no scope up to the root is traceable, the result is -1, a "not traceable" warning,
        // and nothing more traced.
        EXPECT_EQ(model.createWVObject("/top/cpu/alu/result"), -1);
        EXPECT_EQ(console.lines,
                  (std::vector<std::string>{"WARNING: Simulation object /top/cpu/alu/result was "
                                            "not traceable in the design.\n"}));
        EXPECT_EQ(control.traced.size(), 1u);
    }
    // The live database is closed first, since its reader forwards to the sample's reader.
    live->close();
    sample->close();
}
