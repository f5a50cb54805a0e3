/*
 * Producer threads claim places under one shared lock and deliver them after delays that depend on
 * the place. The tests check that take still returns items in place order and that claims never
 * run more than the in-flight bound ahead of what was taken. They also check that a fault reaches
 * the consumer only after every item before it, and that abandoning the pipeline stops and joins
 * its producers.
 */
#include "Tolvan_OrderedPipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Tolvan {
namespace {

struct Item {
    uint64_t value = 0;
};

// Producers that claim under one lock, as the importers' readers do, and then take a
// while that depends on the place: items finish out of order.
void produceNumbers(OrderedPipeline<Item>& pipeline, std::mutex& read, uint64_t count,
                    uint64_t failAt, std::atomic<uint64_t>& highestClaim) {
    for (;;) {
        uint64_t place;
        std::unique_ptr<Item> item;
        {
            std::lock_guard<std::mutex> lock(read);
            if (!pipeline.claim(place, item))
                return;
            if (place == failAt) {
                pipeline.fail(place, std::make_exception_ptr(
                                         std::runtime_error("fault at " + std::to_string(place))));
                return;
            }
            // A place equal to count is one past the last item: with count 50, places 0 to 49
            // carry items and place 50 ends the pipeline.
            if (place == count) {
                pipeline.end(place);
                return;
            }
        }
        uint64_t seen = highestClaim.load();
        // Raises highestClaim to place unless another thread already stored a higher one; a failed
        // exchange reloads seen, so the loop retries only while place is still higher.
        while (place > seen && !highestClaim.compare_exchange_weak(seen, place)) {
        }
        // Delays 119 µs at place 1, 238 µs at place 2 and 57 µs at place 3, so place 3 is
        // delivered before place 2.
        std::this_thread::sleep_for(std::chrono::microseconds((place * 7919) % 300));
        item->value = place * place;
        pipeline.deliver(place, std::move(item));
    }
}

TEST(OrderedPipelineTest, ItemsComeInOrderWithinTheBoundAndTheFirstFaultEndsThem) {
    struct Case {
        unsigned threads;
        uint64_t count;
        uint64_t failAt;  // UINT64_MAX: none
    };
    const Case cases[] = {
        {1, 0, UINT64_MAX}, {1, 50, UINT64_MAX}, {4, 200, UINT64_MAX}, {4, 200, 0}, {3, 200, 117},
    };
    constexpr size_t kInFlight = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, fault at " + std::to_string(c.failAt));
        OrderedPipeline<Item> pipeline(kInFlight);
        std::mutex read;
        std::atomic<uint64_t> highestClaim{0};
        pipeline.start(c.threads,
                       [&] { produceNumbers(pipeline, read, c.count, c.failAt, highestClaim); });
        uint64_t taken = 0;
        std::string error;
        try {
            while (std::unique_ptr<Item> item = pipeline.take()) {
                EXPECT_EQ(item->value, taken * taken);
                // A claim waits while kInFlight places are claimed and not taken.
                EXPECT_LT(highestClaim.load(), taken + 1 + kInFlight);
                ++taken;
                // Handing the item back lets a later claim receive it again.
                pipeline.giveBack(std::move(item));
            }
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // With no fault, failAt is UINT64_MAX, so all count items are expected; with failAt 117,
        // places 0 to 116 arrive before the error.
        const uint64_t expected = std::min(c.count, c.failAt);
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(error, c.failAt < c.count ? "fault at " + std::to_string(c.failAt) : "");
    }
}

TEST(OrderedPipelineTest, AConsumerThatGivesUpStopsTheProducers) {
    std::atomic<int> running{0};
    {
        OrderedPipeline<Item> pipeline(2);
        pipeline.start(3, [&] {
            ++running;
            uint64_t place;
            std::unique_ptr<Item> item;
            while (pipeline.claim(place, item))
                pipeline.deliver(place, std::move(item));
            --running;
        });
        // Leaving the scope destroys the pipeline while producers may still wait in claim, and
        // they must be released and joined.
        ASSERT_NE(pipeline.take(), nullptr);  // then the consumer leaves, the rest untaken
    }
    EXPECT_EQ(running.load(), 0);  // every producer has returned and been joined
}

}  // namespace
}  // namespace Tolvan
