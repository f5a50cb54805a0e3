#include "wdb/Tolvan_WdbSource.h"

namespace Tolvan {
namespace Wdb {

BlockPtr BlockCache::find(uint64_t key) {
    Osk_Common::LockGuard lock(m_mutex);
    auto it = m_map.find(key);
    if (it == m_map.end())
        return nullptr;
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return it->second->second;
}

void BlockCache::insert(uint64_t key, const BlockPtr& block) {
    Osk_Common::LockGuard lock(m_mutex);
    if (m_map.count(key))
        return;
    m_lru.emplace_front(key, block);
    m_map[key] = m_lru.begin();
    m_bytes += block->memoryBytes();
    while (m_bytes > m_budget && m_lru.size() > 1) {
        auto& back = m_lru.back();
        m_bytes -= back.second->memoryBytes();
        m_map.erase(back.first);
        m_lru.pop_back();
    }
}

}  // namespace Wdb
}  // namespace Tolvan
