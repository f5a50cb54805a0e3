/*
 * Compares the recorded values of two result files, signal by signal. match() pairs the signals of
 * run A and run B by full path, after prefix mapping. It then pairs one-bit signals named "bus[k]"
 * in one run with state k of a vector "bus" in the other, and lists what is left over in each run.
 * A Walk moves two Cursors through the transitions of a pair's streams in time order, passing over
 * block pairs whose stored bytes are equal. It calls back where a stretch of difference begins and
 * ends. Each public query is one such walk with its own callbacks, and the index i of a query is
 * the position in signals().
 */
#include <Tolvan/RunCompare.h>

#include "wdb/Tolvan_WdbFile.h"
#include "wdb/Tolvan_WdbFormat.h"
#include "wdb/Tolvan_WdbObjects.h"

#include <Kiv/UT_STR.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>

namespace Tolvan {

using Wdb::BlockInfo;
using Wdb::BlockPtr;
using Wdb::DecodedBlock;
using Wdb::Design;
using Wdb::Encoding;
using Wdb::FileSource;
using Wdb::kNone;

namespace {

// A time later than any transition. Cursor::nextTime returns it at the end of a stream, so the
// smaller of two next times is kNever only when both streams are done.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr char kNoValue[] = "(no value)";
constexpr char kFired[] = "(fired)";
constexpr char kNotFired[] = "(not fired)";

// What one run gives a compared signal: the states [first, first + count) of
// each value of a stream (a whole stream, or one bit of a vector that the
// other run splits into bits).
struct Side {
    uint32_t var = kNone;  // its type formats whole values
    uint32_t stream = kNone;
    uint32_t first = 0;
    // whole() sets this to the stream width for Bits streams and 0 for other encodings; a bit side
    // has 1.
    uint32_t count = 0;
    bool bit = false;  // one bit of a vector: shown as a logic character
};

struct Pair {
    ComparedSignal names;
    Side a, b;
    bool event = false;  // either is an event: every firing counts, not only changes
};

// The signals of a run that hold data, by full path.
struct Leaf {
    std::string path;
    uint32_t var;
};

std::vector<Leaf> leavesOf(const Design& design) {
    // Vars without a stream are left out, so they are never paired and never listed as found in
    // only one run.
    std::vector<Leaf> leaves;
    for (uint32_t v = 0; v < design.vars.size(); ++v)
        if (design.vars[v].stream != kNone)
            leaves.push_back({Wdb::signalFullName(design, v, true, false), v});
    return leaves;
}

bool isEvent(const Design& design, uint32_t var) {
    // Events are known by their type's name alone.
    return design.types[design.vars[var].type].name == "event";
}

// A vector of logic states whose bits a split run names "base[k]".
bool isVector(const Design& design, uint32_t var) {
    // The stream width must equal the type length, so that each index of the type has its own
    // state. An 8-element logic array stored as a Bits stream of width 8 qualifies.
    const Wdb::TypeDesc& type = design.types[design.vars[var].type];
    if (type.classId != kArrayTypeId || design.vars[var].stream == kNone)
        return false;
    const Wdb::StreamDesc& stream = design.streams[design.vars[var].stream];
    return stream.encoding == Encoding::Bits && stream.width == type.length();
}

bool isBit(const Design& design, uint32_t var) {
    // One logic state, stored as a 1-wide Bits stream.
    const Wdb::StreamDesc& stream = design.streams[design.vars[var].stream];
    return design.types[design.vars[var].type].classId == kLogicTypeId &&
           stream.encoding == Encoding::Bits && stream.width == 1;
}

// "/t/bus[3]" as "/t/bus" and 3; also the escaped name "/t/\bus[3]" of a
// gate-level netlist.
bool splitIndex(const std::string& path, std::string& base, int64_t& index) {
    // Example: for "/t/bus[3]", slash is 2 and open is 6, so the digits are "3" and the base is
    // "/t/" plus "bus". For "/t/\bus[3]", open is 7 and the backslash is skipped, which gives the
    // same base. The checks turn away an empty name ("/t/[3]") and empty brackets ("/t/x[]").
    if (path.size() < 4 || path.back() != ']')
        return false;
    const size_t open = path.rfind('[');
    const size_t slash = path.rfind('/');
    if (open == std::string::npos || slash == std::string::npos || open <= slash + 1 ||
        open + 2 >= path.size())
        return false;
    const std::string digits = path.substr(open + 1, path.size() - open - 2);
    size_t k = digits[0] == '-' ? 1 : 0;
    // A sign with no digits is turned away. The 18-character limit keeps std::stoll within int64,
    // which holds any 18-digit number.
    if (k >= digits.size() || digits.size() > 18)
        return false;
    for (; k < digits.size(); ++k)
        if (digits[k] < '0' || digits[k] > '9')
            return false;
    const bool escaped = path[slash + 1] == '\\';
    // An escaped name with nothing between the backslash and the bracket.
    if (escaped && open == slash + 2)
        return false;
    base = path.substr(0, slash + 1) + path.substr(slash + 1 + escaped, open - slash - 1 - escaped);
    index = std::stoll(digits);
    return true;
}

// The position of index k in a vector's states (0: the leftmost); false outside.
bool stateOf(const Wdb::TypeDesc& type, int64_t k, uint32_t& state) {
    // Example: for 7 downto 0 (left 7, right 0), index 3 is state 7 - 3 = 4. For 0 to 7, index 3
    // is state 3.
    const int64_t low = std::min(type.left, type.right), high = std::max(type.left, type.right);
    if (k < low || k > high)
        return false;
    state = static_cast<uint32_t>(type.left >= type.right ? type.left - k : k - type.left);
    return true;
}

// The longest prefix of the map that matches whole names of `path`, replaced.
std::string mapped(const std::vector<std::pair<std::string, std::string>>& map,
                   const std::string& path, bool fromA) {
    // A prefix counts only where it ends at a name boundary: at the end of the path, before '/',
    // '[' or '.', or when it ends in '/' itself. With the entry "/top/a" to "/tb/a", "/top/a/x"
    // becomes "/tb/a/x", while "/top/ab" stays as it is. fromA maps names of A to names of B, and
    // false maps the other way.
    const std::pair<std::string, std::string>* best = nullptr;
    size_t bestSize = 0;
    for (const auto& entry : map) {
        const std::string& prefix = fromA ? entry.first : entry.second;
        // The test is < rather than <=, so among prefixes of equal length the later entry wins.
        if (path.compare(0, prefix.size(), prefix) != 0 || prefix.size() < bestSize)
            continue;
        const char next = path.size() > prefix.size() ? path[prefix.size()] : '\0';
        if (next != '\0' && next != '/' && next != '[' && next != '.' && prefix.back() != '/')
            continue;
        best = &entry;
        bestSize = prefix.size();
    }
    if (!best)
        return path;
    return (fromA ? best->second : best->first) + path.substr(bestSize);
}

class Patterns {
public:
    explicit Patterns(const std::vector<std::string>& patterns)
        : m_patterns(patterns) {}
    bool match(const std::string& path) const {
        // No patterns keeps every signal. A pattern that begins with '/' is matched against the
        // full path; any other pattern against the last name.
        if (m_patterns.empty())
            return true;
        const size_t slash = path.rfind('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        for (const std::string& p : m_patterns)
            if (UT_STR::Match(p[0] == '/' ? path.c_str() : last.c_str(), p.c_str()))
                return true;
        return false;
    }

private:
    // A reference, so the vector must outlive this object; match() passes the options member of
    // the RunCompareImp.
    const std::vector<std::string>& m_patterns;
};

// A run's transitions of one stream, from a position on: the next transition
// is transition m_i of block m_b, the current one the transition before it.
// Blocks are decoded only when a transition inside is needed.
class Cursor {
public:
    Cursor(const FileSource& source, uint32_t stream)
        : m_source(source)
        , m_stream(stream) {
        // The block table of the stream; m_count receives its length.
        m_blocks = source.blocks(stream, m_count);
    }

    bool atEnd() const { return m_b >= m_count; }
    // At the start of a block, which can be passed over without decoding.
    bool atBlockStart() const { return m_i == 0 && !atEnd(); }
    const BlockInfo& nextBlock() const { return m_blocks[m_b]; }
    // At a block start, the time comes from the block table without decoding the block.
    int64_t nextTime() {
        if (atEnd())
            return kNever;
        if (m_i == 0)
            return m_blocks[m_b].first;
        return decoded(m_b).times[m_i];
    }
    // Precondition: !atEnd(). Past the last transition of a block, moves on to the start of the
    // next block.
    void step() {
        if (++m_i == m_blocks[m_b].count) {
            ++m_b;
            m_i = 0;
        }
    }
    // Passes a whole block without decoding it; called only at a block start.
    void skipBlock() {
        ++m_b;
        m_i = 0;
    }
    // False only before the stream's first transition, when the stream has no value yet.
    bool hasCurrent() const { return m_b > 0 || m_i > 0; }
    // Precondition: hasCurrent().
    int64_t currentTime() {
        size_t b, i;
        current(b, i);
        return decoded(b).times[i];
    }
    const uint8_t* currentValue(size_t& size) {
        size_t b, i;
        current(b, i);
        const DecodedBlock& block = decoded(b);
        size = block.valueSize(i);
        return block.valueData(i);
    }
    // The next transition becomes the first at or after `time`.
    void seek(int64_t time) {
        // A negative result starts at block 0. A block that begins at or after `time` leaves the
        // next transition at its start, with nothing decoded. A block that ends before `time` lies
        // wholly before it, so the next transition is the following block's first. Only a block
        // that spans `time` is decoded and searched.
        const long at = Wdb::blockAtOrBefore(m_blocks, m_count, time);
        m_b = at < 0 ? 0 : static_cast<size_t>(at);
        m_i = 0;
        if (atEnd() || m_blocks[m_b].first >= time)
            return;
        if (m_blocks[m_b].last < time) {
            ++m_b;
            return;
        }
        const std::vector<int64_t>& times = decoded(m_b).times;
        m_i =
            static_cast<size_t>(std::lower_bound(times.begin(), times.end(), time) - times.begin());
    }

private:
    // The transition before the next one. At a block start this is the last transition of the
    // previous block, which is why hasCurrent() is required.
    void current(size_t& b, size_t& i) const {
        if (m_i) {
            b = m_b;
            i = m_i - 1;
        } else {
            b = m_b - 1;
            i = m_blocks[b].count - 1;
        }
    }
    // Each cursor keeps one decoded block. Reading the previous block's last transition while
    // standing at the next block's start fetches a block again.
    const DecodedBlock& decoded(size_t b) {
        if (!m_block || m_decoded != b) {
            m_block = m_source.block(m_stream, b);
            m_decoded = b;
        }
        return *m_block;
    }

    const FileSource& m_source;
    uint32_t m_stream;
    const BlockInfo* m_blocks = nullptr;
    size_t m_count = 0;
    size_t m_b = 0;
    size_t m_i = 0;
    BlockPtr m_block;  // block m_decoded, the one in use
    size_t m_decoded = 0;
};

// Blocks of equal stored bytes hold equal transitions: same checksum of the
// stored bytes, sizes, count and times (the checksum is 64 bits of XXH3).
bool sameStored(const BlockInfo& a, const BlockInfo& b) {
    return a.checksum == b.checksum && a.size == b.size && a.rawSize == b.rawSize &&
           a.count == b.count && a.first == b.first && a.last == b.last;
}

bool isXz(uint8_t code) {
    // The codes that CompareOptions::xMatchesAnything lets match any state.
    return code == Wdb::kX || code == Wdb::kZ;
}

}  // namespace

class RunCompareImp {
public:
    // Both files are opened and the signals paired here, so the lists are ready before any query.
    RunCompareImp(const std::string& wdbA, const std::string& wdbB, const CompareOptions& options)
        : m_a(FileSource::open(wdbA))
        , m_b(FileSource::open(wdbB))
        , m_options(options) {
        match();
    }

    // One walk over the two runs' values of pair p, from `start` to `end`
    // (inclusive): `onBegin(t)` where a stretch of difference begins (at
    // `start` when the values differ there), `onEnd(t)` where it ends; either
    // returning false ends the walk.
    class Walk {
    public:
        Walk(const RunCompareImp& imp, const Pair& pair)
            : m_imp(imp)
            , m_pair(pair)
            , m_ca(*imp.m_a, pair.a.stream)
            , m_cb(*imp.m_b, pair.b.stream) {}

        template <class OnBegin, class OnEnd>
        void run(int64_t start, int64_t end, OnBegin onBegin, OnEnd onEnd) {
            // An empty range makes no callbacks.
            if (start > end)
                return;
            // The values in effect at `start`: those before it, then the
            // transitions at `start` itself.
            m_ca.seek(start);
            // Both cursors stand on their first transition at or after `start`.
            m_cb.seek(start);
            bool differing = false;
            // Equal blocks starting at `start` make the values at `start` equal, so no difference
            // begins there.
            if (!skipEqualBlocks(start)) {
                const bool firedA = m_ca.nextTime() == start, firedB = m_cb.nextTime() == start;
                if (firedA)
                    m_ca.step();
                if (firedB)
                    m_cb.step();
                differing = differ();
                // For events, values that are equal but a firing on one side only at `start` count
                // as a difference one time unit long. A firing only in A at 5 gives onBegin(5),
                // then onEnd(6).
                m_fired = m_pair.event && !differing && firedA != firedB;
                if (differing || m_fired) {
                    if (!onBegin(start))
                        return;
                    if (!differing && !onEnd(start + 1))
                        return;
                }
            }
            while (true) {
                const int64_t ta = m_ca.nextTime(), tb = m_cb.nextTime();
                // The earlier of the two next transitions. The loop ends when both streams are
                // done or `t` passes `end`.
                const int64_t t = std::min(ta, tb);
                if (t == kNever || t > end)
                    break;
                // Equal stored bytes on both sides: equal values and firings
                // throughout, and equal from the block's first transition on.
                if (skipEqualBlocks(t)) {
                    // Values are equal from the skipped blocks on, so an open stretch ends at
                    // their start.
                    if (differing) {
                        differing = false;
                        if (!onEnd(t))
                            return;
                    }
                    continue;
                }
                // Both sides are stepped at `t`, so that changes at the same time are compared
                // together.
                if (ta == t)
                    m_ca.step();
                if (tb == t)
                    m_cb.step();
                const bool now = differ();
                m_fired = m_pair.event && (ta == t) != (tb == t);
                // A lone firing while the values are equal opens a stretch. It closes a unit later
                // unless the values now differ too. A lone firing inside an open stretch falls
                // through and joins it.
                if (m_fired && !differing) {
                    if (!onBegin(t))
                        return;
                    if (!now && !onEnd(t + 1))
                        return;
                    differing = now;
                    continue;
                }
                if (now != differing) {
                    differing = now;
                    if (!(now ? onBegin(t) : onEnd(t)))
                        return;
                }
            }
            // A stretch still open at the end closes just past it; kNever stays kNever so that it
            // does not overflow.
            if (differing)
                onEnd(end == kNever ? end : end + 1);
        }

        // The two values where the walk stands.
        void values(Difference& out) {
            // A lone firing names the side whose current transition is at out.time. out.time must
            // be set before the call.
            if (m_fired) {
                const bool firedA = m_ca.hasCurrent() && m_ca.currentTime() == out.time;
                out.valueA = firedA ? kFired : kNotFired;
                out.valueB = firedA ? kNotFired : kFired;
                return;
            }
            out.valueA = text(m_ca, m_pair.a, m_imp.m_a->design());
            out.valueB = text(m_cb, m_pair.b, m_imp.m_b->design());
        }

    private:
        // Passes over the next blocks of both sides when they start at `t` and
        // their stored bytes are equal.
        bool skipEqualBlocks(int64_t t) {
            // Both sides must stand at a block start, and A's block must start at `t`; sameStored
            // also compares B's first time.
            if (!m_ca.atBlockStart() || !m_cb.atBlockStart() || m_ca.nextBlock().first != t ||
                !sameStored(m_ca.nextBlock(), m_cb.nextBlock()))
                return false;
            m_ca.skipBlock();
            m_cb.skipBlock();
            return true;
        }

        bool differ() {
            // A side with no value yet differs from one with a value; two sides without values are
            // equal.
            if (!m_ca.hasCurrent() || !m_cb.hasCurrent())
                return m_ca.hasCurrent() != m_cb.hasCurrent();
            size_t sa, sb;
            const uint8_t* a = m_ca.currentValue(sa);
            const uint8_t* b = m_cb.currentValue(sb);
            return !m_imp.equal(m_pair, a, sa, b, sb);
        }

        std::string text(Cursor& cursor, const Side& side, const Design& design) {
            if (!cursor.hasCurrent())
                return kNoValue;
            size_t size;
            const uint8_t* data = cursor.currentValue(size);
            if (side.bit) {
                // Only the vector's state at `first` is shown. Codes past kDash are shown as X.
                const uint8_t code = Wdb::nibbleAt(data, side.first);
                return std::string(1, Wdb::kLogicChars[code <= Wdb::kDash ? code : Wdb::kX]);
            }
            Value value;
            Wdb::formatStored(design, design.vars[side.var].type, data, size,
                              ValueFormat(m_imp.m_options.radix, 0, false), value);
            // A logic value becomes its one character, and anything else becomes its string.
            return value.getKind() == Value::Logic ? std::string(1, value.getLogic())
                                                   : value.getString();
        }

        const RunCompareImp& m_imp;
        const Pair& m_pair;
        Cursor m_ca, m_cb;
        bool m_fired = false;  // the walk stands where only one side's event fired
    };

    bool equal(const Pair& p, const uint8_t* a, size_t sa, const uint8_t* b, size_t sb) const {
        const Design& da = m_a->design();
        const Design& db = m_b->design();
        const Wdb::StreamDesc& ea = da.streams[p.a.stream];
        const Wdb::StreamDesc& eb = db.streams[p.b.stream];
        // The order of the tests decides which comparison applies. Bits on both sides compare
        // state by state. Reals of 8 bytes compare as doubles, so NaN equals NaN and 0.0 equals
        // -0.0. Text compares byte by byte. Any other combination, such as Bits against Text, is
        // compared by its formatted text.
        if (ea.encoding == Encoding::Bits && eb.encoding == Encoding::Bits)
            return equalBits(p, a, b);
        if (ea.encoding == eb.encoding && ea.encoding == Encoding::Real && sa == 8 && sb == 8) {
            const uint64_t bitsA = Wdb::getU64(a), bitsB = Wdb::getU64(b);
            double x, y;
            std::memcpy(&x, &bitsA, 8);
            std::memcpy(&y, &bitsB, 8);
            return x == y || (x != x && y != y);
        }
        if (ea.encoding == eb.encoding && ea.encoding == Encoding::Text)
            return sa == sb && std::memcmp(a, b, sa) == 0;
        // Enumerations, physical values and values of unlike types: by their text.
        Value x, y;
        const ValueFormat format;
        Wdb::formatStored(da, da.vars[p.a.var].type, a, sa, format, x);
        Wdb::formatStored(db, db.vars[p.b.var].type, b, sb, format, y);
        return x.getKind() == y.getKind() && x.getLogic() == y.getLogic() &&
               x.getString() == y.getString();
    }

    // States compared from the right: a narrower value counts as extended
    // with 0 on the left, as a number would be.
    bool equalBits(const Pair& p, const uint8_t* a, const uint8_t* b) const {
        const uint32_t na = p.a.count, nb = p.b.count;
        // The fast path needs whole values of equal width and no X matching. memcmp covers two
        // states per byte, and for an odd width the last state is compared alone, so the unused
        // half of the last byte never counts.
        if (na == nb && p.a.first == 0 && p.b.first == 0 && !m_options.xMatchesAnything) {
            if (std::memcmp(a, b, na / 2) != 0)
                return false;
            return !(na & 1) || Wdb::nibbleAt(a, na - 1) == Wdb::nibbleAt(b, na - 1);
        }
        // k counts from the right. Take A as 0101 (4 states) and B as 01 (2 states): k = 0 and k =
        // 1 compare 1 with 1 and 0 with 0. At k = 2, A's 1 meets B's padding 0, so the values
        // differ. With xMatchesAnything, an X or Z on either side matches anything, padding
        // included.
        for (uint32_t k = 0, n = std::max(na, nb); k < n; ++k) {
            const uint8_t ca = k < na ? Wdb::nibbleAt(a, p.a.first + na - 1 - k) : Wdb::k0;
            const uint8_t cb = k < nb ? Wdb::nibbleAt(b, p.b.first + nb - 1 - k) : Wdb::k0;
            if (ca != cb && !(m_options.xMatchesAnything && (isXz(ca) || isXz(cb))))
                return false;
        }
        return true;
    }

    // Queries never start before the options' start time.
    int64_t clampStart(int64_t time) const { return std::max(time, m_options.from); }

    // Walks pair i from `start` to `end` (inclusive), calling onBegin(walk, t)
    // where each stretch of difference begins until it returns false.
    template <class OnBegin>
    void eachStart(size_t i, int64_t start, int64_t end, OnBegin onBegin) const {
        // at() throws std::out_of_range for an index past the pairs. onEnd always returns true, so
        // the walk stops only when onBegin returns false or the range runs out.
        Walk walk(*this, m_pairs.at(i));
        walk.run(
            start, end, [&](int64_t t) { return onBegin(walk, t); }, [](int64_t) { return true; });
    }

    // Public so that RunCompare can read them. m_signals holds the names of m_pairs in the same
    // order.
    std::shared_ptr<FileSource> m_a, m_b;
    CompareOptions m_options;
    std::vector<Pair> m_pairs;
    std::vector<ComparedSignal> m_signals;
    std::vector<std::string> m_onlyA, m_onlyB;

private:
    // A whole stream, from state 0, not shown as a bit.
    Side whole(const Design& design, uint32_t var) const {
        Side side;
        side.var = var;
        side.stream = design.vars[var].stream;
        const Wdb::StreamDesc& stream = design.streams[side.stream];
        side.count = stream.encoding == Encoding::Bits ? stream.width : 0;
        return side;
    }

    void match();
};

void RunCompareImp::match() {
    const Design& da = m_a->design();
    const Design& db = m_b->design();
    const Patterns patterns(m_options.signals);
    // emplace keeps the first leaf of a path that occurs twice.
    const std::vector<Leaf> leavesA = leavesOf(da), leavesB = leavesOf(db);
    std::unordered_map<std::string, size_t> byPathA, byPathB;
    for (size_t i = 0; i < leavesA.size(); ++i)
        byPathA.emplace(leavesA[i].path, i);
    for (size_t i = 0; i < leavesB.size(); ++i)
        byPathB.emplace(leavesB[i].path, i);
    std::vector<bool> usedA(leavesA.size()), usedB(leavesB.size());
    // A pair is kept when a pattern matches its A path, its B path or its whole vector's path, so
    // a pattern naming "bus" keeps all of its bit pairs. The leaves are marked used before this
    // filter, so a pair the patterns drop appears in neither only-list.
    auto add = [&](Pair pair, const std::string& whole) {
        if (!patterns.match(pair.names.path) && !patterns.match(pair.names.pathB) &&
            !patterns.match(whole))
            return;
        pair.event = isEvent(da, pair.a.var) || isEvent(db, pair.b.var);
        m_pairs.push_back(std::move(pair));
    };
    for (size_t i = 0; i < leavesA.size(); ++i) {
        // A's path, mapped into B's names.
        const auto it = byPathB.find(mapped(m_options.prefixMap, leavesA[i].path, true));
        if (it == byPathB.end())
            continue;
        usedA[i] = usedB[it->second] = true;
        Pair pair;
        pair.names = {leavesA[i].path, leavesB[it->second].path};
        pair.a = whole(da, leavesA[i].var);
        pair.b = whole(db, leavesB[it->second].var);
        add(std::move(pair), std::string());
    }

    // Bits one run names "bus[3]" against the vector "bus" of the other; the
    // states of each vector that found their bit.
    std::map<size_t, std::vector<bool>> coveredA, coveredB;
    // Takes each unpaired one-bit leaf of one run whose name splits as base[index]. It looks for a
    // vector named base in the other run that was not paired whole, and pairs the leaf with the
    // vector's state at that index. covered is keyed by the vector's position among its run's
    // leaves.
    auto splitBits = [&](bool splitInA) {
        const std::vector<Leaf>& split = splitInA ? leavesA : leavesB;
        const std::vector<Leaf>& whole = splitInA ? leavesB : leavesA;
        const auto& wholeByPath = splitInA ? byPathB : byPathA;
        std::vector<bool>& splitUsed = splitInA ? usedA : usedB;
        const std::vector<bool>& wholeUsed = splitInA ? usedB : usedA;
        const Design& ds = splitInA ? da : db;
        const Design& dw = splitInA ? db : da;
        auto& covered = splitInA ? coveredB : coveredA;
        for (size_t i = 0; i < split.size(); ++i) {
            std::string base;
            int64_t index = 0;
            if (splitUsed[i] || !isBit(ds, split[i].var) || !splitIndex(split[i].path, base, index))
                continue;
            const auto it = wholeByPath.find(mapped(m_options.prefixMap, base, splitInA));
            uint32_t state = 0;
            if (it == wholeByPath.end() || wholeUsed[it->second] ||
                !isVector(dw, whole[it->second].var) ||
                !stateOf(dw.types[dw.vars[whole[it->second].var].type], index, state))
                continue;
            const Leaf& vector = whole[it->second];
            std::vector<bool>& states = covered[it->second];
            states.resize(dw.streams[dw.vars[vector.var].stream].width);
            // When two leaves name the same state, such as "bus[3]" and "\bus[3]", the first keeps
            // it and the second stays unpaired.
            if (states[state])
                continue;
            states[state] = true;
            splitUsed[i] = true;
            Side bit;
            bit.var = vector.var;
            bit.stream = dw.vars[vector.var].stream;
            bit.first = state;
            bit.count = 1;
            bit.bit = true;
            // The vector side is named after the vector's own path, so "/t/bus" with index 3 gives
            // "/t/bus[3]".
            const std::string bitPath = vector.path + "[" + std::to_string(index) + "]";
            Pair pair;
            if (splitInA) {
                pair.names = {split[i].path, bitPath};
                // this-> is needed because the local `whole` list hides the member function.
                pair.a = this->whole(ds, split[i].var);
                pair.b = bit;
            } else {
                pair.names = {bitPath, split[i].path};
                pair.a = bit;
                pair.b = this->whole(ds, split[i].var);
            }
            add(std::move(pair), vector.path);
        }
    };
    // Bits named in A are matched first, then those named in B.
    splitBits(true);
    splitBits(false);

    auto only = [&](const std::vector<Leaf>& leaves, const std::vector<bool>& used,
                    const std::map<size_t, std::vector<bool>>& covered, const Design& design,
                    std::vector<std::string>& out) {
        // An unpaired leaf with no covered states is listed whole. A vector with some states
        // covered lists only its uncovered states, each as path[index]; a fully covered vector
        // lists nothing.
        for (size_t i = 0; i < leaves.size(); ++i) {
            if (used[i])
                continue;
            const auto it = covered.find(i);
            if (it == covered.end()) {
                if (patterns.match(leaves[i].path))
                    out.push_back(leaves[i].path);
                continue;
            }
            // A vector whose bits the other run has in part: the rest, bit by bit.
            const Wdb::TypeDesc& type = design.types[design.vars[leaves[i].var].type];
            for (uint32_t s = 0; s < it->second.size(); ++s) {
                const std::string bit =
                    leaves[i].path + "[" + std::to_string(type.indexOf(s)) + "]";
                if (!it->second[s] && (patterns.match(bit) || patterns.match(leaves[i].path)))
                    out.push_back(bit);
            }
        }
        std::sort(out.begin(), out.end());
    };
    only(leavesA, usedA, coveredA, da, m_onlyA);
    only(leavesB, usedB, coveredB, db, m_onlyB);

    // signals() indices follow this order, by A path.
    std::sort(m_pairs.begin(), m_pairs.end(),
              [](const Pair& x, const Pair& y) { return x.names.path < y.names.path; });
    for (const Pair& pair : m_pairs)
        m_signals.push_back(pair.names);
}

RunCompare::RunCompare(const std::string& wdbA, const std::string& wdbB,
                       const CompareOptions& options)
    : m_imp(std::make_unique<RunCompareImp>(wdbA, wdbB, options)) {
}

RunCompare::~RunCompare() = default;

const std::vector<ComparedSignal>& RunCompare::signals() const {
    return m_imp->m_signals;
}

const std::vector<std::string>& RunCompare::onlyInA() const {
    return m_imp->m_onlyA;
}

const std::vector<std::string>& RunCompare::onlyInB() const {
    return m_imp->m_onlyB;
}

int RunCompare::precision() const {
    // The smaller of the two runs' precision values.
    return std::min(m_imp->m_a->design().precision, m_imp->m_b->design().precision);
}

int64_t RunCompare::latestTime() const {
    return std::max(m_imp->m_a->latestTime(), m_imp->m_b->latestTime());
}

bool RunCompare::firstDifference(size_t i, int64_t time, Difference& out) const {
    bool found = false;
    // A stretch already under way at the start is reported at the start itself.
    m_imp->eachStart(i, m_imp->clampStart(time), m_imp->m_options.to,
                     [&](RunCompareImp::Walk& walk, int64_t t) {
                         found = true;
                         out.time = t;
                         walk.values(out);
                         return false;
                     });
    return found;
}

bool RunCompare::nextDifference(size_t i, int64_t time, int64_t& out) const {
    bool found = false;
    m_imp->eachStart(i, m_imp->clampStart(time), m_imp->m_options.to,
                     [&](RunCompareImp::Walk&, int64_t t) {
                         // Skips a stretch already under way at `time`, which the walk reports at
                         // `time`. The answer is the next begin strictly after it.
                         if (t <= time)
                             return true;
                         found = true;
                         out = t;
                         return false;
                     });
    return found;
}

bool RunCompare::previousDifference(size_t i, int64_t time, int64_t& out) const {
    const CompareOptions& o = m_imp->m_options;
    // No time lies between `from` and `time`, so nothing can come before.
    if (time <= o.from)
        return false;
    bool found = false;
    // Walks from `from` up to just before `time` and keeps the last begin. A stretch under way at
    // `from` counts as beginning there.
    m_imp->eachStart(i, o.from, std::min(time - 1, o.to), [&](RunCompareImp::Walk&, int64_t t) {
        found = true;
        out = t;
        return true;
    });
    return found;
}

void RunCompare::differences(size_t i, int64_t start, int64_t end,
                             std::vector<DifferenceSpan>& out) const {
    const CompareOptions& o = m_imp->m_options;
    out.clear();
    // An empty or reversed window yields no spans.
    if (end <= start)
        return;
    RunCompareImp::Walk walk(*m_imp, m_imp->m_pairs.at(i));
    walk.run(
        m_imp->clampStart(start), std::min(end - 1, o.to),
        [&](int64_t t) {
            // The window's end is a provisional end that onEnd cuts down. Example: window [0, 100)
            // with a difference from 90 to 150 gives a walk to 99, a final onEnd(100) and the span
            // {90, 100}.
            out.push_back({t, end});
            return true;
        },
        [&](int64_t t) {
            out.back().end = std::min(t, end);
            return true;
        });
}

CompareReport RunCompare::report(const CompareProgress& progress) const {
    CompareReport report;
    report.onlyInA = m_imp->m_onlyA;
    report.onlyInB = m_imp->m_onlyB;
    report.compared = m_imp->m_pairs.size();
    const FileSource& a = *m_imp->m_a;
    const FileSource& b = *m_imp->m_b;
    // Signals of one stream on both sides (ports and the nets they drive) are
    // one comparison: the same answer, formatted by each signal's own type.
    auto keyOf = [&](const Pair& p) {
        // Two pairs with equal streams, states and types on both sides give the same answer, so
        // one walk serves them all.
        return std::array<uint64_t, 8>{
            p.a.stream, p.a.first, p.a.count, a.design().vars[p.a.var].type,
            p.b.stream, p.b.first, p.b.count, b.design().vars[p.b.var].type};
    };
    auto storedBytes = [](const FileSource& source, uint32_t stream) {
        // Stored block bytes of a stream, the unit of progress.
        size_t count = 0;
        const BlockInfo* blocks = source.blocks(stream, count);
        uint64_t bytes = 0;
        for (size_t k = 0; k < count; ++k)
            bytes += blocks[k].size;
        return bytes;
    };
    std::map<std::array<uint64_t, 8>, std::pair<bool, Difference>> done;
    uint64_t total = 0, passed = 0;
    if (progress) {
        // Each key is counted once, as it is walked once, so passed reaches total.
        std::map<std::array<uint64_t, 8>, bool> seen;
        for (const Pair& p : m_imp->m_pairs)
            if (seen.emplace(keyOf(p), true).second)
                total += storedBytes(a, p.a.stream) + storedBytes(b, p.b.stream);
        progress(0, total);
    }
    for (size_t i = 0; i < m_imp->m_pairs.size(); ++i) {
        const Pair& p = m_imp->m_pairs[i];
        // Only the first pair of each key walks; the others reuse its result.
        auto found = done.emplace(keyOf(p), std::pair<bool, Difference>());
        if (found.second) {
            found.first->second.first =
                firstDifference(i, m_imp->m_options.from, found.first->second.second);
            if (progress) {
                passed += storedBytes(a, p.a.stream) + storedBytes(b, p.b.stream);
                progress(passed, total);
            }
        }
        if (found.first->second.first)
            report.differences.push_back({p.names, found.first->second.second});
    }
    // Stable, so differences at the same time keep their path order.
    std::stable_sort(report.differences.begin(), report.differences.end(),
                     [](const SignalDifference& x, const SignalDifference& y) {
                         return x.first.time < y.first.time;
                     });
    return report;
}

std::string comparableResult(const std::string& path, const std::string& cacheDir,
                             const ImportProgress& progress) {
    // A path that isDump rejects is returned as it is.
    if (!isDump(path))
        return path;
    const std::string wdb = importedResultPath(path, cacheDir);
    if (wdb.empty())
        throw ImportError("cannot import " + path + ": no folder to write its result in", 0,
                          ImportError::Unit::Byte);
    // Imports again only when the stored result is not current for the dump.
    if (!isImportCurrent(path, wdb))
        importDump(path, wdb, progress);
    return wdb;
}

}  // namespace Tolvan
