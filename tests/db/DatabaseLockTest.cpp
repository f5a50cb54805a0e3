#include <Osk_Model/DatabaseLock.h>

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRef.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/DbRefParams.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/LiveDatabase.h>
#include <Osk_Model/TopModuleList.h>

#include "DbTestSupport.h"
#include "EngineClock.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <boost/filesystem.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Osk_Model;
using dbtest::EngineClock;
using dbtest::RecordingFactory;
using dbtest::RecordingLiaison;
using dbtest::RecordingObserver;

namespace {

// Runs each body on a thread of its own. Threads stuck on each other's locks
// cannot be joined, so when they have not all finished in time the test
// aborts with a message instead of hanging.
void runConcurrently(const std::vector<std::function<void()>>& bodies, std::chrono::seconds limit) {
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;
    std::vector<std::thread> threads;
    for (const auto& body : bodies) {
        threads.emplace_back([&, body] {
            body();
            std::lock_guard<std::mutex> lock(mutex);
            ++done;
            finished.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, limit, [&] { return done == bodies.size(); })) {
            std::fprintf(stderr, "Threads still running after %lld s: deadlock\n",
                         static_cast<long long>(limit.count()));
            std::abort();
        }
    }
    for (std::thread& t : threads)
        t.join();
}

long countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

}  // namespace

// The viewer's thread works through the list and references while a run
// thread adds, renames and closes databases and the engine's thread drives a
// live database. Renaming locks a database and then, to forward the event,
// the list; list look-ups lock the list and then each database: without a
// common order these threads deadlock.
TEST(DatabaseLockTest, ViewerRunAndEngineThreadsShareDatabasesWithoutDeadlock) {
    constexpr int kRounds = 150;
    RecordingFactory factory;
    RecordingLiaison liaison;  // never asked: every question is avoided below
    DatabaseList list(factory, liaison);
    RecordingObserver listEvents;
    RecordingObserver refEvents;
    list.attach(&listEvents);

    // The engine records into a writer; the live database serves its reader.
    const boost::filesystem::path dir =
        boost::filesystem::path(OSK_TEST_BINARY_DIR) / "db" / "stress";
    boost::filesystem::remove_all(dir);
    boost::filesystem::create_directories(dir);
    const std::string livePath = (dir / "live.wdb").string();
    Tolvan::WdbWriter writer(livePath);
    writer.setPrecision(3);
    writer.beginScope("top");
    const Tolvan::WdbWriter::SignalId clk = writer.addSignal("clk", writer.logicType());
    writer.endScope();
    EngineClock clock;
    LiveDatabase* live = LiveDatabase::getInstance(livePath, &clock, writer.getReader());
    live->setName("engine");
    list.addDatabase(live);

    const auto viewer = [&] {
        for (int round = 0; round < kRounds; ++round) {
            DbRefList refs(list);
            refs.attach(&refEvents);
            refs.getAutoDbRef();
            refs.createDbRef(DbRefParams(false, TopModuleList(), "run/shared.wdb"), true, 0);
            refs.getDbRefByName("engine");
            std::vector<StringBase> names;
            {
                // Held while the databases are used: none can close meanwhile.
                DatabaseLock lock(list);
                for (int i = 0; i < list.getNumDatabases(); ++i)
                    names.push_back(list.getDatabase(i)->getName());
            }
            if (!names.empty())
                refs.getDbRefByName(names[static_cast<std::size_t>(round) % names.size()]);
            {
                DatabaseLock lock(list);
                if (IDatabase* engineDb = list.getDatabase(StringBase("engine"))) {
                    engineDb->getReader()->getLatestTime();  // the engine's or the file's
                    engineDb->getLatestTime();
                }
            }
            list.getDatabaseByPath("run/shared.wdb", true);
            refs.isConnected();
            FakeDatabase* own = FakeDatabase::getInstance();
            list.addDatabase(own);
            own->setName("viewer");
            own->close();
        }
    };
    const auto run = [&] {
        for (int round = 0; round < kRounds; ++round) {
            FakeDatabase* db = FakeDatabase::getInstance();
            db->setPath("run/shared.wdb");
            list.addDatabase(db);
            for (int k = 0; k < 3; ++k)
                db->setName(StringBase::doFormat("run%d", k));
            list.getDatabase(StringBase("run1"));
            db->close();
        }
    };
    const auto engine = [&] {
        for (int round = 0; round < kRounds; ++round) {
            const int64_t now = round * 1000000;
            writer.appendLogic(clk, now, round % 2 ? "1" : "0");
            writer.setLatestTime(now);
            clock.time = now;
            live->updateLatestTime();
            live->getLatestTime();
            live->getReader();
            live->getSimulationControl();
            live->setName("engine");
        }
        writer.finish();
        live->convertToStatic();
        EXPECT_EQ(live->getLatestTime(), (kRounds - 1) * 1000000);
        live->close();
    };
    runConcurrently({viewer, run, engine}, std::chrono::seconds(120));

    EXPECT_EQ(list.getNumDatabases(), 0);
    EXPECT_TRUE(liaison.calls.empty());
    const std::vector<std::string> lines = listEvents.getLines();
    EXPECT_EQ(countStarting(lines, "Forwarded ConvertedToStatic "), 1);
    // Every database added once and closed once: the engine's, then one per
    // round of the viewer and of the run thread.
    EXPECT_EQ(countStarting(lines, "Added "), 2 * kRounds + 1);
    EXPECT_EQ(countStarting(lines, "Forwarded Close "), 2 * kRounds + 1);
}
