/*
 * Checks DatabaseList through its events: each test adds FakeDatabase instances over the sample
 * data, renames, closes or activates them, and compares the lines written by the RecordingObserver
 * attached to the list with the expected order. The fixture's factory and liaison let a test
 * script what opening an unknown path returns and what the user answers, then check the calls the
 * list made to each. The list leaves closing to its owners, so each test or TearDown closes what
 * it made. The lifetime tests check that a destroyed list stops observing its databases, and that
 * closing a database from inside the list's own events leaves the list consistent.
 */
#include <Osk_Model/DatabaseList.h>

#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/FakeDatabaseList.h>
#include <Osk_Model/TopModuleList.h>

#include "DbTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Osk_Model;
using dbtest::RecordingFactory;
using dbtest::RecordingLiaison;
using dbtest::RecordingObserver;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The exact line the liaison records for the three-way question asked when a path is not listed
// while another database is active; answers 0, 1 and 2 pick connect, open associated and cancel,
// as the UnknownPath cases show.
const char kConnectDialog[] =
    "askChoice|Connect to Database|There is already a database open which is different from the "
    "one associated with the .wcfg file.  Do you wish to (1) connect to the existing database, "
    "(2) close the existing database and open  the associated database, or (3) cancel the "
    "opening of the .wcfg file?|Connect to Existing|Open Associated|Cancel";

// A database over the sample data, renamed and moved so that tests can tell
// databases apart by name and path.
FakeDatabase* sampleDb(const char* name, const char* path = "fakepath/fake.wdb") {
    // Each call gives a distinct database over the same sample data (the tests compare their
    // pointers), so name and path are what tell them apart.
    FakeDatabase* db = FakeDatabase::getInstance();
    db->setName(name);
    db->setPath(path);
    return db;
}

class DatabaseListTest : public testing::Test {
protected:
    // Only list-level events reach this recorder; events of member databases show up as lines
    // starting with "Forwarded".
    void SetUp() override { list.attach(&events); }
    // This loop ends only because each successful close removes the database from the list, so a
    // test that attaches a refusing observer must detach it before TearDown.
    void TearDown() override {
        // The list closes nothing; the test's databases are closed here.
        while (list.getNumDatabases() > 0)
            list.getDatabase(0)->close();
    }

    RecordingFactory factory;
    RecordingLiaison liaison;
    // Members are built in declaration order, so factory and liaison must be declared before the
    // list that takes them by reference.
    DatabaseList list{factory, liaison};
    RecordingObserver events;
};

}  // namespace

TEST_F(DatabaseListTest, SameNamesGetNumberedAndTheLastAddedIsActive) {
    FakeDatabase* a = sampleDb("top");
    FakeDatabase* b = sampleDb("top");
    FakeDatabase* c = sampleDb("top");
    // The first database added goes from no active database to itself.
    list.addDatabase(a);
    EXPECT_THAT(events.getLines(), ElementsAre("Added top", "Activated null -> top"));
    events.clear();
    list.addDatabase(b);
    // The list already observes b when it renames it, so the NameChanged line comes before Added.
    EXPECT_THAT(events.getLines(), ElementsAre("Forwarded NameChanged top<2>", "Added top<2>",
                                               "Activated top -> top<2>"));
    events.clear();
    list.addDatabase(c);
    EXPECT_THAT(events.getLines(), ElementsAre("Forwarded NameChanged top<3>", "Added top<3>",
                                               "Activated top<2> -> top<3>"));
    EXPECT_EQ(list.getNumDatabases(), 3);
    EXPECT_EQ(list.getDatabase(0), a);
    EXPECT_EQ(list.getDatabase(2), c);
    // Indices outside 0..count-1 give null on both sides.
    EXPECT_EQ(list.getDatabase(3), nullptr);
    EXPECT_EQ(list.getDatabase(-1), nullptr);
    EXPECT_EQ(list.getDatabase(StringBase("top<2>")), b);
    // Name look-up is case-sensitive.
    EXPECT_EQ(list.getDatabase(StringBase("TOP")), nullptr);
    EXPECT_EQ(list.getActiveDatabase(), c);

    // A name with a number already is renumbered from its base.
    FakeDatabase* d = sampleDb("top<2>");
    // The base name is top, and top, top<2> and top<3> are taken, so d becomes top<4>.
    list.addDatabase(d);
    EXPECT_EQ(d->getName().str(), "top<4>");

    // Adding a listed database again sends nothing; so does null.
    events.clear();
    // b is already listed, so it is neither renamed nor added again and the count stays 4.
    list.addDatabase(b);
    list.addDatabase(nullptr);
    EXPECT_THAT(events.getLines(), IsEmpty());
    EXPECT_EQ(list.getNumDatabases(), 4);
}

TEST_F(DatabaseListTest, MemberEventsAreForwarded) {
    FakeDatabase* a = sampleDb("a");
    list.addDatabase(a);
    events.clear();
    // The list looks the database up by its current name after the rename.
    a->setName("renamed");
    EXPECT_THAT(events.getLines(), ElementsAre("Forwarded NameChanged renamed"));
    EXPECT_EQ(list.getDatabase(StringBase("renamed")), a);
}

TEST_F(DatabaseListTest, ClosingTheActiveDatabaseActivatesTheLastRemaining) {
    FakeDatabase* a = sampleDb("a");
    FakeDatabase* b = sampleDb("b");
    FakeDatabase* c = sampleDb("c");
    list.addDatabase(a);
    list.addDatabase(b);
    list.addDatabase(c);
    list.setActiveDatabase(b);
    events.clear();
    // The active database moves from b to c, the last one still listed, between the BeforeClose
    // and Close events.
    b->close();
    EXPECT_THAT(events.getLines(),
                ElementsAre("Forwarded BeforeClose b", "Activated b -> c", "Forwarded Close b"));
    EXPECT_EQ(list.getNumDatabases(), 2);
    EXPECT_EQ(list.getActiveDatabase(), c);

    // Closing one that is not active leaves the active one alone.
    events.clear();
    a->close();
    EXPECT_THAT(events.getLines(), ElementsAre("Forwarded BeforeClose a", "Forwarded Close a"));
    EXPECT_EQ(list.getActiveDatabase(), c);
    c->close();
    // Closing the last database leaves nothing active.
    EXPECT_EQ(list.getActiveDatabase(), nullptr);
    EXPECT_EQ(list.getNumDatabases(), 0);
}

TEST_F(DatabaseListTest, ARefusedCloseKeepsTheDatabaseListed) {
    FakeDatabase* a = sampleDb("a");
    list.addDatabase(a);
    RecordingObserver refuser;
    // With answer false the refuser vetoes the close, so no Close event follows, the database
    // stays listed and it stays active.
    refuser.answer = false;
    a->attach(&refuser);
    events.clear();
    a->close();
    EXPECT_THAT(events.getLines(), ElementsAre("Forwarded BeforeClose a"));
    EXPECT_EQ(list.getDatabase(0), a);
    EXPECT_EQ(list.getActiveDatabase(), a);
    // Detached so that TearDown's close loop can finish.
    a->detach(&refuser);
}

TEST_F(DatabaseListTest, SetActiveDatabaseAlwaysAnnounces) {
    FakeDatabase* a = sampleDb("a");
    FakeDatabase* stranger = sampleDb("stranger");
    list.addDatabase(a);
    events.clear();
    // Activation is announced even when nothing changes.
    list.setActiveDatabase(a);         // no change, still announced
    // A database that is not listed cannot be active, so this announces a -> null.
    list.setActiveDatabase(stranger);  // not listed: none active
    list.setActiveDatabase(nullptr);
    EXPECT_THAT(events.getLines(),
                ElementsAre("Activated a -> a", "Activated a -> null", "Activated null -> null"));
    EXPECT_EQ(list.getActiveDatabase(), nullptr);
    // stranger was never added, so the list will not close it.
    stranger->close();
}

TEST_F(DatabaseListTest, DatabaseByTopModulesIsTheActiveElseTheLast) {
    const TopModuleList any;
    // The contents of the module list are not looked at here: active database first, else the last
    // added, else null.
    EXPECT_EQ(list.getDatabase(any), nullptr);
    FakeDatabase* a = sampleDb("a");
    FakeDatabase* b = sampleDb("b");
    list.addDatabase(a);
    list.addDatabase(b);
    list.setActiveDatabase(a);
    EXPECT_EQ(list.getDatabase(any), a);
    list.setActiveDatabase(nullptr);
    EXPECT_EQ(list.getDatabase(any), b);
}

TEST_F(DatabaseListTest, DatabaseByPathFindsListedDatabases) {
    FakeDatabase* a = sampleDb("a", "run/one.wdb");
    FakeDatabase* b = sampleDb("b", "run/two.wdb");
    FakeDatabase* b2 = sampleDb("b2", "run/two.wdb");
    list.addDatabase(a);
    list.addDatabase(b);
    list.addDatabase(b2);
    list.setActiveDatabase(a);
    EXPECT_EQ(list.getDatabaseByPath("run/one.wdb", false), a);
    // b and b2 share a path; with neither active, the later one wins.
    EXPECT_EQ(list.getDatabaseByPath("run/two.wdb", false), b2) << "the last added first";
    list.setActiveDatabase(b);
    EXPECT_EQ(list.getDatabaseByPath("run/two.wdb", false), b) << "the active one first";
    // A listed path needs neither a question nor the factory.
    EXPECT_THAT(liaison.calls, IsEmpty());
    EXPECT_THAT(factory.getCalls(), IsEmpty());
}

TEST_F(DatabaseListTest, UnknownPathWithAnActiveDatabaseAsksTheUser) {
    struct Case {
        const char* name;
        bool useActive;
        int choice;
        bool factoryGives;
        // A choice of -1 stands for the dialog closed without an answer.
        const char* result;  // name of the database returned, "null" for none
        bool asked;
        bool factoryCalled;
    };
    const Case kCases[] = {
        {"useActive", true, -1, false, "a", false, false},
        {"connect", false, 0, false, "a", true, false},
        {"openAssociated", false, 1, true, "new", true, true},
        {"openAssociatedFails", false, 1, false, "null", true, true},
        {"cancel", false, 2, true, "null", true, false},
        {"closedDialog", false, -1, true, "null", true, false},
    };
    // Traced: openAssociated answers 1, the factory hands over its queued database, which is
    // returned, added and made active; openAssociatedFails answers 1 with an empty factory and
    // gets null with nothing added; cancel answers 2 and never calls the factory.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh factory, liaison and list per case, so queued answers and recorded calls do not
        // carry over between cases.
        RecordingFactory caseFactory;
        RecordingLiaison caseLiaison;
        DatabaseList caseList(caseFactory, caseLiaison);
        FakeDatabase* a = sampleDb("a", "run/a.wdb");
        FakeDatabase* opened = sampleDb("new", "run/new.wdb");
        caseList.addDatabase(a);
        // Without a queued database the factory's open returns null.
        if (c.factoryGives)
            caseFactory.databases.push_back(opened);
        // In the useActive case this answer is never used, since no question is asked.
        caseLiaison.choices.push_back(c.choice);

        IDatabase* result = caseList.getDatabaseByPath("run/new.wdb", c.useActive);
        EXPECT_EQ(RecordingObserver::name(result), c.result);
        if (c.asked) {
            EXPECT_THAT(caseLiaison.calls, ElementsAre(kConnectDialog));
        } else {
            EXPECT_THAT(caseLiaison.calls, IsEmpty());
        }
        if (c.factoryCalled) {
            EXPECT_THAT(caseFactory.getCalls(),
                        ElementsAre("openSimulation|run/new.wdb|null|true"));
        } else {
            EXPECT_THAT(caseFactory.getCalls(), IsEmpty());
        }
        // What the factory gives is added and made active.
        EXPECT_EQ(caseList.getNumDatabases(), result == opened ? 2 : 1);
        if (result == opened) {
            EXPECT_EQ(caseList.getActiveDatabase(), opened);
        }
        // A database the list did not take is closed here, since nothing else will close it.
        if (result != opened)
            opened->close();
        while (caseList.getNumDatabases() > 0)
            caseList.getDatabase(0)->close();
    }
}

TEST_F(DatabaseListTest, UnknownPathWithoutActiveDatabaseGoesToTheFactory) {
    FakeDatabase* opened = sampleDb("new", "run/new.wdb");
    factory.databases.push_back(opened);
    // With no active database there is no question: the factory opens the path, and its database
    // is added and made active.
    EXPECT_EQ(list.getDatabaseByPath("run/new.wdb", false), opened);
    EXPECT_EQ(list.getActiveDatabase(), opened);
    // The factory has nothing more: null, nothing added.
    list.setActiveDatabase(nullptr);
    // useActive has no effect with nothing active; the factory has nothing more, so null comes
    // back and the count stays 1.
    EXPECT_EQ(list.getDatabaseByPath("run/other.wdb", true), nullptr);
    EXPECT_THAT(factory.getCalls(), ElementsAre("openSimulation|run/new.wdb|null|true",
                                                "openSimulation|run/other.wdb|null|true"));
    EXPECT_THAT(liaison.calls, IsEmpty());
    EXPECT_EQ(list.getNumDatabases(), 1);
}

TEST(DatabaseListLifetimeTest, DatabasesOutliveTheList) {
    RecordingFactory factory;
    RecordingLiaison liaison;
    FakeDatabase* a = sampleDb("a");
    FakeDatabase* b = sampleDb("b");
    {
        DatabaseList list(factory, liaison);
        list.addDatabase(a);
        list.addDatabase(b);
        // While listed, the database is observed by the list alone.
        EXPECT_EQ(a->getNumObservers(), 1);
    }
    // Nothing reaches the destroyed list.
    EXPECT_EQ(a->getNumObservers(), 0);
    // These changes reach no one, as the observer count of 0 shows.
    a->setName("renamed");
    a->close();
    b->close();
}

TEST(DatabaseListLifetimeTest, ObserversMayCloseDatabasesWhileTheyAreAdded) {
    // Closing the database from inside the list's own events must leave the
    // list consistent and touch nothing freed.
    struct Closer : Osk_Common::Observer {
        // Closes a database as soon as the list announces it added, or as soon as the list
        // forwards its rename.
        bool update(const Osk_Common::Event* event) override {
            if (const auto* e = dynamic_cast<const IDatabaseList::DatabaseAddedEvent*>(event))
                e->getDatabase()->close();
            if (const auto* e = dynamic_cast<const IDatabaseList::DatabaseEventEvent*>(event)) {
                const IDatabase::DatabaseEvent* dbEvent = e->getDatabaseEvent();
                if (dbEvent->getEventType() == IDatabase::NameChanged)
                    dbEvent->getDatabase()->close();
            }
            return true;
        }
    };
    RecordingFactory factory;
    RecordingLiaison liaison;
    DatabaseList list(factory, liaison);
    FakeDatabase* kept = sampleDb("top");
    list.addDatabase(kept);
    Closer closer;
    RecordingObserver events;  // first: records each event before the closer acts
    list.attach(&events);
    // Attached after events, so the recorder writes each line before the closer reacts.
    list.attach(&closer);
    list.addDatabase(sampleDb("other"));  // closed when added
    list.addDatabase(sampleDb("top"));    // closed when renamed to top<2>
    // No Activated line appears for either closed database, and top<2> is closed while its rename
    // is being forwarded, so it is never announced as added.
    EXPECT_THAT(events.getLines(),
                ElementsAre("Added other", "Forwarded BeforeClose other", "Forwarded Close other",
                            "Forwarded NameChanged top<2>", "Forwarded BeforeClose top<2>",
                            "Forwarded Close top<2>"));
    EXPECT_EQ(list.getNumDatabases(), 1);
    EXPECT_EQ(list.getActiveDatabase(), kept);
    EXPECT_EQ(list.getDatabase(0), kept);
    list.detach(&closer);
    kept->close();
}

// FakeDatabaseList starts with two sample databases and sends no events; indices outside 0..1 give
// the first one, clearing the active one falls back to the first, and addDatabase leaves the count
// at 2.
TEST(FakeDatabaseListTest, TwoSampleDatabasesTheSecondNumbered) {
    FakeDatabaseList list;
    RecordingObserver events;
    list.attach(&events);
    ASSERT_EQ(list.getNumDatabases(), 2);
    IDatabase* first = list.getDatabase(0);
    IDatabase* second = list.getDatabase(1);
    EXPECT_EQ(list.getDatabase(7), first);
    EXPECT_EQ(list.getDatabase(-1), first);
    EXPECT_EQ(second->getName(), first->getName() + "<2>");
    EXPECT_EQ(list.getDatabase(second->getName()), second);
    EXPECT_EQ(list.getDatabase(StringBase("nothing")), nullptr);
    EXPECT_EQ(list.getActiveDatabase(), first);
    EXPECT_EQ(list.getDatabaseByPath("fakepath/fake.wdb", false), first);
    list.setActiveDatabase(second);
    EXPECT_EQ(list.getActiveDatabase(), second);
    EXPECT_EQ(list.getDatabase(TopModuleList()), second);
    EXPECT_EQ(list.getDatabaseByPath("fakepath/fake.wdb", false), second);
    EXPECT_EQ(list.getDatabaseByPath("elsewhere.wdb", true), nullptr);
    list.setActiveDatabase(nullptr);
    EXPECT_EQ(list.getActiveDatabase(), first);
    FakeDatabase* extra = FakeDatabase::getInstance();
    list.addDatabase(extra);
    EXPECT_EQ(list.getNumDatabases(), 2);
    EXPECT_THAT(events.getLines(), IsEmpty());
    extra->close();
    // Closed by someone else: the list forgets it and does not close it again.
    second->close();
    // Once closed elsewhere, the second is gone from the list.
    EXPECT_EQ(list.getDatabase(1), nullptr);
}
