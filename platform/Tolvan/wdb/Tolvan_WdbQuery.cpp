#include "wdb/Tolvan_WdbQuery.h"

#include "wdb/Tolvan_WdbFormat.h"
#include "wdb/Tolvan_WdbObjects.h"
#include "wdb/Tolvan_WdbReader.h"

#include <algorithm>

namespace Tolvan {
namespace Wdb {

namespace {

void bitsOf(const DecodedBlock& blk, size_t i, const Member& m, std::vector<uint8_t>& out) {
    const uint8_t* v = blk.valueData(i);
    for (uint32_t k = 0; k < m.count; ++k)
        out.push_back(nibbleAt(v, m.first + k));
}

// A position among the transitions of one stream. A block is decoded only when
// a time or value inside it is needed: the first and last times of a block are
// in the index.
class Cursor {
public:
    Cursor(const DataSource& source, uint32_t stream)
        : m_source(source)
        , m_stream(stream) {
        m_infos = source.blocks(stream, m_count);
    }

    // At the last transition at or before t; false when t lies before the first.
    bool seekAtOrBefore(int64_t t) {
        long bi = blockAtOrBefore(m_infos, m_count, t);
        if (bi < 0)
            return false;
        m_block = static_cast<size_t>(bi);
        m_blk = m_source.block(m_stream, m_block);
        const auto& times = m_blk->times;
        size_t k =
            static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
        if (k == 0)
            return false;
        m_idx = k - 1;
        return true;
    }
    bool seekFirst() {
        if (m_count == 0)
            return false;
        m_block = 0;
        m_blk.reset();
        m_idx = 0;
        return true;
    }
    // One transition on in `dir`; false at the end of the stream.
    bool step(Direction dir) {
        if (dir == Direction::Forward) {
            if (m_idx + 1 < blockSize()) {
                ++m_idx;
                return true;
            }
            if (m_block + 1 >= m_count)
                return false;
            ++m_block;
            m_blk.reset();
            m_idx = 0;
            return true;
        }
        if (m_idx > 0) {
            --m_idx;
            return true;
        }
        if (m_block == 0)
            return false;
        --m_block;
        m_blk.reset();
        m_idx = m_infos[m_block].count - 1;
        return true;
    }
    int64_t time() {
        const BlockInfo& info = m_infos[m_block];
        if (!m_blk && m_idx == 0)
            return info.first;
        if (!m_blk && m_idx + 1 == info.count)
            return info.last;
        const DecodedBlock& blk = decoded();
        return m_idx < blk.size() ? blk.times[m_idx] : info.first;
    }
    const DecodedBlock& decoded() {
        if (!m_blk)
            m_blk = m_source.block(m_stream, m_block);
        return *m_blk;
    }
    // Whether the current transition has a value (a damaged block has none).
    bool hasValue() { return m_idx < decoded().size(); }
    size_t index() const { return m_idx; }

private:
    size_t blockSize() const { return m_blk ? m_blk->size() : m_infos[m_block].count; }

    const DataSource& m_source;
    uint32_t m_stream;
    const BlockInfo* m_infos = nullptr;
    size_t m_count = 0;
    size_t m_block = 0;
    size_t m_idx = 0;
    BlockPtr m_blk;  // the decoded block m_block; null until needed
};

// Merges lists of samples ordered by time: at every time where any list has
// one, make(t, current) gives the merged sample, current[k] being the sample of
// list k in effect at t (null before its first). Of the merged samples at or
// before start only the last is kept: the one in effect at start.
template <class In, class Out, class Make>
void mergeByTime(const std::vector<std::vector<In>>& lists, int64_t start, std::vector<Out>& merged,
                 Make make) {
    std::vector<size_t> pos(lists.size(), 0);
    std::vector<const In*> current(lists.size(), nullptr);
    for (;;) {
        int64_t t = INT64_MAX;
        for (size_t k = 0; k < lists.size(); ++k)
            if (pos[k] < lists[k].size())
                t = std::min(t, lists[k][pos[k]].time);
        if (t == INT64_MAX)
            break;
        for (size_t k = 0; k < lists.size(); ++k)
            while (pos[k] < lists[k].size() && lists[k][pos[k]].time == t)
                current[k] = &lists[k][pos[k]++];
        Out x = make(t, current);
        if (!merged.empty() && merged.back().time < start && t <= start)
            merged.pop_back();
        merged.push_back(std::move(x));
    }
}

// Groups runs of successive samples closer than r into boxes: a sample alone
// goes out as it is (emit), a run as a box at its first time holding the
// summary states of the whole run (emitBox), followed by the run's last sample
// unless that is a box itself.
template <class Item, class MaskOf, class Emit, class EmitBox>
void groupIntoBoxes(std::vector<Item>& items, int64_t r, MaskOf maskOf, Emit emit,
                    EmitBox emitBox) {
    for (size_t i = 0; i < items.size();) {
        size_t j = i;
        unsigned mask = maskOf(items[i]);
        while (j + 1 < items.size() && closerThan(items[j + 1].time, items[j].time, r))
            mask |= maskOf(items[++j]);
        if (j == i) {
            emit(items[i]);
        } else {
            emitBox(items[i].time, mask);
            if (!items[j].box)
                emit(items[j]);
        }
        i = j + 1;
    }
}

// A merged value of a compound's elements.
struct Composite {
    int64_t time;
    bool box;
    int summary;
    std::string text;
};

std::string textOf(const Value& v) {
    if (v.getKind() == Value::Logic)
        return std::string(1, v.getLogic());
    if (v.getKind() == Value::String)
        return v.getString();
    return std::string();
}

std::string joinTexts(const std::vector<std::string>& parts, bool shortened) {
    std::string text = "{";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? ", " : "") + parts[i];
    if (shortened)
        text += parts.empty() ? "..." : ", ...";
    return text + "}";
}

// The edge nearest to t in `dir` among several: edgeOf(k) gives the edge of
// part k, or t when it has none.
template <class EdgeOf> int64_t nearestEdge(size_t parts, int64_t t, Direction dir, EdgeOf edgeOf) {
    int64_t best = t;
    for (size_t k = 0; k < parts; ++k) {
        int64_t e = edgeOf(k);
        const bool beyond = dir == Direction::Forward ? e > t : e < t;
        const bool nearer = best == t || (dir == Direction::Forward ? e < best : e > best);
        if (beyond && nearer)
            best = e;
    }
    return best;
}

}  // namespace

// One sample of bits in a window: a value (one logic code per bit) or a box.
struct Query::Sample {
    int64_t time = 0;
    bool box = false;
    uint8_t mask = 0;            // box: (1 << summary state) of the values inside
    std::vector<uint8_t> codes;  // value: one logic code per bit
};

Query::Query(const Reader& reader, const DataSource& source)
    : m_reader(reader)
    , m_source(source)
    , m_design(source.design()) {
}

const ObjCore* Query::core(const IDataObj* obj) const {
    const ObjCore* c = dynamic_cast<const ObjCore*>(obj);
    return c && &c->reader() == &m_reader ? c : nullptr;
}

Member Query::wholeStream(uint32_t stream) const {
    return Member{stream, 0, m_design.streams[stream].width};
}

// ---------------------------------------------------------------- one stream

// Walks the transitions of a stream for [start, end): the one in effect at
// start, then the later ones. With r > 0, runs of transitions closer than r
// come as onBox(first time, summary mask) followed by onValue for the last
// one; whole blocks inside a run are passed over without decoding.
//
// A run is also cut where it enters a new stretch of r (counted from start)
// with a transition whose states differ from the run's: a box then shows the
// states of its own stretch, so an X at power-up colours a few pixels, not the
// whole row. At most one cut per stretch keeps the result about two
// transitions per r. Whole blocks are passed over only when they and the run
// hold one same state, so the result does not depend on block layout.
template <class OnValue, class OnBox>
void Query::walk(uint32_t s, int64_t start, int64_t end, int64_t r, OnValue onValue,
                 OnBox onBox) const {
    size_t n;
    const BlockInfo* b = m_source.blocks(s, n);
    if (n == 0)
        return;
    long bi = blockAtOrBefore(b, n, start);
    size_t block = bi < 0 ? 0 : static_cast<size_t>(bi);
    BlockPtr blk = m_source.block(s, block);
    size_t idx = 0;
    if (bi >= 0) {
        size_t k = static_cast<size_t>(
            std::upper_bound(blk->times.begin(), blk->times.end(), start) - blk->times.begin());
        idx = k ? k - 1 : 0;
    }
    const StreamDesc& stream = m_design.streams[s];
    // The run being gathered.
    bool inRun = false;
    int64_t runFirst = 0, runLast = 0;
    size_t runCount = 0;
    unsigned runMask = 0;
    // The stretch of r that a time falls in; -1 before the window.
    auto stretchOf = [&](int64_t t) -> int64_t {
        if (t < start || r <= 0)
            return -1;
        return static_cast<int64_t>((static_cast<uint64_t>(t) - static_cast<uint64_t>(start)) /
                                    static_cast<uint64_t>(r));
    };
    auto singleState = [](unsigned m) { return m != 0 && (m & (m - 1)) == 0; };
    size_t lastBlock = 0, lastIdx = 0;
    BlockPtr lastBlk;  // the decoded block of lastBlock; null for a block passed over
    auto lastValueBlock = [&]() -> const DecodedBlock& {
        if (!lastBlk)
            lastBlk = m_source.block(s, lastBlock);
        return *lastBlk;
    };
    auto flush = [&] {
        if (!inRun)
            return;
        if (runCount > 1)
            onBox(runFirst, runMask);
        const DecodedBlock& lb = lastValueBlock();
        if (lastIdx < lb.size())
            onValue(runCount > 1 ? runLast : runFirst, lb, lastIdx);
        inRun = false;
    };
    bool first = true;
    for (;;) {
        if (idx >= blk->size()) {
            if (++block >= n)
                break;
            // A whole block that continues the run needs no decoding.
            while (inRun && block + 1 < n && closerThan(b[block].first, runLast, r) &&
                   b[block].maxGap < r && b[block].last < end && singleState(runMask) &&
                   b[block].summaryMask == runMask) {
                runCount += b[block].count;
                runLast = b[block].last;
                runMask |= b[block].summaryMask;
                lastBlock = block;
                lastBlk.reset();
                lastIdx = b[block].count - 1;
                ++block;
            }
            blk = m_source.block(s, block);
            idx = 0;
            if (blk->size() == 0)
                continue;
        }
        int64_t t = blk->times[idx];
        if (t >= end && !(first && t <= start))
            break;  // only the value in effect at start may lie at or after end
        first = false;
        if (r <= 0) {
            onValue(t, *blk, idx);
            ++idx;
            continue;
        }
        // Values of 0 and 1, the most common, are seen sixteen states at a time.
        const unsigned mask = stream.encoding == Encoding::Bits
                                  ? summaryMaskOf(blk->valueData(idx), stream.width)
                                  : 1u << SummaryKnown;
        const bool newStretch = stretchOf(t) != stretchOf(runLast);
        if (inRun && closerThan(t, runLast, r) && !(newStretch && mask != runMask)) {
            ++runCount;
            runLast = t;
            runMask |= mask;
        } else {
            flush();
            inRun = true;
            runFirst = runLast = t;
            runCount = 1;
            runMask = mask;
        }
        if (lastBlk.get() != blk.get())
            lastBlk = blk;
        lastBlock = block;
        lastIdx = idx;
        ++idx;
    }
    flush();
}

void Query::streamTransitions(uint32_t stream, uint32_t type, int64_t start, int64_t end, int64_t r,
                              const ValueFormat& format, std::vector<Transition>& out) const {
    walk(
        stream, start, end, r,
        [&](int64_t t, const DecodedBlock& blk, size_t i) {
            Transition tr;
            tr.time = t;
            formatStored(m_design, type, blk.valueData(i), blk.valueSize(i), format, tr.value);
            out.push_back(std::move(tr));
        },
        [&](int64_t t, unsigned mask) {
            out.emplace_back(t, Value::makeBox(summaryOfMask(mask)));
        });
}

void Query::streamValue(uint32_t stream, uint32_t type, int64_t time, const ValueFormat& format,
                        Value& out) const {
    Cursor c(m_source, stream);
    if (!c.seekAtOrBefore(time))
        return;
    const DecodedBlock& blk = c.decoded();
    formatStored(m_design, type, blk.valueData(c.index()), blk.valueSize(c.index()), format, out);
}

int64_t Query::memberEdge(const Member& m, int64_t t, Direction dir) const {
    const bool whole = m.first == 0 && m.count == m_design.streams[m.stream].width;
    Cursor c(m_source, m.stream);
    if (dir == Direction::Backward) {
        if (t == INT64_MIN || !c.seekAtOrBefore(t - 1))
            return t;
        if (whole)
            return c.time();
    } else {
        if (!c.seekAtOrBefore(t))
            return c.seekFirst() ? c.time() : t;  // the first transition of all
        if (whole)
            return c.step(dir) ? c.time() : t;
    }
    // Step through the stream until the member's bits change.
    if (!c.hasValue())
        return t;
    std::vector<uint8_t> now, other;
    bitsOf(c.decoded(), c.index(), m, now);
    int64_t runStart = c.time();  // Backward: where the bits got their value at t
    while (c.step(dir)) {
        if (!c.hasValue())
            break;
        other.clear();
        bitsOf(c.decoded(), c.index(), m, other);
        if (other != now)
            return dir == Direction::Forward ? c.time() : runStart;
        runStart = c.time();
    }
    return dir == Direction::Forward ? t : runStart;
}

// ---------------------------------------------------------------- bits and buses

// The samples of one member for the window.
void Query::memberSamples(const Member& m, int64_t start, int64_t end, int64_t r,
                          std::vector<Sample>& out) const {
    out.clear();
    const bool whole = m.first == 0 && m.count == m_design.streams[m.stream].width;
    std::vector<Sample> raw;
    walk(
        m.stream, start, end, whole ? r : 0,
        [&](int64_t t, const DecodedBlock& blk, size_t i) {
            Sample x;
            x.time = t;
            bitsOf(blk, i, m, x.codes);
            if (!whole && !raw.empty() && !raw.back().box && raw.back().codes == x.codes)
                return;  // these bits did not change
            raw.push_back(std::move(x));
        },
        [&](int64_t t, unsigned mask) {
            Sample x;
            x.time = t;
            x.box = true;
            x.mask = static_cast<uint8_t>(mask);
            raw.push_back(std::move(x));
        });
    if (whole) {
        out = std::move(raw);
        return;
    }
    // The first sample stands for the value at start: later equal values were dropped.
    groupIntoBoxes(
        raw, r,
        [](const Sample& x) {
            return x.box ? x.mask : 1u << summaryOfCodes(x.codes.data(), x.codes.size());
        },
        [&](Sample& x) { out.push_back(std::move(x)); },
        [&](int64_t t, unsigned mask) {
            Sample box;
            box.time = t;
            box.box = true;
            box.mask = static_cast<uint8_t>(mask);
            out.push_back(std::move(box));
        });
}

void Query::bitsWindow(const std::vector<Member>& members, int64_t start, int64_t end, int64_t r,
                       std::vector<Sample>& out) const {
    if (members.size() == 1) {
        memberSamples(members[0], start, end, r, out);
        return;
    }
    std::vector<std::vector<Sample>> lists(members.size());
    for (size_t k = 0; k < members.size(); ++k)
        memberSamples(members[k], start, end, r, lists[k]);
    std::vector<Sample> merged;
    mergeByTime(lists, start, merged, [&](int64_t t, const std::vector<const Sample*>& current) {
        Sample x;
        x.time = t;
        for (size_t k = 0; k < current.size(); ++k) {
            const Sample* m = current[k];
            if (!m) {
                x.codes.insert(x.codes.end(), members[k].count, kU);
            } else if (m->box) {
                x.box = true;
                x.mask = static_cast<uint8_t>(x.mask | m->mask);
                x.codes.insert(x.codes.end(), members[k].count, kX);
            } else {
                x.codes.insert(x.codes.end(), m->codes.begin(), m->codes.end());
            }
        }
        return x;
    });
    out.clear();
    groupIntoBoxes(
        merged, r,
        [](const Sample& x) {
            return x.box ? x.mask : 1u << summaryOfCodes(x.codes.data(), x.codes.size());
        },
        [&](Sample& x) { out.push_back(std::move(x)); },
        [&](int64_t t, unsigned mask) {
            Sample box;
            box.time = t;
            box.box = true;
            box.mask = static_cast<uint8_t>(mask);
            out.push_back(std::move(box));
        });
}

void Query::bitsTransitions(const std::vector<Member>& members, bool logic, int64_t start,
                            int64_t end, int64_t r, const ValueFormat& format,
                            std::vector<Transition>& out) const {
    std::vector<Sample> samples;
    bitsWindow(members, start, end, r, samples);
    for (Sample& x : samples) {
        if (x.box) {
            out.emplace_back(x.time, Value::makeBox(summaryOfMask(x.mask)));
        } else if (logic) {
            out.emplace_back(x.time,
                             Value::makeLogic(kLogicChars[x.codes[0] < 9 ? x.codes[0] : kX]));
        } else {
            Transition tr;
            tr.time = x.time;
            formatVector(x.codes, format, tr.value);
            out.push_back(std::move(tr));
        }
    }
}

void Query::bitsValue(const std::vector<Member>& members, bool logic, int64_t time,
                      const ValueFormat& format, Value& out) const {
    std::vector<uint8_t> codes;
    bool any = false;
    for (const Member& m : members) {
        Cursor c(m_source, m.stream);
        if (c.seekAtOrBefore(time)) {
            any = true;
            bitsOf(c.decoded(), c.index(), m, codes);
        } else {
            codes.insert(codes.end(), m.count, kU);
        }
    }
    if (!any)
        return;
    if (logic)
        out.setLogic(kLogicChars[codes[0] < 9 ? codes[0] : kX]);
    else
        formatVector(codes, format, out);
}

int64_t Query::bitsEdge(const std::vector<Member>& members, int64_t t, Direction dir) const {
    return nearestEdge(members.size(), t, dir,
                       [&](size_t k) { return memberEdge(members[k], t, dir); });
}

// ---------------------------------------------------------------- compounds

// The elements a value shows: mirrored when reversed, cut after the maximum count.
std::vector<const ObjCore*> Query::elementsShown(const std::vector<uint32_t>& elements,
                                                 const ValueFormat& format, bool& shortened) const {
    std::vector<const ObjCore*> list;
    for (uint32_t e : elements)
        list.push_back(core(m_reader.varObject(e)));
    if (format.reversed)
        std::reverse(list.begin(), list.end());
    shortened = false;
    if (format.maxElements && list.size() > format.maxElements) {
        list.resize(format.maxElements);
        shortened = true;
    }
    return list;
}

void Query::elementTransitions(const std::vector<uint32_t>& elements, int64_t start, int64_t end,
                               int64_t r, const ValueFormat& format,
                               std::vector<Transition>& out) const {
    bool shortened;
    std::vector<const ObjCore*> list = elementsShown(elements, format, shortened);
    const ValueFormat inner(format.radix, 0, false);
    std::vector<std::vector<Transition>> lists(list.size());
    for (size_t k = 0; k < list.size(); ++k)
        list[k]->transitions(*this, start, end, r, inner, lists[k]);
    std::vector<Composite> merged;
    mergeByTime(lists, start, merged,
                [&](int64_t t, const std::vector<const Transition*>& current) {
                    Composite x{t, false, SummaryKnown, std::string()};
                    std::vector<std::string> parts;
                    for (const Transition* tr : current) {
                        if (!tr) {
                            parts.emplace_back("U");
                            x.summary = strongerSummary(x.summary, SummaryUninitialized);
                            continue;
                        }
                        x.box = x.box || tr->value.getKind() == Value::Box;
                        x.summary = strongerSummary(x.summary, tr->value.getSummaryState());
                        parts.push_back(textOf(tr->value));
                    }
                    x.text = joinTexts(parts, shortened);
                    return x;
                });
    groupIntoBoxes(
        merged, r, [](const Composite& x) { return 1u << x.summary; },
        [&](Composite& x) {
            if (x.box)
                out.emplace_back(x.time, Value::makeBox(x.summary));
            else
                out.emplace_back(x.time, Value::makeString(x.text, x.summary));
        },
        [&](int64_t t, unsigned mask) {
            out.emplace_back(t, Value::makeBox(summaryOfMask(mask)));
        });
}

void Query::elementValue(const std::vector<uint32_t>& elements, int64_t time,
                         const ValueFormat& format, Value& out) const {
    bool shortened;
    std::vector<const ObjCore*> list = elementsShown(elements, format, shortened);
    std::vector<std::string> parts;
    int summary = SummaryKnown;
    bool any = false;
    for (const ObjCore* element : list) {
        Value v;
        element->value(*this, time, ValueFormat(format.radix, 0, false), v);
        any = any || !v.isEmpty();
        parts.push_back(v.isEmpty() ? "U" : textOf(v));
        summary =
            strongerSummary(summary, v.isEmpty() ? SummaryUninitialized : v.getSummaryState());
    }
    if (any)
        out.setString(joinTexts(parts, shortened), summary);
}

int64_t Query::elementsEdge(const std::vector<uint32_t>& elements, int64_t t, Direction dir) const {
    return nearestEdge(elements.size(), t, dir, [&](size_t k) {
        return core(m_reader.varObject(elements[k]))->edge(*this, t, dir);
    });
}

}  // namespace Wdb
}  // namespace Tolvan
