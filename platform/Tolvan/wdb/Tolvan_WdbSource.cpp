/*
 * Turns damaged stream data into an open error that names the file and a signal. Also keeps
 * recently decoded blocks, dropping the least recently used once their memory passes a budget.
 */
#include "wdb/Tolvan_WdbSource.h"

#include "wdb/Tolvan_WdbObjects.h"

#include <Tolvan/Exceptions.h>

namespace Tolvan {
namespace Wdb {

namespace {

constexpr char kComponent[] = "Tolvan";
constexpr char kSourceFile[] = "Tolvan_WdbSource";
constexpr char kRevision[] = "$Revision: 1.0 $";
constexpr int kDamageLine = 30;  // the line that OpenException reports for damaged data

}  // namespace

// Named by the first variable on this stream, or by its number when no variable uses it.
void reportDamage(const std::string& path, const Design& design, uint32_t stream,
                  const std::string& what) {
    std::string signal = "stream " + std::to_string(stream);
    for (uint32_t v = 0; v < design.vars.size(); ++v) {
        if (design.vars[v].stream == stream) {
            signal = signalFullName(design, v, true, false);
            break;
        }
    }
    const std::string reason =
        "The file " + path + " is corrupt (data of " + signal + ": " + what + ")";
    throw Orvo::OpenException(kComponent, kSourceFile, kRevision, kDamageLine, reason.c_str());
}

BlockPtr BlockCache::find(uint64_t key) {
    Osk_Common::LockGuard lock(m_mutex);
    auto it = m_map.find(key);
    if (it == m_map.end())
        return nullptr;
    // A hit moves to the front, so eviction from the back drops the least recently used.
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return it->second->second;
}

void BlockCache::insert(uint64_t key, const BlockPtr& block) {
    Osk_Common::LockGuard lock(m_mutex);
    // A key already present keeps its first block.
    if (m_map.count(key))
        return;
    m_lru.emplace_front(key, block);
    m_map[key] = m_lru.begin();
    m_bytes += block->memoryBytes();
    // The newest block always stays: with a 1 MiB budget, a 1.5 MiB block evicts all the others
    // and remains alone.
    while (m_bytes > m_budget && m_lru.size() > 1) {
        auto& back = m_lru.back();
        m_bytes -= back.second->memoryBytes();
        m_map.erase(back.first);
        m_lru.pop_back();
    }
}

void BlockCache::clear() {
    Osk_Common::LockGuard lock(m_mutex);
    m_map.clear();
    m_lru.clear();
    m_bytes = 0;
}

}  // namespace Wdb
}  // namespace Tolvan
