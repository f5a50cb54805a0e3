/*
 * Checks three small foundation pieces in isolation: exceptions keep the fields they were built
 * with, logic values map each character to a kind and a summary state, and TimedThread bounds how
 * long a join waits. An OpenException is caught through its AssertException base and cast back, so
 * the test also checks that the hierarchy lets this happen. A default Transition must hold no
 * value at time 0. The thread tests make a worker block on a condition variable, so a short join
 * has to time out, and a later join has to succeed.
 */
#include <Tolvan/Exceptions.h>
#include <Tolvan/TimedThread.h>
#include <Tolvan/Value.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

TEST(TolvanExceptionTest, CarryTheirFields) {
    try {
        throw Orvo::OpenException("Simulator", "Osk_Model_DatabaseBase", "$Revision: 1.3 $", 57,
                                  "The simulation file has the wrong file extension");
    } catch (const Orvo::AssertException& e) {
        // A reference dynamic_cast throws std::bad_cast when the object is not an OpenException,
        // which would fail the test before any check.
        const auto& open = dynamic_cast<const Orvo::OpenException&>(e);
        EXPECT_EQ(open.getReason(), "The simulation file has the wrong file extension");
        EXPECT_EQ(e.getComponent(), "Simulator");
        EXPECT_EQ(e.getSourceFile(), "Osk_Model_DatabaseBase");
        EXPECT_EQ(e.getLine(), 57);
    }
    const Orvo::AssertException a("Simulator", "Osk_Model_Model", "$Revision$", 12);
    EXPECT_NE(std::string(a.what()).find("Osk_Model_Model"), std::string::npos);
    // Binding the temporary to a const reference keeps it alive until the end of the test, and
    // what() is read through the Kiv::Exception base.
    const Kiv::Exception& base = Tolvan::CommandErrorException("no such command");
    EXPECT_STREQ(base.what(), "no such command");
}

TEST(TolvanValueTest, LogicCharactersHaveSummaryStates) {
    struct Case {
        char c;
        int summary;
    };
    // '0' and '1' share one summary state, and 'W', 'L' and 'H' share another; every other
    // character has a summary of its own.
    const Case kCases[] = {{'0', 2}, {'1', 2}, {'-', 1}, {'Z', 3}, {'W', 4},
                           {'L', 4}, {'H', 4}, {'X', 5}, {'U', 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.c);
        const Tolvan::Value v = Tolvan::Value::makeLogic(c.c);
        EXPECT_EQ(v.getKind(), Tolvan::Value::Logic);
        EXPECT_EQ(v.getLogic(), c.c);
        EXPECT_EQ(v.getSummaryState(), c.summary);
    }
    const Tolvan::Transition t;
    EXPECT_EQ(t.value.getKind(), Tolvan::Value::None);
    EXPECT_EQ(t.time, 0);
}

TEST(TimedThreadTest, JoinWaitsAtMostTheBound) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> ran{false};
    Tolvan::TimedThread t([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        ran = true;
    });
    EXPECT_FALSE(t.join(0.05));  // still blocked
    EXPECT_FALSE(t.isFinished());
    {
        std::lock_guard<std::mutex> lock(m);
        // The flag is set under the mutex so that the waiting predicate cannot miss it between its
        // check and its sleep.
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(t.join(30));
    EXPECT_TRUE(ran);
    // A thread that has already been joined still reports success, even with a zero bound.
    EXPECT_TRUE(t.join(0));  // joining again is harmless
}

TEST(TimedThreadTest, AnExceptionEndsTheThreadQuietly) {
    Tolvan::TimedThread t([] { throw std::runtime_error("boom"); });
    // The runtime_error must stay inside the thread: join returns true and nothing propagates to
    // the test.
    EXPECT_TRUE(t.join(30));
}
