#pragma once
// The signal data of a result while it is being produced: the back end of the
// writer. Transitions are appended stream by stream in time order; full blocks
// are sealed (encoded, compressed, checksummed) on sealing threads while the
// producer goes on appending, then kept in memory or spilled to the temporary
// file that finish() completes and renames (a file without a name, where the
// file system allows, so that nothing is left behind by a killed process).
// Sealed blocks are written in the order they were sealed: the file is the
// same whatever the threads do. Readers query the data so far while a
// producer appends (a shared mutex: appends exclusive, queries shared).

#include "wdb/Tolvan_WdbSource.h"

#include <Osk_Common/ThreadSafety.h>
#include <Tolvan/WdbWriter.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Tolvan {
namespace Wdb {

class Store : public DataSource {
public:
    // With a path, sealed blocks go straight into a temporary file beside it
    // (bounded memory for imports); without, they stay in memory.
    explicit Store(const std::string& path, bool spill);
    ~Store() override;  // removes the temporary file unless finished

    // The hierarchy; fixed once the first transition is appended.
    Design& designForUpdate() { return m_design; }
    // The index of a type equal to `t`, added when there is none yet.
    uint32_t internType(TypeDesc t);
    void prepare();  // after the hierarchy is complete

    // Appends one value; a value equal to the previous one is dropped, a second
    // value at the same time replaces the first. Times of one stream must not
    // decrease (std::invalid_argument).
    void appendBits(uint32_t stream, int64_t time, const uint8_t* codes, size_t n);
    void appendBytes(uint32_t stream, int64_t time, const void* data, size_t size);
    // Bits already packed as nibble codes, (width + 1) / 2 bytes.
    void appendPacked(uint32_t stream, int64_t time, const uint8_t* packed);
    // `count` values of a stream of fixed-size values (bits packed as above,
    // reals as 8 bytes) one after the other, with their times: the same as
    // appending them one by one, for a fraction of the cost.
    void appendRun(uint32_t stream, const int64_t* times, const uint8_t* values, size_t count);
    // Runs of many streams under one lock, faster than one by one.
    using Run = WdbWriter::Run;
    void appendRuns(const Run* runs, size_t count);
    // From now on values equal to the previous one are kept (events).
    void keepRepeats(uint32_t stream);
    // From now on the values of these streams only are kept; the others'
    // are dropped as they come.
    void keepOnly(const std::vector<uint32_t>& streams);
    // Whether the values of `stream` are kept. On the appending thread.
    bool keeps(uint32_t stream) const {
        return m_dropped.empty() || (stream < m_dropped.size() && !m_dropped[stream]);
    }
    // Holds the data lock for the calling thread across many appends.
    void beginBatch();
    void endBatch();
    void setLatestTime(int64_t time);
    // Drops every transition and the latest time; the hierarchy stays.
    void clearData();

    // Writes the result file (temporary name, then renamed over `path`).
    void finish();
    size_t memoryBytes() const;

    const Design& design() const override { return m_design; }
    int64_t latestTime() const override;
    std::string path() const override { return m_path; }
    std::shared_lock<Osk_Common::SharedMutex> lockForQuery() const override {
        return std::shared_lock<Osk_Common::SharedMutex>(m_mutex);
    }
    const BlockInfo* blocks(uint32_t stream, size_t& count) const override;
    BlockPtr block(uint32_t stream, size_t i) const override;

private:
    // Sealed blocks not yet written, oldest first: a vector and the index of
    // its first. An empty deque takes half a kilobyte, and a mesh of small cells
    // has thousands of streams.
    class SealingQueue {
    public:
        size_t size() const { return m_blocks.size() - m_head; }
        const BlockPtr& operator[](size_t i) const { return m_blocks[m_head + i]; }
        std::vector<BlockPtr>::const_iterator begin() const { return m_blocks.begin() + m_head; }
        std::vector<BlockPtr>::const_iterator end() const { return m_blocks.end(); }
        void push_back(BlockPtr block) {
            if (m_head > 16 && m_head * 2 > m_blocks.size()) {  // room at the front
                m_blocks.erase(m_blocks.begin(), m_blocks.begin() + m_head);
                m_head = 0;
            }
            m_blocks.push_back(std::move(block));
        }
        void pop_front() {
            m_blocks[m_head++].reset();  // the block is no longer held here
            if (m_head == m_blocks.size())
                clear();
        }
        void clear() {
            m_blocks.clear();
            m_head = 0;
        }

    private:
        std::vector<BlockPtr> m_blocks;
        size_t m_head = 0;
    };
    // What an append touches comes first: one cache line for most appends.
    struct alignas(64) StreamData {
        std::shared_ptr<DecodedBlock> open;  // the block being filled
        std::vector<BlockInfo> infos;        // sealed blocks, then the open one when it has data
        uint8_t recent[16];                  // the last value, when it is that short
        uint8_t recentSize = 0;
        bool hasLast = false;
        bool keepRepeats = false;  // a repeated value is a transition too
        std::string last;  // the last value of the sealed blocks (the open one holds its own)
        std::vector<std::string> compressed;  // memory mode: bytes of the written blocks
        SealingQueue sealing;                 // sealed blocks not yet written, from `written`
        size_t written = 0;                   // blocks whose bytes are written
        size_t sizeHint = 0;  // transitions of the last sealed block: room to reserve
    };
    // A block on its way through the sealing threads.
    struct SealJob {
        uint32_t stream = 0;
        StreamDesc desc;
        std::shared_ptr<DecodedBlock> block;
        size_t bytes = 0;  // memory the block takes
        // Set by a sealing thread before `done`.
        std::string packed;
        uint32_t rawSize = 0;
        uint64_t checksum = 0;
        std::exception_ptr error;
        bool done = false;  // under m_sealMutex
    };
    void appendLocked(uint32_t stream, int64_t time, const uint8_t* value, size_t size);
    void checkRun(uint32_t stream) const;
    void appendRunLocked(uint32_t stream, const int64_t* times, const uint8_t* values,
                         size_t count);
    void replaceLast(StreamData& s, const StreamDesc& desc, const uint8_t* value, size_t size);
    // Hands the open block to the sealing threads.
    // `reopen` false: no open block follows (the result is being finished).
    void sealLocked(uint32_t stream, bool reopen = true);
    // Writes the sealed blocks that are ready, in the order they were sealed;
    // with `all`, waits for every one. Also waits while too much is in flight.
    void collectLocked(bool all);
    void writeSealed(SealJob& job);
    void sealBlock(SealJob& job);
    void runSealJob(SealJob& job);  // seals and marks it done
    static void sealFresh(SealJob& job, const std::string& raw);
    void sealThread();
    void stopSealing();
    void newOpenBlock(uint32_t stream);
    static void noteRecent(StreamData& s, const uint8_t* value, size_t size);
    // The file offset of a block's stored bytes: those of an equal block
    // written before, or where they are written now.
    uint64_t placeBlock(const char* bytes, size_t size, uint64_t checksum);
    void keepWritten(const char* bytes, size_t size, uint64_t offset);
    bool sameAsWritten(const char* bytes, size_t size, uint64_t offset) const;
    void openTemp();
    std::string nameTemp();

    std::unique_lock<Osk_Common::SharedMutex> appendLock();

    mutable Osk_Common::SharedMutex m_mutex;       // protects the stream data and the latest time
    std::atomic<std::thread::id> m_batchThread{};  // the thread holding m_mutex for a batch
    std::unique_lock<Osk_Common::SharedMutex> m_batchLock;
    Design m_design;
    std::unordered_map<std::string, uint32_t> m_typeIndex;  // a type's fields to its index
    std::vector<StreamData> m_streams;
    std::vector<uint8_t> m_dropped;    // by stream, once keepOnly is called; empty: none
    std::vector<Run> m_keptRuns;       // appendRuns: the runs of streams kept, when not all are
    std::atomic<int64_t> m_latest{0};  // the latest time: set, or of the last transition
    std::string m_path;
    bool m_spill;
    std::string m_tempPath;  // the temporary file's name, or a description while it has none
    std::string m_tempDir, m_tempBase;  // where it goes: the target's folder and name
    bool m_anonymous = false;           // an O_TMPFILE file without a name yet
    int m_fd = -1;                      // the temporary file
    uint64_t m_fileEnd = 0;             // bytes written to it
    // The blocks written so far by checksum: signals that carry the same data
    // (ports and the nets they connect, buses and their copies) share them.
    struct Placed {
        uint64_t offset;
        uint32_t size;
    };
    std::unordered_map<uint64_t, Placed> m_placed;
    std::unique_ptr<char[]> m_written;  // the file's last bytes, in a ring
    mutable BlockCache m_cache;
    bool m_finished = false;
    uint32_t m_blockTransitions = kBlockTransitions;  // a block is sealed when it has this many

    // Sealing. The jobs in seal order, until written (with the data lock).
    std::deque<std::shared_ptr<SealJob>> m_sealed;
    size_t m_sealedBytes = 0;
    std::vector<std::shared_ptr<DecodedBlock>> m_spare;  // written blocks, to fill again
    size_t m_spareBytes = 0;                             // their memory
    std::vector<std::thread> m_sealThreads;
    Osk_Common::Mutex m_sealMutex;       // protects the queue, the stop flag and SealJob::done
    std::condition_variable m_sealWork;  // a job queued, or stop
    std::condition_variable m_sealDone;  // a job done
    std::deque<std::shared_ptr<SealJob>> m_sealQueue OSK_GUARDED_BY(m_sealMutex);
    bool m_sealStop OSK_GUARDED_BY(m_sealMutex) = false;
    size_t m_queuedBytes OSK_GUARDED_BY(m_sealMutex) = 0;    // of the blocks in the queue
    unsigned m_sealWaiting OSK_GUARDED_BY(m_sealMutex) = 0;  // sealing threads asleep
    // Blocks sealed lately, by the checksum of their encoded bytes: those
    // bytes and the stored ones, one after the other in a ring.
    struct Recent {
        uint64_t key;
        size_t offset;  // in the ring
        uint32_t encodedSize;
        uint32_t packedSize;
        uint32_t rawSize;
        uint64_t checksum;
        uint32_t width;
        Encoding encoding;
    };
    void rememberLocked(uint64_t key, const std::string& raw, const SealJob& job)
        OSK_REQUIRES(m_recentMutex);
    Osk_Common::Mutex m_recentMutex;
    std::unordered_map<uint64_t, Recent> m_recent OSK_GUARDED_BY(m_recentMutex);
    std::deque<Recent> m_recentOrder OSK_GUARDED_BY(m_recentMutex);  // oldest first
    std::unique_ptr<char[]> m_ring OSK_GUARDED_BY(m_recentMutex);
    size_t m_ringHead OSK_GUARDED_BY(m_recentMutex) = 0;
};

// File layout shared by the store and the file reader.
constexpr uint8_t kMagic[8] = {0x89, 'W', 'D', 'B', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kVersionMajor = 3;
constexpr uint32_t kOldestVersionMajor = 2;  // read too: no block of it uses what 3 added
constexpr uint32_t kVersionMinor = 0;
constexpr size_t kHeaderSize = 160;
constexpr size_t kStreamEntrySize = 32;

}  // namespace Wdb
}  // namespace Tolvan
