#pragma once
// The queries of a reader over its data source: windows of transitions, values
// and edges of streams, of bits taken from streams (bits of vectors, virtual
// buses) and of compounds whose elements have streams of their own. One Query
// lives for one call and runs under the source's query lock.

#include "wdb/Tolvan_WdbSource.h"

#include <Tolvan/Value.h>

#include <cstdint>
#include <vector>

namespace Tolvan {

class IDataObj;

namespace Wdb {

class ObjCore;
class Reader;

// Bits [first, first + count) of the values of a Bits stream.
struct Member {
    uint32_t stream;
    uint32_t first;
    uint32_t count;
};

enum class Direction { Forward, Backward };

class Query {
public:
    Query(const Reader& reader, const DataSource& source);

    // The object of this reader behind obj; null for anything else.
    const ObjCore* core(const IDataObj* obj) const;

    // A signal with a stream of its own, values formatted by its type `type`.
    void streamTransitions(uint32_t stream, uint32_t type, int64_t start, int64_t end, int64_t r,
                           const ValueFormat& format, std::vector<Transition>& out) const;
    void streamValue(uint32_t stream, uint32_t type, int64_t time, const ValueFormat& format,
                     Value& out) const;

    // Bits of streams: one bit of a vector (`logic`: its values are logic
    // characters) or the bits of a virtual bus (vector values).
    void bitsTransitions(const std::vector<Member>& members, bool logic, int64_t start, int64_t end,
                         int64_t r, const ValueFormat& format, std::vector<Transition>& out) const;
    void bitsValue(const std::vector<Member>& members, bool logic, int64_t time,
                   const ValueFormat& format, Value& out) const;

    // Compounds whose elements (`elements`: var indices) have data of their
    // own: the values "{a, b, c}" of the elements, merged by time.
    void elementTransitions(const std::vector<uint32_t>& elements, int64_t start, int64_t end,
                            int64_t r, const ValueFormat& format,
                            std::vector<Transition>& out) const;
    void elementValue(const std::vector<uint32_t>& elements, int64_t time,
                      const ValueFormat& format, Value& out) const;

    // The first transition after `time` (Forward) or the last before it
    // (Backward); `time` itself when there is none. For a part of a stream's
    // bits only the transitions that change those bits count.
    int64_t memberEdge(const Member& member, int64_t time, Direction dir) const;
    int64_t bitsEdge(const std::vector<Member>& members, int64_t time, Direction dir) const;
    int64_t elementsEdge(const std::vector<uint32_t>& elements, int64_t time, Direction dir) const;
    // The whole stream as one member.
    Member wholeStream(uint32_t stream) const;

private:
    struct Sample;
    template <class OnValue, class OnBox>
    void walk(uint32_t stream, int64_t start, int64_t end, int64_t r, OnValue onValue,
              OnBox onBox) const;
    void memberSamples(const Member& m, int64_t start, int64_t end, int64_t r,
                       std::vector<Sample>& out) const;
    void bitsWindow(const std::vector<Member>& members, int64_t start, int64_t end, int64_t r,
                    std::vector<Sample>& out) const;
    std::vector<const ObjCore*> elementsShown(const std::vector<uint32_t>& elements,
                                              const ValueFormat& format, bool& shortened) const;

    const Reader& m_reader;
    const DataSource& m_source;
    const Design& m_design;
};

}  // namespace Wdb
}  // namespace Tolvan
