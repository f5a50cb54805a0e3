/*
 * Checks DatabaseOpener, which turns a path into a database in the shared DatabaseList. A path
 * whose last component is exactly fakeData.orvodb opens the sample data without touching disk, and
 * a listed path activates the listed database. Any other path is read as a file; when that fails
 * and questions are allowed, the liaison asks whether to try another location and then for a file
 * name, repeating until a file opens or the user stops. The tests script the liaison's answers,
 * compare its recorded dialog lines and expect the factory to stay unused.
 */
#include <Osk_Model/DatabaseOpener.h>

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/StaticDatabase.h>

#include "DbTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

using namespace Osk_Model;
using dbtest::RecordingFactory;
using dbtest::RecordingLiaison;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const char kWrongExtension[] = "The simulation file has the wrong file extension";

// The yes/no line the liaison records after a failed open, naming the path and the reason.
std::string askAgain(const std::string& path, const std::string& reason) {
    return "askYesNo|Open Simulation|The simulation at " + path +
           " could not be opened for the following reason: " + reason +
           ". Open the simulation from a different location?";
}

// The file-dialog line; an empty file name in the script means the dialog was cancelled.
const char kAskFile[] = "askOpenFileName|Open Simulation|*.wdb|Simulations";

class DatabaseOpenerTest : public testing::Test {
protected:
    void TearDown() override {
        while (list.getNumDatabases() > 0)
            list.getDatabase(0)->close();
    }

    RecordingFactory factory;
    RecordingLiaison liaison;
    DatabaseList list{factory, liaison};
    // Declared after list, so the list it takes exists when it is built.
    DatabaseOpener opener{list, factory, liaison};
};

}  // namespace

TEST_F(DatabaseOpenerTest, FakeDataNameOpensTheSampleData) {
    // No such file exists anywhere: the name alone decides.
    IDatabase* db = opener.openDatabase("nowhere/fakeData.orvodb", nullptr, false);
    ASSERT_NE(db, nullptr);
    EXPECT_NE(dynamic_cast<FakeDatabase*>(db), nullptr);
    EXPECT_EQ(list.getActiveDatabase(), db);
    EXPECT_EQ(list.getNumDatabases(), 1);
    // Only the exact last name counts.
    EXPECT_EQ(opener.openDatabase("nowhere/fakeData.orvodb.old", nullptr, false), nullptr);
    EXPECT_EQ(opener.openDatabase("nowhere/FakeData.orvodb", nullptr, false), nullptr);
    EXPECT_THAT(liaison.calls, IsEmpty());
    EXPECT_THAT(factory.getCalls(), IsEmpty());
}

TEST_F(DatabaseOpenerTest, ListedPathIsActivatedNotOpenedAgain) {
    FakeDatabase* first = FakeDatabase::getInstance();
    FakeDatabase* second = FakeDatabase::getInstance();
    second->setPath("run/second.wdb");
    list.addDatabase(first);
    list.addDatabase(second);
    // first keeps the sample path and is only made active again, taking over from second, which
    // became active when added.
    EXPECT_EQ(opener.openDatabase("fakepath/fake.wdb", nullptr, true), first);
    EXPECT_EQ(list.getActiveDatabase(), first);
    EXPECT_EQ(list.getNumDatabases(), 2);
    // The uppercase path is not listed and cannot be read, and without questions the result is
    // null.
    EXPECT_EQ(opener.openDatabase("RUN/second.wdb", nullptr, false), nullptr) << "case-sensitive";
}

TEST_F(DatabaseOpenerTest, FailureAsksForAnotherLocationUntilItWorksOrTheUserStops) {
    struct Case {
        const char* name;
        bool askUser;
        std::vector<bool> yesNo;
        std::vector<std::string> fileNames;
        bool opened;
        std::vector<std::string> calls;
    };
    const Case kCases[] = {
        {"noQuestions", false, {}, {}, false, {}},
        {"declined", true, {false}, {}, false, {askAgain("run/result.txt", kWrongExtension)}},
        {"cancelledFileDialog",
         true,
         {true},
         {""},
         false,
         {askAgain("run/result.txt", kWrongExtension), kAskFile}},
        {"secondTryFailsThenDeclined",
         true,
         {true, false},
         {"other/result.WDB"},
         false,
         {askAgain("run/result.txt", kWrongExtension), kAskFile,
          askAgain("other/result.WDB", kWrongExtension)}},
        {"thirdTryWorks",
         true,
         {true, true},
         {"other/result.WDB", "found/fakeData.orvodb"},
         true,
         {askAgain("run/result.txt", kWrongExtension), kAskFile,
          askAgain("other/result.WDB", kWrongExtension), kAskFile}},
    };
    // Traced for thirdTryWorks: run/result.txt fails the extension check, yes, other/result.WDB
    // fails it too, yes, and found/fakeData.orvodb opens the sample data by name, giving four
    // liaison calls.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingLiaison caseLiaison;
        caseLiaison.yesNo.assign(c.yesNo.begin(), c.yesNo.end());
        caseLiaison.fileNames.assign(c.fileNames.begin(), c.fileNames.end());
        DatabaseList caseList(factory, caseLiaison);
        DatabaseOpener caseOpener(caseList, factory, caseLiaison);
        IDatabase* db = caseOpener.openDatabase("run/result.txt", nullptr, c.askUser);
        EXPECT_EQ(db != nullptr, c.opened);
        EXPECT_EQ(caseLiaison.calls, c.calls);
        EXPECT_EQ(caseList.getNumDatabases(), c.opened ? 1 : 0);
        if (db)
            db->close();
    }
    EXPECT_THAT(factory.getCalls(), IsEmpty());
}

TEST_F(DatabaseOpenerTest, UnreadableFileAsksAndOpensTheChosenResultFile) {
    const boost::filesystem::path dir =
        boost::filesystem::path(OSK_TEST_BINARY_DIR) / "db" / "opener";
    boost::filesystem::create_directories(dir);
    const std::string chosen = (dir / "moved.wdb").string();
    dbtest::writeResultFile(chosen, {"top"});
    liaison.yesNo.push_back(true);
    liaison.fileNames.push_back(chosen);

    // The file at missing/result.wdb cannot be read, so the user is asked, answers yes and picks
    // the real result file written above.
    IDatabase* db = opener.openDatabase("missing/result.wdb", nullptr, true);
    ASSERT_NE(dynamic_cast<StaticDatabase*>(db), nullptr);
    EXPECT_EQ(db->getPath().str(), chosen);
    EXPECT_EQ(list.getActiveDatabase(), db);
    ASSERT_EQ(liaison.calls.size(), 2u);
    // The reason comes from the simulation-data library, not the extension check.
    EXPECT_EQ(liaison.calls[0].rfind("askYesNo|Open Simulation|The simulation at "
                                     "missing/result.wdb could not be opened for the following "
                                     "reason: ",
                                     0),
              0u);
    EXPECT_NE(liaison.calls[0], askAgain("missing/result.wdb", kWrongExtension));
    EXPECT_EQ(liaison.calls[1], kAskFile);
    // Opening it again finds it in the list.
    EXPECT_EQ(opener.openDatabase(chosen, nullptr, false), db);
    EXPECT_EQ(list.getNumDatabases(), 1);
}
