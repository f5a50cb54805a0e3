#pragma once
// An import of a dump on a thread of its own whose data can be read while it
// runs: the design as soon as the dump's declarations are read, the values up
// to the time reached. A viewer shows a huge dump at once this way and the
// rows grow until the end; the result file is the one importDump writes.
//
// Use: start it, poll getReader() until it is not null and show its data
// (getLatestTime() grows), and once isDone() look at the outcome. The reader
// stays valid as long as the run exists, also after the end, a failure or a
// cancel: it then holds what was read.

#include <Osk_Common/ThreadSafety.h>
#include <Tolvan/Export.h>
#include <Tolvan/Import.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace Tolvan {

class IReader;

class TOLVAN_API ImportRun {
public:
    enum class Outcome { Running, Imported, Cancelled, Failed };

    // Starts the import of `dump` into `wdb` at once.
    ImportRun(const std::string& dump, const std::string& wdb);
    ~ImportRun();  // cancels a running import and waits for its thread
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    const std::string& dump() const { return m_dump; }
    const std::string& wdb() const { return m_wdb; }

    // The data read so far; null until the declarations are read. Any thread.
    IReader* getReader() const { return m_reader.load(std::memory_order_acquire); }
    // The time up to which the values are read.
    int64_t getLatestTime() const { return m_latest.load(std::memory_order_acquire); }
    // Bytes of the dump read and its size (0 while unknown, and for a pipe).
    uint64_t bytesDone() const { return m_done.load(std::memory_order_relaxed); }
    uint64_t bytesTotal() const { return m_total.load(std::memory_order_relaxed); }

    // Stops the import at its next piece; the result file is not written (an
    // earlier one stays). What was read stays readable.
    void cancel() { m_cancel.store(true); }
    bool isDone() const { return m_outcome.load(std::memory_order_acquire) != Outcome::Running; }
    void wait();  // until isDone(); any thread
    // Running until isDone(); then what became of it.
    Outcome getOutcome() const { return m_outcome.load(std::memory_order_acquire); }
    // After an import that failed: the importer's message.
    const std::string& error() const { return m_error; }
    // After an import that succeeded.
    const ImportResult& result() const { return m_result; }

private:
    void run();  // on the thread

    std::string m_dump, m_wdb;
    std::shared_ptr<IReader> m_shared;  // set once by the thread, before m_reader
    std::atomic<IReader*> m_reader{nullptr};
    std::atomic<int64_t> m_latest{0};
    std::atomic<uint64_t> m_done{0}, m_total{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<Outcome> m_outcome{Outcome::Running};
    std::string m_error;           // written by the thread before the outcome
    ImportResult m_result;         // likewise
    Osk_Common::Mutex m_endMutex;  // with m_ended, tells wait() of the outcome
    std::condition_variable m_ended;
    std::thread m_thread;
};

}  // namespace Tolvan
