#pragma once
// Items made on threads of their own and taken on the calling thread in the order of
// their places, with a bound on how many are in flight: what lets an importer decode or
// parse ahead while the writer appends, with memory bounded and the result the same
// whatever the timing.

#include <Osk_Common/ThreadSafety.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Tolvan {

// A producer claims a place in the order with an item to fill (waiting while `inFlight`
// places are claimed and not yet taken), then hands the item over, or ends the sequence
// there, or fails there. The consumer takes the items in order; a failure reaches it once
// the items before it are taken, so the caller sees the error of the first failing place.
// Places must be claimed in the order their items are made (producers that read a shared
// input claim under the lock of their reading).
template <typename Item> class OrderedPipeline {
public:
    explicit OrderedPipeline(size_t inFlight)
        : m_inFlight(inFlight) {}
    // Stops the producers (a claim waiting or to come returns false) and waits for them.
    ~OrderedPipeline() {
        {
            Osk_Common::LockGuard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // Runs `produce` on `threads` threads. What it throws is lost: a producer reports its
    // faults through fail().
    template <typename Produce> void start(unsigned threads, Produce produce) {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([produce]() mutable {
                try {
                    produce();
                } catch (...) {
                }
            });
    }

    // The next place and an item for it (one given back by the consumer when there is);
    // false once the sequence has ended or failed, or the consumer has stopped.
    bool claim(uint64_t& place, std::unique_ptr<Item>& item) {
        Osk_Common::UniqueLock lock(m_mutex);
        lock.wait(m_changed, [&]() OSK_REQUIRES(m_mutex) {
            return closed() || m_claimed < m_taken + m_inFlight;
        });
        if (closed())
            return false;
        place = m_claimed++;
        if (m_spare.empty()) {
            item = std::make_unique<Item>();
        } else {
            item = std::move(m_spare.back());
            m_spare.pop_back();
        }
        return true;
    }
    void deliver(uint64_t place, std::unique_ptr<Item> item) {
        {
            Osk_Common::LockGuard lock(m_mutex);
            const size_t slot = static_cast<size_t>(place - m_taken);
            if (m_ready.size() <= slot)
                m_ready.resize(slot + 1);
            m_ready[slot] = std::move(item);
        }
        m_changed.notify_all();
    }
    // No item at `place` or after it.
    void end(uint64_t place) { close(place, nullptr); }
    // The sequence fails at `place`: the items before it are still taken.
    void fail(uint64_t place, std::exception_ptr error) { close(place, std::move(error)); }

    // The next item in order; null at the end. Throws the failure of its place.
    std::unique_ptr<Item> take() {
        Osk_Common::UniqueLock lock(m_mutex);
        lock.wait(m_changed, [&]() OSK_REQUIRES(m_mutex) {
            return (!m_ready.empty() && m_ready.front()) || m_taken == m_end;
        });
        if (m_ready.empty() || !m_ready.front()) {
            if (m_error)
                std::rethrow_exception(m_error);
            return nullptr;
        }
        std::unique_ptr<Item> item = std::move(m_ready.front());
        m_ready.pop_front();
        ++m_taken;  // the slots of the items after move down with it
        m_changed.notify_all();
        return item;
    }
    // An item taken and done with, to be filled again.
    void giveBack(std::unique_ptr<Item> item) {
        Osk_Common::LockGuard lock(m_mutex);
        m_spare.push_back(std::move(item));
    }

private:
    static constexpr uint64_t kOpen = UINT64_MAX;

    bool closed() const OSK_REQUIRES(m_mutex) { return m_stopped || m_end != kOpen; }
    void close(uint64_t place, std::exception_ptr error) {
        {
            Osk_Common::LockGuard lock(m_mutex);
            if (place < m_end) {  // the earliest place decides
                m_end = place;
                m_error = std::move(error);
            }
        }
        m_changed.notify_all();
    }

    const size_t m_inFlight;
    Osk_Common::Mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Item>> m_ready OSK_GUARDED_BY(m_mutex);  // by place, from m_taken
    std::vector<std::unique_ptr<Item>> m_spare OSK_GUARDED_BY(m_mutex);
    uint64_t m_claimed OSK_GUARDED_BY(m_mutex) = 0;
    uint64_t m_taken OSK_GUARDED_BY(m_mutex) = 0;
    uint64_t m_end OSK_GUARDED_BY(m_mutex) = kOpen;  // the place the sequence ends or fails at
    std::exception_ptr m_error OSK_GUARDED_BY(m_mutex);
    bool m_stopped OSK_GUARDED_BY(m_mutex) = false;
    std::vector<std::thread> m_threads;
};

}  // namespace Tolvan
