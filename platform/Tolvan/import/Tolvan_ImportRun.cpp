#include <Tolvan/ImportRun.h>

#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <chrono>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Tolvan {

ImportRun::ImportRun(const std::string& dump, const std::string& wdb)
    : m_dump(dump)
    , m_wdb(wdb) {
    m_thread = std::thread([this] { run(); });
}

ImportRun::~ImportRun() {
    cancel();
    if (m_thread.joinable())
        m_thread.join();
    // A huge import leaves tens of megabytes of freed buffers in the
    // allocator's pools of its threads. Once this run's data are gone too,
    // they go back to the system: a viewer keeps running long after.
    m_reader.store(nullptr, std::memory_order_release);
    m_shared.reset();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void ImportRun::wait() {
    Osk_Common::UniqueLock lock(m_endMutex);
    lock.wait(m_ended, [this] { return isDone(); });
}

void ImportRun::run() {
    struct Cancelled {};
    WdbWriter* writer = nullptr;  // while the importer has it
    ImportHooks hooks;
    hooks.declared = [&](WdbWriter& out) {
        writer = &out;
        m_shared = out.shareReader();
        m_reader.store(m_shared.get(), std::memory_order_release);
    };
    hooks.reached = [&](int64_t time) {
        if (m_cancel.load(std::memory_order_relaxed))
            throw Cancelled();
        // Readers learn the time reached from the writer, as in a live run.
        writer->setLatestTime(time);
        m_latest.store(time, std::memory_order_release);
    };
    hooks.waiting = [&] {  // a pipe's writer is silent: a cancel goes through
        if (m_cancel.load(std::memory_order_relaxed))
            throw Cancelled();
    };
    const auto progress = [&](uint64_t done, uint64_t total) {
        m_done.store(done, std::memory_order_relaxed);
        m_total.store(total, std::memory_order_relaxed);
        if (m_cancel.load(std::memory_order_relaxed))
            throw Cancelled();
    };
    Outcome outcome = Outcome::Failed;
    try {
        m_result = importDump(m_dump, m_wdb, progress, hooks);
        outcome = Outcome::Imported;
        if (m_shared)
            m_latest.store(m_shared->getLatestTime(), std::memory_order_release);
    } catch (const Cancelled&) {
        outcome = Outcome::Cancelled;
    } catch (const std::exception& e) {
        m_error = e.what();
    }
    Osk_Common::LockGuard lock(m_endMutex);
    m_outcome.store(outcome, std::memory_order_release);
    m_ended.notify_all();
}

}  // namespace Tolvan
