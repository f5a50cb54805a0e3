#pragma once
// Walks the transitions of a recorded result in time order across all its
// streams: what the replay engine "simulates".

#include "wdb/Tolvan_WdbSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

namespace Tolvan {
namespace Engine {

struct ReplayItem {
    int64_t time = 0;
    uint32_t stream = 0;
    const uint8_t* data = nullptr;  // valid until the next call of next()
    size_t size = 0;
};

class Replay {
public:
    explicit Replay(std::shared_ptr<const Wdb::DataSource> source);

    // Back to the first transition.
    void reset();
    // The next transition at or before `limit`, in time order (streams in
    // index order at equal times); false when there is none.
    bool next(int64_t limit, ReplayItem& out);
    // The time of the next transition; INT64_MAX when every stream is done.
    int64_t peekTime() const;
    // Hands every transition at or before `limit` to `take`, stream by stream
    // (each stream in time order, streams not in time order with each other):
    // the fast way when only each stream's order counts. Returns how many.
    template <typename Take> size_t drain(int64_t limit, Take&& take);

private:
    struct Cursor {
        size_t block = 0;  // index of the loaded block
        size_t pos = 0;    // next transition in it
        size_t blocks = 0;
        Wdb::BlockPtr data;
    };
    using Entry = std::pair<int64_t, uint32_t>;  // next time, stream
    bool load(uint32_t stream);  // loads the block under the cursor; false at the end

    std::shared_ptr<const Wdb::DataSource> m_source;
    std::vector<Cursor> m_cursors;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_heap;
    Wdb::BlockPtr m_current;  // keeps the data of the last item alive
};

template <typename Take> size_t Replay::drain(int64_t limit, Take&& take) {
    size_t count = 0;
    ReplayItem item;
    while (!m_heap.empty() && m_heap.top().first <= limit) {
        const uint32_t stream = m_heap.top().second;
        m_heap.pop();
        Cursor& c = m_cursors[stream];
        item.stream = stream;
        bool more = true;
        for (;;) {
            const Wdb::DecodedBlock& block = *c.data;
            const size_t n = block.size();
            for (; c.pos < n && block.times[c.pos] <= limit; ++c.pos, ++count) {
                item.time = block.times[c.pos];
                item.data = block.valueData(c.pos);
                item.size = block.valueSize(c.pos);
                take(item);
            }
            if (c.pos < n)
                break;
            ++c.block;
            if (!load(stream)) {
                more = false;
                break;
            }
        }
        if (more)
            m_heap.emplace(c.data->times[c.pos], stream);
    }
    return count;
}

}  // namespace Engine
}  // namespace Tolvan
