#include <Osk_Model/DbRefList.h>

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRef.h>
#include <Osk_Model/DbRefParams.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/TopModuleList.h>

#include "DbTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace Osk_Model;
using dbtest::RecordingFactory;
using dbtest::RecordingLiaison;
using dbtest::RecordingObserver;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

DbRefParams params(bool isAuto, const char* path) {
    return DbRefParams(isAuto, TopModuleList(), path);
}

class DbRefListTest : public testing::Test {
protected:
    void SetUp() override { refs->attach(&events); }
    void TearDown() override {
        refs.reset();
        while (list.getNumDatabases() > 0)
            list.getDatabase(0)->close();
    }

    // A database over the sample data at its own path, added (and active).
    FakeDatabase* addDb(const char* name, const char* path) {
        FakeDatabase* db = FakeDatabase::getInstance();
        db->setName(name);
        db->setPath(path);
        list.addDatabase(db);
        return db;
    }

    RecordingFactory factory;
    RecordingLiaison liaison;
    DatabaseList list{factory, liaison};
    std::unique_ptr<DbRefList> refs = std::make_unique<DbRefList>(list);
    RecordingObserver events;
};

}  // namespace

TEST(DbRefParamsTest, DefaultIsAutoWithNothingMeant) {
    const DbRefParams p;
    EXPECT_TRUE(p.isAuto);
    EXPECT_TRUE(p.path.IsEmpty());
    EXPECT_TRUE(p.topModuleList.getHashString().IsEmpty());
}

TEST_F(DbRefListTest, IdentifiersAreUniqueAndGeneratedPositive) {
    struct Case {
        const char* name;
        std::vector<int> requested;
        std::vector<int> given;
    };
    const Case kCases[] = {
        {"firstGenerated", {0}, {1}},
        {"takenGetsNextFree", {1, 7, 7}, {1, 7, 8}},
        {"freeKept", {3, 1, 0}, {3, 1, 4}},
        {"negativeKept", {-2, 0, -2}, {-2, 1, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DbRefList caseRefs(list);
        std::vector<int> given;
        for (int id : c.requested)
            given.push_back(caseRefs.createDbRef(params(false, "run/x.wdb"), false, id)->getId());
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(caseRefs.getNumDbRefs(), static_cast<int>(c.given.size()));
        EXPECT_EQ(caseRefs.getDbRefById(c.given.back()),
                  caseRefs.getDbRef(caseRefs.getNumDbRefs() - 1));
        EXPECT_EQ(caseRefs.getDbRefById(99), nullptr);
        EXPECT_EQ(caseRefs.getDbRef(-1), nullptr);
    }
}

TEST_F(DbRefListTest, OnlyTheFirstAutomaticReferenceStaysAutomatic) {
    IDbRef* first = refs->createDbRef(params(true, "run/x.wdb"), false, 0);
    IDbRef* second = refs->createDbRef(params(true, "run/y.wdb"), false, 0);
    EXPECT_TRUE(first->isAuto());
    EXPECT_FALSE(second->isAuto());
    EXPECT_EQ(refs->getAutoDbRef(), first);
    EXPECT_THAT(events.getLines(), ElementsAre("ConnectTypeChanged 2"));
    // Not connected: the factory had nothing for either path.
    EXPECT_THAT(factory.getCalls(), ElementsAre("openSimulation|run/x.wdb|null|true",
                                                "openSimulation|run/y.wdb|null|true"));
    EXPECT_FALSE(refs->isConnected());
    events.clear();
    second->setAuto(false);  // unchanged: nothing sent
    EXPECT_THAT(events.getLines(), IsEmpty());
}

TEST_F(DbRefListTest, ReferencesConnectThroughTheList) {
    EXPECT_TRUE(refs->isConnected()) << "no references";
    FakeDatabase* a = addDb("a", "run/a.wdb");
    IDbRef* ref = refs->createDbRef(params(false, "run/a.wdb"), false, 0);
    EXPECT_EQ(ref->getDatabase(), a);
    EXPECT_EQ(ref->getPath().str(), "run/a.wdb");
    EXPECT_TRUE(ref->getTopModuleList().getHashString() == a->getTopModuleList().getHashString());
    EXPECT_THAT(events.getLines(), ElementsAre("DbConnected 1"));
    EXPECT_TRUE(refs->isConnected());
    // Another path with a database active asks the user; connecting to the
    // existing one connects the reference to it and takes over its path.
    liaison.choices.push_back(0);
    IDbRef* other = refs->createDbRef(params(false, "elsewhere/b.wdb"), false, 0);
    EXPECT_EQ(other->getDatabase(), a);
    EXPECT_EQ(other->getPath().str(), "run/a.wdb");
    EXPECT_EQ(liaison.calls.size(), 1u);
    // With useActive no question is asked.
    IDbRef* third = refs->createDbRef(params(false, "elsewhere/c.wdb"), true, 0);
    EXPECT_EQ(third->getDatabase(), a);
    EXPECT_EQ(liaison.calls.size(), 1u);
}

TEST_F(DbRefListTest, ClosingADatabaseDisconnectsEveryReferenceToIt) {
    FakeDatabase* a = addDb("a", "run/a.wdb");
    FakeDatabase* b = addDb("b", "run/b.wdb");
    IDbRef* first = refs->createDbRef(params(false, "run/a.wdb"), false, 0);
    IDbRef* toB = refs->createDbRef(params(false, "run/b.wdb"), false, 0);
    IDbRef* second = refs->createDbRef(params(false, "run/a.wdb"), false, 0);
    events.clear();
    a->close();
    EXPECT_THAT(events.getLines(), ElementsAre("DbDisconnected 1", "DbDisconnected 3"));
    EXPECT_EQ(first->getDatabase(), nullptr);
    EXPECT_EQ(second->getDatabase(), nullptr);
    EXPECT_EQ(toB->getDatabase(), b);
    EXPECT_EQ(first->getPath().str(), "run/a.wdb") << "still says what it means";
    EXPECT_FALSE(refs->isConnected());
    // A database added later connects nothing.
    addDb("a again", "run/a.wdb");
    EXPECT_EQ(first->getDatabase(), nullptr);
    // setDatabase(null) disconnects by hand.
    events.clear();
    toB->setDatabase(nullptr);
    EXPECT_THAT(events.getLines(), ElementsAre("DbDisconnected 2"));
    EXPECT_EQ(b->getNumObservers(), 1) << "only the list still observes it";
}

TEST_F(DbRefListTest, LookUpsByNamePathAndModules) {
    FakeDatabase* a = addDb("a", "run/a.wdb");
    FakeDatabase* b = addDb("b", "run/b.wdb");
    list.setActiveDatabase(a);
    // An empty name: the automatic reference, made on the active database.
    IDbRef* autoRef = refs->getDbRefByName("");
    ASSERT_NE(autoRef, nullptr);
    EXPECT_TRUE(autoRef->isAuto());
    EXPECT_EQ(autoRef->getDatabase(), a);
    EXPECT_EQ(refs->getDbRefByName("a"), autoRef);
    // A listed database not referred to yet gets a reference of its own.
    IDbRef* toB = refs->getDbRefByName("b");
    ASSERT_NE(toB, nullptr);
    EXPECT_EQ(toB->getDatabase(), b);
    EXPECT_FALSE(toB->isAuto());
    EXPECT_EQ(toB->getId(), 2);
    EXPECT_EQ(refs->getDbRefByName("b"), toB);
    EXPECT_EQ(refs->getDbRefByName("c"), nullptr);
    EXPECT_EQ(refs->getNumDbRefs(), 2);
    // Paths match exactly; modules always give the automatic reference.
    EXPECT_EQ(refs->getDbRefByPath("run/b.wdb"), toB);
    EXPECT_EQ(refs->getDbRefByPath("run/B.wdb"), nullptr);
    EXPECT_EQ(refs->getDbRefByTopModuleList(b->getTopModuleList()), autoRef);
    EXPECT_THAT(liaison.calls, IsEmpty());
}

TEST_F(DbRefListTest, AutomaticReferenceWithoutActiveDatabaseStaysUnconnected) {
    IDbRef* autoRef = refs->getAutoDbRef();
    ASSERT_NE(autoRef, nullptr);
    EXPECT_TRUE(autoRef->isAuto());
    EXPECT_EQ(autoRef->getDatabase(), nullptr);
    EXPECT_EQ(refs->getAutoDbRef(), autoRef);
    EXPECT_THAT(factory.getCalls(), ElementsAre("openSimulation||null|true"));
}

TEST_F(DbRefListTest, ImportFindsOrCreates) {
    addDb("a", "run/a.wdb");
    IDbRef* toA = refs->importDbRef(params(false, "run/a.wdb"), false, 5);
    EXPECT_EQ(toA->getId(), 5);
    EXPECT_EQ(refs->importDbRef(params(false, "run/a.wdb"), false, 9), toA);
    // An empty path means the automatic reference, whatever the modules.
    IDbRef* autoRef = refs->importDbRef(params(false, ""), false, 9);
    EXPECT_EQ(autoRef, refs->getAutoDbRef());
    EXPECT_EQ(autoRef->getId(), 6);
    // From another list: its parameters and identifier.
    DbRefList other(list);
    IDbRef* foreign = other.createDbRef(params(false, "run/z.wdb"), false, 42);
    IDbRef* imported = refs->importDbRef(foreign, false);
    EXPECT_EQ(imported->getId(), 42);
    EXPECT_EQ(imported->getPath().str(), "run/z.wdb");
    EXPECT_EQ(refs->importDbRef(foreign, false), imported);
}

TEST_F(DbRefListTest, ReferencesSurviveTheirDatabaseAndMayDieDuringItsClose) {
    FakeDatabase* a = addDb("a", "run/a.wdb");
    refs->createDbRef(params(false, "run/a.wdb"), false, 0);
    refs->createDbRef(params(false, "run/a.wdb"), false, 0);
    // The model drops its whole configuration when the first reference
    // disconnects; the second must not be called any more.
    struct Dropper : Osk_Common::Observer {
        bool update(const Osk_Common::Event* event) override {
            if (dynamic_cast<const IDbRef::DbDisconnectedEvent*>(event))
                owned.reset();
            return true;
        }
        std::unique_ptr<DbRefList> owned;
    } dropper;
    dropper.owned = std::move(refs);
    dropper.owned->attach(&dropper);
    EXPECT_EQ(a->getNumObservers(), 3);
    a->close();
    EXPECT_EQ(dropper.owned, nullptr);
    refs = std::make_unique<DbRefList>(list);
}

// A stopped read takes back the references it made: the later ones go, the
// databases no longer hear of them, and a removed automatic reference is
// made anew on the next use.
TEST_F(DbRefListTest, RemovingTheLatestReferences) {
    addDb("a", "run/a.wdb");
    FakeDatabase* b = addDb("b", "run/b.wdb");
    IDbRef* kept = refs->getAutoDbRef();
    refs->createDbRef(params(false, "run/b.wdb"), false, 0);
    refs->createDbRef(params(false, "run/a.wdb"), false, 0);
    // b, the active database, is heard by the list, the automatic reference and one more.
    ASSERT_EQ(b->getNumObservers(), 3);
    refs->removeDbRefsFrom(1);
    ASSERT_EQ(refs->getNumDbRefs(), 1);
    EXPECT_EQ(refs->getDbRef(0), kept);
    EXPECT_EQ(b->getNumObservers(), 2);
    EXPECT_EQ(refs->getAutoDbRef(), kept);
    refs->removeDbRefsFrom(5);  // nothing beyond the end
    EXPECT_EQ(refs->getNumDbRefs(), 1);

    refs->removeDbRefsFrom(0);
    EXPECT_EQ(refs->getNumDbRefs(), 0);
    IDbRef* made = refs->getAutoDbRef();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isAuto());
    EXPECT_EQ(refs->getNumDbRefs(), 1);
}
