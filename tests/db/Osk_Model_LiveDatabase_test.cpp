/*
 * Tests a live database made from an EngineClock and the fake client's reader, one database per
 * test, closed at the end. They check which reader, control, name and starting time it serves, how
 * updateLatestTime keeps the last time the engine answered when getStatus throws, and that a
 * failed conversion drops the control but keeps the live reader, type and time without sending any
 * event.
 */
#include <Osk_Model/LiveDatabase.h>
#include <Osk_Model/TopModuleList.h>

#include "DbTestSupport.h"
#include "EngineClock.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/FakeStaticSimClient.h>
#include <Tolvan/IReader.h>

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
    EXPECT_EQ(db->getLatestTime(), 0);
    EXPECT_FALSE(db->getName().IsEmpty());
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
    // CommandError and Interrupt both throw from getStatus, so only the Time rows change the
    // result.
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
    // The path was never written, so conversion throws.
    EXPECT_THROW(db->convertToStatic(), Orvo::OpenException);
    EXPECT_EQ(db->getSimulationControl(), nullptr);
    EXPECT_EQ(db->getReader(), sample.getReader());
    EXPECT_EQ(db->getType(), IDatabase::Live);
    EXPECT_EQ(db->getLatestTime(), 1234);
    EXPECT_THAT(events.getLines(), IsEmpty());
    // Without a control the time stays.
    clock.time = 99;
    // With the control gone, the clock is no longer asked.
    db->updateLatestTime();
    EXPECT_EQ(db->getLatestTime(), 1234);
    db->detach(&events);
    db->close();
}
