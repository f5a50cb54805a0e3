/*
 * Tests the database classes: the .wdb extension rule, opening a result file into a static
 * database, the fake database built from the sample design, renaming, closing and its observer
 * events, connected clients and the client path file. Each scratch folder is wiped and recreated
 * under the test binary folder before use. Every test closes or deletes the databases it opens,
 * and the close tests check the order in which BeforeClose, Close and NameChanged reach a
 * recording observer.
 */
#include <Osk_Model/DatabaseBase.h>

#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/LiveDatabase.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/TopModuleList.h>

#include "DbTestSupport.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>

using namespace Osk_Model;
using dbtest::RecordingObserver;
using testing::ElementsAre;

namespace {

// A scratch folder of its own per test.
boost::filesystem::path scratchDir(const std::string& name) {
    const boost::filesystem::path dir = boost::filesystem::path(OSK_TEST_BINARY_DIR) / "db" / name;
    // Leftovers from an earlier run are removed first, so each test starts with an empty folder.
    boost::filesystem::remove_all(dir);
    boost::filesystem::create_directories(dir);
    return dir;
}

// An observer that refuses to let the database close.
class Refuser : public Osk_Common::Observer {
public:
    bool update(const Osk_Common::Event* event) override {
        // Returning false for the before-close event refuses the close; every other event is let
        // through.
        return !dynamic_cast<const IDatabase::BeforeCloseEvent*>(event);
    }
};

// A client that only has a name, used by the connection tests.
class Client : public IDatabase::IClient {
public:
    explicit Client(const char* name)
        : m_name(name) {}
    virtual ~Client() = default;
    StringBase getClientName() const override { return m_name; }

private:
    StringBase m_name;
};

}  // namespace

TEST(DatabaseTest, ExtensionMustBeExactlyWdb) {
    struct Case {
        const char* path;
        bool accepted;
    };
    // Only a lowercase .wdb at the very end of the path is accepted. Case variants, a missing
    // extension, a folder named .wdb, a trailing suffix and the empty path are all refused.
    const Case kCases[] = {
        {"run/result.wdb", true},  {"result.wdb", true},       {"run/result.WDB", false},
        {"run/result.Wdb", false}, {"run/result", false},      {"run.wdb/result", false},
        {"result.wdb.bak", false}, {"run/result.wdbx", false}, {"", false},
    };
    // A live database checks the path without opening a file.
    Tolvan::FakeStaticSimClient sample;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        try {
            // getInstance either returns a database that keeps the path exactly as given or throws
            // OpenException.
            LiveDatabase* db = LiveDatabase::getInstance(c.path, nullptr, sample.getReader());
            EXPECT_TRUE(c.accepted);
            EXPECT_EQ(db->getPath().str(), c.path);
            // The test owns the returned live database and deletes it directly.
            delete db;
        } catch (const Orvo::OpenException& e) {
            EXPECT_FALSE(c.accepted);
            // Besides the reason, the exception records the component, source file, revision and
            // line where it was raised.
            EXPECT_EQ(e.getComponent(), "Simulator");
            EXPECT_EQ(e.getSourceFile(), "Osk_Model_DatabaseBase");
            EXPECT_EQ(e.getRevision(), "$Revision: 1.3 $");
            EXPECT_EQ(e.getLine(), 57);
            EXPECT_EQ(e.getReason(), "The simulation file has the wrong file extension");
        }
    }
}

TEST(DatabaseTest, StaticDatabaseRefusesWrongExtensionBeforeOpening) {
    // The file exists, but its name is wrong: the extension check comes first.
    const boost::filesystem::path dir = scratchDir("wrongext");
    // The stream is a temporary, so the file is written and closed at the end of this statement.
    std::ofstream((dir / "result.WDB").string()) << "not a result file";
    try {
        StaticDatabase::getInstance((dir / "result.WDB").string());
        FAIL() << "opened";
    } catch (const Orvo::OpenException& e) {
        EXPECT_EQ(e.getReason(), "The simulation file has the wrong file extension");
    }
    // A missing file of the right name fails in the simulation-data library.
    try {
        StaticDatabase::getInstance((dir / "missing.wdb").string());
        FAIL() << "opened";
    } catch (const Orvo::OpenException& e) {
        // This only shows that the extension check passed; the reason itself comes from the
        // simulation-data library.
        EXPECT_NE(e.getReason(), "The simulation file has the wrong file extension");
    }
}

TEST(DatabaseTest, StaticDatabaseReadsAResultFile) {
    const boost::filesystem::path dir = scratchDir("static");
    const std::string path = (dir / "result.wdb").string();
    dbtest::writeResultFile(path, {"b.x", "a"}, 50000000);
    // The client path file sits next to the result file and lists one client per line.
    std::ofstream((dir / "clients.orvorefwvs").string()) << "waves/one.wcfg\n";

    StaticDatabase* db = StaticDatabase::getInstance(path);
    EXPECT_EQ(db->getPath().str(), path);
    EXPECT_EQ(db->getPathBase().str(), dir.string());
    EXPECT_EQ(db->getType(), IDatabase::Static);
    EXPECT_EQ(db->getSimulationControl(), nullptr);
    // The name follows the first top module given, b.x, with its dot turned into an underscore.
    // The hash string lists the names sorted and joined by newlines, a before b.x.
    EXPECT_EQ(db->getName().str(), "b_x");
    EXPECT_EQ(db->getTopModuleList().getHashString().str(), "a\nb.x");
    ASSERT_NE(db->getReader(), nullptr);
    EXPECT_EQ(db->getReader()->getDataFilePath().str(), path);
    EXPECT_EQ(db->getLatestTime(), 50000000);
    db->updateLatestTime();  // nothing to update for a finished result
    EXPECT_EQ(db->getLatestTime(), 50000000);
    Osk_Common::StringArray clients;
    db->readClientPathFile(clients);
    ASSERT_EQ(clients.getSize(), 1);
    EXPECT_EQ(clients.getAt(0).str(), "waves/one.wcfg");
    db->close();
}

TEST(DatabaseTest, DesignWithoutTopModulesHasNoName) {
    const boost::filesystem::path dir = scratchDir("nomodules");
    dbtest::writeResultFile((dir / "empty.wdb").string(), {}, 0);
    StaticDatabase* db = StaticDatabase::getInstance((dir / "empty.wdb").string());
    EXPECT_TRUE(db->getName().IsEmpty());
    FakeDatabase* sample = FakeDatabase::getInstance();
    EXPECT_TRUE(db->getTopModuleList() == sample->getTopModuleList());
    EXPECT_TRUE(sample->getTopModuleList() == db->getTopModuleList());
    sample->close();
    db->close();
}

TEST(DatabaseTest, FakeDatabaseReadsTheSampleDesign) {
    FakeDatabase* db = FakeDatabase::getInstance();
    Tolvan::FakeStaticSimClient sample;
    const Tolvan::IScope* top = sample.getReader()->getTopScope();
    // Makes sure the count comparison below is not made against a design with no top modules.
    ASSERT_GT(top->getNumChildren(), 0);

    EXPECT_EQ(db->getPath().str(), "fakepath/fake.wdb");
    EXPECT_EQ(db->getPathBase().str(), "fakepath");
    EXPECT_EQ(db->getType(), IDatabase::Static);
    EXPECT_EQ(db->getSimulationControl(), nullptr);
    ASSERT_NE(db->getReader(), nullptr);
    // Repeated calls return the same reader.
    EXPECT_EQ(db->getReader(), db->getReader());
    EXPECT_EQ(db->getLatestTime(), sample.getReader()->getLatestTime());
    EXPECT_EQ(db->getTopModuleList().getModuleNamesList().getSize(), top->getNumChildren());
    // The sample design's top modules are top and tb, in that order.
    EXPECT_EQ(db->getName().str(), "top");
    EXPECT_EQ(db->getTopModuleList().getHashString().str(), "tb\ntop");
    // Each call makes a database of its own.
    FakeDatabase* other = FakeDatabase::getInstance();
    // getInstance is not a singleton: each call gives a new object, but both read the same design.
    EXPECT_NE(other, db);
    EXPECT_TRUE(other->getTopModuleList() == db->getTopModuleList());
    other->close();
    db->close();
}

TEST(DatabaseTest, SetNameAnnouncesTheStoredName) {
    FakeDatabase* db = FakeDatabase::getInstance();
    struct NameReader : Osk_Common::Observer {
        bool update(const Osk_Common::Event* event) override {
            const auto* e = dynamic_cast<const IDatabase::NameChangedEvent*>(event);
            if (e)
                seen = e->getName().str() + "/" + e->getDatabase()->getName().str();
            return true;
        }
        std::string seen;
    } reader;
    db->attach(&reader);
    db->setName("renamed<2>");
    // Both halves match, so the new name is stored before observers are told. Angle brackets pass
    // through unchanged.
    EXPECT_EQ(reader.seen, "renamed<2>/renamed<2>");
    EXPECT_EQ(db->getName().str(), "renamed<2>");
    db->detach(&reader);
    db->close();
}

TEST(DatabaseTest, CloseAsksThenAnnouncesUnlessRefused) {
    FakeDatabase* db = FakeDatabase::getInstance();
    db->setName("db");
    RecordingObserver recorder;
    Refuser refuser;
    db->attach(&recorder);
    db->attach(&refuser);
    // The refuser answers false to BeforeClose, so the close stops after asking.
    db->close();
    // Refused: still open and usable, no CloseEvent.
    EXPECT_THAT(recorder.getLines(), ElementsAre("BeforeClose db"));
    EXPECT_EQ(db->getName().str(), "db");
    db->detach(&refuser);
    recorder.clear();
    // Without the refuser, the same close both asks and announces.
    db->close();
    EXPECT_THAT(recorder.getLines(), ElementsAre("BeforeClose db", "Close db"));
    // Deleted now: the recorder is no longer called by anything.
}

TEST(DatabaseTest, CloseFromInsideItsOwnEventsDeletesOnceAfterDelivery) {
    // Observers that close the database while one of its events is being
    // delivered: the delivery ends first, then the database goes, once.
    struct Closer : Osk_Common::Observer {
        explicit Closer(IDatabase::EventType when)
            : m_when(when) {}
        bool update(const Osk_Common::Event* event) override {
            const auto* e = dynamic_cast<const IDatabase::DatabaseEvent*>(event);
            if (e && e->getEventType() == m_when)
                e->getDatabase()->close();
            return true;
        }
        IDatabase::EventType m_when;
    };
    const IDatabase::EventType kWhen[] = {IDatabase::NameChanged, IDatabase::BeforeClose,
                                          IDatabase::Close};
    for (IDatabase::EventType when : kWhen) {
        SCOPED_TRACE(when);
        FakeDatabase* db = FakeDatabase::getInstance();
        db->setName("db");
        Closer closer(when);
        RecordingObserver after;  // attached after the closer: sees the rest of each delivery
        db->attach(&closer);
        db->attach(&after);
        if (when == IDatabase::NameChanged)
            db->setName("db");
        else
            db->close();
        std::vector<std::string> lines = after.getLines();
        if (when == IDatabase::NameChanged) {
            // The closer is attached first, so the close events reach the recorder before the rest
            // of the NameChanged delivery.
            EXPECT_THAT(lines, ElementsAre("BeforeClose db", "Close db", "NameChanged db"));
        } else {
            // A close requested while BeforeClose or Close is being delivered does not start a
            // second close.
            EXPECT_THAT(lines, ElementsAre("BeforeClose db", "Close db")) << "one close only";
        }
    }
}

TEST(DatabaseTest, ClientsInOrderOfConnection) {
    FakeDatabase* db = FakeDatabase::getInstance();
    Client first("a.wcfg"), second("b.wcfg");
    db->connectClient(first);
    db->connectClient(second);
    ASSERT_EQ(db->getNumClients(), 2);
    EXPECT_EQ(db->getClient(0)->getClientName().str(), "a.wcfg");
    EXPECT_EQ(db->getClient(1), &second);
    // An index out of range on either side gives null.
    EXPECT_EQ(db->getClient(2), nullptr);
    EXPECT_EQ(db->getClient(-1), nullptr);
    db->disconnectClient(first);
    EXPECT_EQ(db->getNumClients(), 1);
    // Disconnecting the first client moves the second to index 0.
    EXPECT_EQ(db->getClient(0), &second);
    db->close();
}

TEST(DatabaseTest, ReadsTheClientPathFile) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // Lines are split on newline only. A carriage return stays in the line, an empty line is kept,
    // a missing final newline still ends the last line, and an embedded NUL byte is kept.
    const Case kCases[] = {
        {"three", "a.wcfg\n\nc.wcfg\n", {"a.wcfg", "", "c.wcfg"}},
        {"crlf", "a.wcfg\r\nb.wcfg\r\n", {"a.wcfg\r", "b.wcfg\r"}},
        {"nolastnewline", "a.wcfg\nb.wcfg", {"a.wcfg", "b.wcfg"}},
        {"empty", "", {}},
        {"blank", "\n", {""}},
        {"nul", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    FakeDatabase* db = FakeDatabase::getInstance();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const boost::filesystem::path dir = scratchDir(std::string("clients_") + c.name);
        // Binary mode writes the carriage returns exactly as given.
        std::ofstream((dir / "clients.orvorefwvs").string(), std::ios::binary) << c.content;
        // The client file is looked up in the folder of the database path.
        db->setPath((dir / "run.wdb").string());
        EXPECT_EQ(db->getPathBase().str(), dir.string());
        Osk_Common::StringArray out;
        // This entry is absent from the result, so reading replaces the array's content when the
        // file exists.
        out.add("left over");
        db->readClientPathFile(out);
        std::vector<std::string> lines;
        for (const auto& line : out)
            lines.push_back(line.str());
        EXPECT_EQ(lines, c.lines);
    }
    // No file: the array stays as it was.
    const boost::filesystem::path dir = scratchDir("clients_none");
    db->setPath((dir / "run.wdb").string());
    Osk_Common::StringArray out;
    out.add("kept");
    db->readClientPathFile(out);
    ASSERT_EQ(out.getSize(), 1);
    EXPECT_EQ(out.getAt(0).str(), "kept");
    db->close();
}

TEST(DatabaseTest, SetTopModuleListAndPathReplaceTheIdentity) {
    FakeDatabase* db = FakeDatabase::getInstance();
    Osk_Common::StringArray names;
    names.add("b.x");
    names.add("a");
    // The hash string sorts the names regardless of the order they were added in.
    db->setTopModuleList(TopModuleList(names));
    EXPECT_EQ(db->getTopModuleList().getHashString().str(), "a\nb.x");
    db->setPath("elsewhere/any.name");  // no extension check here
    EXPECT_EQ(db->getPath().str(), "elsewhere/any.name");
    db->close();
}
