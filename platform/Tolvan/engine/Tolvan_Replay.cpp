/*
 * Merges the blocks of every stream of a data source into one walk in time order. A cursor per
 * stream tracks its block and position. A min-heap of (next time, stream) picks the earliest
 * entry, so at equal times the lower stream index comes first.
 */
#include "engine/Tolvan_Replay.h"

#include <limits>

namespace Tolvan {
namespace Engine {

Replay::Replay(std::shared_ptr<const Wdb::DataSource> source)
    : m_source(std::move(source)) {
    reset();
}

void Replay::reset() {
    // std::priority_queue has no clear(), so assigning a fresh one empties it.
    m_heap = decltype(m_heap)();
    const size_t streams = m_source->design().streams.size();
    m_cursors.assign(streams, Cursor());
    for (uint32_t s = 0; s < streams; ++s) {
        size_t count = 0;
        // Only the block count is kept here; the block info itself is not used.
        m_source->blocks(s, count);
        m_cursors[s].blocks = count;
        if (load(s))
            m_heap.emplace(m_cursors[s].data->times[0], s);
    }
}

bool Replay::load(uint32_t stream) {
    Cursor& c = m_cursors[stream];
    while (c.block < c.blocks) {
        c.data = m_source->block(stream, c.block);
        c.pos = 0;
        if (c.data && c.data->size() > 0)
            return true;
        ++c.block;  // an empty or damaged block holds nothing to replay
    }
    c.data.reset();
    return false;
}

bool Replay::next(int64_t limit, ReplayItem& out) {
    if (m_heap.empty() || m_heap.top().first > limit)
        return false;
    const uint32_t stream = m_heap.top().second;
    m_heap.pop();
    Cursor& c = m_cursors[stream];
    // Holding the block keeps out.data valid even after the cursor moves on to the next block.
    m_current = c.data;
    out.time = m_current->times[c.pos];
    out.stream = stream;
    out.data = m_current->valueData(c.pos);
    out.size = m_current->valueSize(c.pos);
    if (++c.pos >= c.data->size()) {
        ++c.block;
        // A stream whose blocks are all used up is not pushed back, so it drops out of the merge.
        if (!load(stream))
            return true;
    }
    m_heap.emplace(c.data->times[c.pos], stream);
    return true;
}

int64_t Replay::peekTime() const {
    return m_heap.empty() ? std::numeric_limits<int64_t>::max() : m_heap.top().first;
}

}  // namespace Engine
}  // namespace Tolvan
