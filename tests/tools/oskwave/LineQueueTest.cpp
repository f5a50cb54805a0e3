// The console's line queue between the program's thread and a run's thread:
// a read waits for its line, even when the run's thread asks before the host
// says the run started, and the end of the input ends every read.

#include <LineQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits until the queue says its reader waits for a line.
bool becomesAsking(const Waveview::LineQueue& queue) {
    for (int i = 0; i < 2000; ++i) {
        if (queue.isAsking())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(LineQueueTest, ReadsWaitForLinesInOrderUntilTheInputEnds) {
    std::atomic<int> askingChanges{0};
    Waveview::LineQueue queue(false, [&](bool) { ++askingChanges; });

    // Nobody runs yet: a line is refused, but a read that comes before the
    // run's start waits for it rather than ending.
    EXPECT_FALSE(queue.giveLine("early"));
    auto first = std::async(std::launch::async, [&] {
        Kiv::String line;
        return queue.readLine(line) ? line.str() : std::string("<end>");
    });
    ASSERT_TRUE(becomesAsking(queue));
    queue.open();
    EXPECT_TRUE(queue.giveLine("run 10 ns"));
    EXPECT_EQ(first.get(), "run 10 ns");
    EXPECT_FALSE(queue.isAsking());
    EXPECT_EQ(askingChanges.load(), 2);

    // Lines given ahead are read in order.
    EXPECT_TRUE(queue.giveLine("a"));
    EXPECT_TRUE(queue.giveLine("b"));
    Kiv::String line;
    ASSERT_TRUE(queue.readLine(line));
    EXPECT_EQ(line.str(), "a");
    ASSERT_TRUE(queue.readLine(line));
    EXPECT_EQ(line.str(), "b");

    // The end of the input ends a waiting read and every later one; lines not
    // read are dropped and new ones refused until the next run.
    auto waiting = std::async(std::launch::async, [&] {
        Kiv::String text;
        return queue.readLine(text);
    });
    ASSERT_TRUE(becomesAsking(queue));
    queue.close();
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(queue.giveLine("late"));
    EXPECT_FALSE(queue.readLine(line));

    queue.open();
    EXPECT_TRUE(queue.giveLine("again"));
    ASSERT_TRUE(queue.readLine(line));
    EXPECT_EQ(line.str(), "again");
}

TEST(LineQueueTest, AQueueOpenFromTheStartTakesLinesBeforeAnyRun) {
    Waveview::LineQueue queue(true);
    EXPECT_TRUE(queue.giveLine("quit"));
    Kiv::String line;
    ASSERT_TRUE(queue.readLine(line));
    EXPECT_EQ(line.str(), "quit");
}

}  // namespace
