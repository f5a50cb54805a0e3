#pragma once
// Where a reader's signal data come from: the in-memory store of a writer (live
// or built-in data) or a memory-mapped result file.

#include "wdb/Tolvan_WdbBlocks.h"

#include <Osk_Common/ThreadSafety.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace Tolvan {
namespace Wdb {

using BlockPtr = std::shared_ptr<const DecodedBlock>;

// Recently decoded blocks, bounded by their memory. Safe from any thread.
class BlockCache {
public:
    explicit BlockCache(size_t budgetBytes)
        : m_budget(budgetBytes) {}
    BlockPtr find(uint64_t key);
    void insert(uint64_t key, const BlockPtr& block);
    void clear();
    static uint64_t key(uint32_t stream, size_t block) {
        return (static_cast<uint64_t>(stream) << 40) | static_cast<uint64_t>(block);
    }

private:
    using Lru = std::list<std::pair<uint64_t, BlockPtr>>;
    Osk_Common::Mutex m_mutex;          // protects everything below but the budget
    Lru m_lru OSK_GUARDED_BY(m_mutex);  // most recent first
    std::unordered_map<uint64_t, Lru::iterator> m_map OSK_GUARDED_BY(m_mutex);
    size_t m_bytes OSK_GUARDED_BY(m_mutex) = 0;
    const size_t m_budget;
};

// Damage found in the data of a stream: throws Orvo::OpenException naming the
// file and the signal ("The file x.wdb is corrupt (data of /top/cnt: ...)").
[[noreturn]] void reportDamage(const std::string& path, const Design& design, uint32_t stream,
                               const std::string& what);

class DataSource {
public:
    virtual ~DataSource() = default;

    virtual const Design& design() const = 0;
    virtual int64_t latestTime() const = 0;
    virtual std::string path() const = 0;
    // Held for the span of one query: appends wait for it.
    virtual std::shared_lock<Osk_Common::SharedMutex> lockForQuery() const = 0;
    // The block summaries of a stream in time order; valid while the query lock is
    // held. Throws Orvo::OpenException when the stream's index is damaged.
    virtual const BlockInfo* blocks(uint32_t stream, size_t& count) const = 0;
    // Block i decoded; throws Orvo::OpenException when its bytes are damaged.
    virtual BlockPtr block(uint32_t stream, size_t i) const = 0;
};

}  // namespace Wdb
}  // namespace Tolvan
