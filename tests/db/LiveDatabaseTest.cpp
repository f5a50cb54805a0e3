/*
 * Checks that a live database serves the engine's reader and control, follows the engine's
 * reported time, and switches to its result file on conversion. The fixture makes each database
 * through getInstance with an EngineClock and the fake client's reader, and every test closes its
 * database at the end. The run test builds a real file with the writer, places the database in a
 * DatabaseList and DbRefList, and watches the events that conversion sends to the database, the
 * reference list and the list.
 */
#include <Osk_Model/LiveDatabase.h>

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/TopModuleList.h>

#include "DbTestSupport.h"
#include "EngineClock.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <boost/filesystem.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Osk_Model;
using dbtest::EngineClock;
using dbtest::RecordingObserver;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The engine of a run: its clock and, standing in for the data it records,
// the sample design's reader.
class LiveDatabaseTest : public testing::Test {
protected:
    LiveDatabase* makeLive(const char* path) {
        // The path is only read on conversion; until then all data comes from the reader passed
        // here.
        return LiveDatabase::getInstance(path, &clock, sample.getReader());
    }

    EngineClock clock;
    Tolvan::FakeStaticSimClient sample;
};

}  // namespace

TEST_F(LiveDatabaseTest, ServesTheEnginesReaderAndControl) {
    LiveDatabase* db = makeLive("run/live.wdb");
    EXPECT_EQ(db->getType(), IDatabase::Live);
    EXPECT_EQ(db->getReader(), sample.getReader());
    EXPECT_EQ(db->getSimulationControl(), &clock);
    // Before any updateLatestTime, the latest time is 0.
    EXPECT_EQ(db->getLatestTime(), 0);
    EXPECT_FALSE(db->getName().IsEmpty());
    // The name is the top module list's name.
    EXPECT_EQ(db->getName(), db->getTopModuleList().getName());
    db->close();
}

TEST_F(LiveDatabaseTest, LatestTimeIsWhatTheEngineLastReported) {
    LiveDatabase* db = makeLive("run/live.wdb");
    struct Step {
        EngineClock::Answer answer;
        int64_t engineTime;
        int64_t expected;
    };
    // Trace: 5000 is taken; CommandError and Interrupt make getStatus throw, so 5000 stays; then
    // 9000 is taken.
    const Step kSteps[] = {
        {EngineClock::Answer::Time, 5000, 5000},
        {EngineClock::Answer::CommandError, 7000, 5000},  // unanswered: keeps the last
        {EngineClock::Answer::Interrupt, 8000, 5000},
        {EngineClock::Answer::Time, 9000, 9000},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.engineTime);
        clock.answer = s.answer;
        clock.time = s.engineTime;
        db->updateLatestTime();
        EXPECT_EQ(db->getLatestTime(), s.expected);
        // Asking for the time leaves the engine's clock unchanged.
        EXPECT_EQ(clock.time.load(), s.engineTime);
    }
    db->close();
}

TEST_F(LiveDatabaseTest, FailedConversionKeepsTheLiveReaderButDropsTheControl) {
    LiveDatabase* db = makeLive("run/never-written.wdb");
    clock.time = 1234;
    db->updateLatestTime();
    RecordingObserver events;
    db->attach(&events);
    // No file was ever written at this path, so conversion throws OpenException.
    EXPECT_THROW(db->convertToStatic(), Orvo::OpenException);
    // The control is dropped even though conversion failed, while the reader, type and time stay
    // and no event is sent.
    EXPECT_EQ(db->getSimulationControl(), nullptr);
    EXPECT_EQ(db->getReader(), sample.getReader());
    EXPECT_EQ(db->getType(), IDatabase::Live);
    EXPECT_EQ(db->getLatestTime(), 1234);
    EXPECT_THAT(events.getLines(), IsEmpty());
    // Without a control the time stays.
    clock.time = 99;
    // With no control, updateLatestTime does not ask the clock, so 99 is ignored.
    db->updateLatestTime();
    EXPECT_EQ(db->getLatestTime(), 1234);
    db->detach(&events);
    db->close();
}

TEST(LiveDatabaseRunTest, ConversionSwitchesToTheResultFileAndReconnectsReferences) {
    // A run: the engine records through a writer whose reader the live
    // database serves; at the end the writer writes the file the database
    // then reads.
    const boost::filesystem::path dir =
        boost::filesystem::path(OSK_TEST_BINARY_DIR) / "db" / "live";
    // A fresh folder for each run, so no earlier file can be opened.
    boost::filesystem::remove_all(dir);
    boost::filesystem::create_directories(dir);
    const std::string path = (dir / "run.wdb").string();
    Tolvan::WdbWriter writer(path);
    writer.setPrecision(3);
    // The lambda runs immediately, declaring top/clk and returning its id.
    const auto clk = [&] {
        writer.beginScope("top");
        const auto id = writer.addSignal("clk", writer.logicType());
        writer.endScope();
        return id;
    }();
    EngineClock clock;
    writer.appendLogic(clk, 0, "0");
    // Taken before finish, this reader serves the data as it is recorded.
    Tolvan::IReader* engineReader = writer.getReader();

    dbtest::RecordingFactory factory;
    dbtest::RecordingLiaison liaison;
    DatabaseList list(factory, liaison);
    LiveDatabase* db = LiveDatabase::getInstance(path, &clock, engineReader);
    list.addDatabase(db);
    DbRefList refs(list);
    // The auto reference connects to the database just added.
    IDbRef* ref = refs.getAutoDbRef();
    ASSERT_EQ(ref->getDatabase(), db);
    EXPECT_EQ(db->getName().str(), "top");

    writer.appendLogic(clk, 5000000, "1");
    writer.setLatestTime(7000000);
    clock.time = 7000000;
    db->updateLatestTime();
    // The engine's reader already sees the writer's latest time.
    EXPECT_EQ(db->getReader()->getLatestTime(), 7000000);
    // The file must be complete before convertToStatic reads it.
    writer.finish();

    RecordingObserver dbEvents, refEvents, listEvents;
    db->attach(&dbEvents);
    refs.attach(&refEvents);
    list.attach(&listEvents);
    db->convertToStatic();
    EXPECT_THAT(dbEvents.getLines(), ElementsAre("ConvertedToStatic top"));
    // The reference is reported as reconnected, by id 1.
    EXPECT_THAT(refEvents.getLines(), ElementsAre("DbConnected 1"));
    EXPECT_THAT(listEvents.getLines(), ElementsAre("Forwarded ConvertedToStatic top"));
    EXPECT_EQ(ref->getDatabase(), db) << "stays connected";
    EXPECT_EQ(db->getSimulationControl(), nullptr);
    // After conversion the type stays Live.
    EXPECT_EQ(db->getType(), IDatabase::Live);
    EXPECT_EQ(db->getLatestTime(), 7000000);
    Tolvan::IReader* fileReader = db->getReader();
    ASSERT_NE(fileReader, engineReader);
    EXPECT_EQ(fileReader->getDataFilePath().str(), path);
    EXPECT_EQ(fileReader->getLatestTime(), 7000000);

    // A second conversion changes nothing: the reader users hold stays valid.
    dbEvents.clear();
    // A second conversion sends no event and keeps the same reader.
    db->convertToStatic();
    EXPECT_EQ(db->getReader(), fileReader);
    EXPECT_THAT(dbEvents.getLines(), IsEmpty());
    db->detach(&dbEvents);
    db->close();
    // Closing disconnects the reference.
    EXPECT_EQ(ref->getDatabase(), nullptr);
}
