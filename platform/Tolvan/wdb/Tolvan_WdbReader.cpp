#include "wdb/Tolvan_WdbReader.h"

#include "wdb/Tolvan_WdbFormat.h"

#include <algorithm>
#include <cstring>

namespace Tolvan {
namespace Wdb {

// ---------------------------------------------------------------- types

namespace {

template <class Base> class TypeImpl : public Base {
public:
    TypeImpl(ITypeClassId id, std::string name)
        : m_id(id)
        , m_name(std::move(name)) {}
    ITypeClassId getClassId() const override { return m_id; }
    const char* getClassName() const override { return Base::getStaticClassName(); }
    Kiv::String getName() const override { return m_name; }

private:
    ITypeClassId m_id;
    std::string m_name;
};

class ArrayTypeImpl : public TypeImpl<IArrayType> {
public:
    ArrayTypeImpl(std::string name, int64_t left, int64_t right, const IType* element)
        : TypeImpl(kArrayTypeId, std::move(name))
        , m_left(left)
        , m_right(right)
        , m_element(element) {}
    int64_t getLeft() const override { return m_left; }
    int64_t getRight() const override { return m_right; }
    uint64_t getLength() const override {
        return static_cast<uint64_t>(m_left <= m_right ? m_right - m_left : m_left - m_right) + 1;
    }
    const IType* getElementType() const override { return m_element; }

private:
    int64_t m_left, m_right;
    const IType* m_element;
};

class RecordTypeImpl : public TypeImpl<IRecordType> {
public:
    RecordTypeImpl(std::string name, std::vector<std::string> fields,
                   std::vector<const IType*> types)
        : TypeImpl(kRecordTypeId, std::move(name))
        , m_fields(std::move(fields))
        , m_types(std::move(types)) {}
    int getNumFields() const override { return static_cast<int>(m_fields.size()); }
    Kiv::String getFieldName(int i) const override {
        return i >= 0 && i < getNumFields() ? m_fields[static_cast<size_t>(i)] : std::string();
    }
    const IType* getFieldType(int i) const override {
        return i >= 0 && i < getNumFields() ? m_types[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::vector<std::string> m_fields;
    std::vector<const IType*> m_types;
};

class IntTypeImpl : public TypeImpl<IIntType> {
public:
    IntTypeImpl(std::string name, int bits)
        : TypeImpl(kIntTypeId, std::move(name))
        , m_bits(bits) {}
    int getBitWidth() const override { return m_bits; }

private:
    int m_bits;
};

class EnumTypeImpl : public TypeImpl<IEnumType> {
public:
    EnumTypeImpl(std::string name, std::vector<std::string> literals)
        : TypeImpl(kEnumTypeId, std::move(name))
        , m_literals(std::move(literals)) {}
    int getNumLiterals() const override { return static_cast<int>(m_literals.size()); }
    Kiv::String getLiteral(int i) const override {
        return i >= 0 && i < getNumLiterals() ? m_literals[static_cast<size_t>(i)] : std::string();
    }

private:
    std::vector<std::string> m_literals;
};

class PhysicalTypeImpl : public TypeImpl<IPhysicalType> {
public:
    PhysicalTypeImpl(std::string name, std::string unit)
        : TypeImpl(kPhysicalTypeId, std::move(name))
        , m_unit(std::move(unit)) {}
    Kiv::String getUnit() const override { return m_unit; }

private:
    std::string m_unit;
};

class ScopeType : public IType {
public:
    ITypeClassId getClassId() const override { return kScopeTypeId; }
    const char* getClassName() const override { return "IScopeType"; }
    Kiv::String getName() const override { return "scope"; }
};

class AbsentType : public IType {
public:
    ITypeClassId getClassId() const override { return kAbsentTypeId; }
    const char* getClassName() const override { return "IAbsentType"; }
    Kiv::String getName() const override { return "absent"; }
};

const ScopeType kScopeType;
const AbsentType kAbsentType;

}  // namespace

// ---------------------------------------------------------------- objects

// What every object of this reader knows: where its data come from.
class ObjCore {
public:
    enum Kind { Scope, Var, Bit, Bus, Absent };
    struct Member {
        uint32_t stream;
        uint32_t first;  // first bit inside the stream value
        uint32_t count;  // bits
    };

    ObjCore(Kind kind, const Reader* reader)
        : m_kind(kind)
        , m_reader(reader) {}
    virtual ~ObjCore() = default;

    Kind m_kind;
    const Reader* m_reader;
    uint32_t m_index = kNone;           // scope or var
    uint32_t m_bit = 0;                 // Bit: element position in the vector
    const IDataObj* m_owner = nullptr;  // Bit: the vector; Var element: the compound
    std::vector<Member> m_members;      // Bit and Bus: the bits they show
};

class ScopeObj : public IScope, public ObjCore {
public:
    ScopeObj(const Reader* reader, uint32_t index)
        : ObjCore(Scope, reader) {
        m_index = index;
    }

    Kiv::String getFullName() const override {
        if (m_index == kNone)
            return "/";
        std::string name;
        for (uint32_t s = m_index; s != kNone; s = design().scopes[s].parent)
            name.insert(0, "/" + design().scopes[s].name);
        return name;
    }
    Kiv::String getName() const override { return m_index == kNone ? "" : desc().name; }
    const IType* getType() const override { return &kScopeType; }
    bool isTraced() const override { return true; }
    Kiv::String getFullPathName(bool, bool) const override { return getFullName(); }
    Kiv::String getObjectShortName(bool, bool) const override { return getName(); }
    Kiv::String getElementShortName(bool, bool) const override { return getName(); }
    const IDataObj* getScope() const override {
        if (m_index == kNone)
            return nullptr;
        uint32_t p = desc().parent;
        return p == kNone ? m_reader->getTopScope() : m_reader->scopeObject(p);
    }
    void release() const override {}
    int getNumChildren() const override {
        return static_cast<int>(m_index == kNone ? design().topScopes.size()
                                                 : desc().scopes.size());
    }
    const IScope* getChild(int i) const override {
        const auto& list = m_index == kNone ? design().topScopes : desc().scopes;
        return i >= 0 && static_cast<size_t>(i) < list.size()
                   ? m_reader->scopeObject(list[static_cast<size_t>(i)])
                   : nullptr;
    }
    int getNumSignals() const override {
        return m_index == kNone ? 0 : static_cast<int>(desc().signals.size());
    }
    const IDataObj* getSignal(int i) const override {
        if (m_index == kNone || i < 0 || static_cast<size_t>(i) >= desc().signals.size())
            return nullptr;
        return m_reader->varObject(desc().signals[static_cast<size_t>(i)]);
    }
    Kiv::String getKind() const override { return m_index == kNone ? "root" : desc().kind; }

private:
    const Design& design() const { return m_reader->design(); }
    const ScopeDesc& desc() const { return design().scopes[m_index]; }
};

namespace {

std::string indexText(int64_t index) {
    return "[" + std::to_string(index) + "]";
}

// Names of signals and their elements. `reversed` mirrors element indices.
struct Names {
    const Reader& r;
    const Design& d;

    // The element part of var v: "[3]" or "field"; empty for a signal of a scope.
    std::string elementPart(uint32_t v, bool reversed, bool& isField) const {
        const VarDesc& var = d.vars[v];
        isField = false;
        if (var.parent == kNone)
            return std::string();
        const VarDesc& owner = d.vars[var.parent];
        const TypeDesc& t = d.types[owner.type];
        size_t j = static_cast<size_t>(std::find(owner.children.begin(), owner.children.end(), v) -
                                       owner.children.begin());
        if (t.classId == kRecordTypeId) {
            isField = true;
            return j < t.names.size() ? t.names[j] : var.name;
        }
        int64_t index = t.indexOf(j);
        if (reversed)
            index = t.left + t.right - index;
        return indexText(index);
    }
    // The last name: "pc", "mem[2]", "cfg.mode".
    std::string shortName(uint32_t v, bool withIndices, bool reversed) const {
        const VarDesc& var = d.vars[v];
        if (var.parent == kNone)
            return var.name;
        bool field;
        std::string part = elementPart(v, reversed, field);
        std::string base = shortName(var.parent, withIndices, reversed);
        if (field)
            return base + "." + part;
        return withIndices ? base + part : base;
    }
    std::string scopePath(uint32_t s) const {
        std::string name;
        for (; s != kNone; s = d.scopes[s].parent)
            name.insert(0, "/" + d.scopes[s].name);
        return name;
    }
    std::string fullName(uint32_t v, bool withIndices, bool reversed) const {
        return scopePath(d.vars[v].scope) + "/" + shortName(v, withIndices, reversed);
    }
};

}  // namespace

template <class Base> class DataObj : public Base, public ObjCore {
public:
    DataObj(Kind kind, const Reader* reader)
        : ObjCore(kind, reader) {}

    Kiv::String getFullName() const override { return getFullPathName(true, false); }
    Kiv::String getName() const override { return getObjectShortName(true, false); }
    const IType* getType() const override {
        switch (m_kind) {
        case Var:
            return m_reader->type(design().vars[m_index].type);
        case Bit:
            return m_reader->logicType();
        case Bus:
            return m_busType.get();
        default:
            return &kAbsentType;
        }
    }
    bool isTraced() const override { return m_kind != Absent; }
    Kiv::String getFullPathName(bool withIndices, bool reversed) const override {
        switch (m_kind) {
        case Var:
            return names().fullName(m_index, withIndices, reversed);
        case Bit:
            return m_owner->getFullPathName(withIndices, reversed).str() +
                   (withIndices ? bitPart(reversed) : std::string());
        case Bus:
            return busName(
                [&](const IDataObj* o) { return o->getFullPathName(withIndices, reversed); });
        default:
            return m_absentName;
        }
    }
    Kiv::String getObjectShortName(bool withIndices, bool reversed) const override {
        switch (m_kind) {
        case Var:
            return names().shortName(m_index, withIndices, reversed);
        case Bit:
            return m_owner->getObjectShortName(withIndices, reversed).str() +
                   (withIndices ? bitPart(reversed) : std::string());
        case Bus:
            return busName(
                [&](const IDataObj* o) { return o->getObjectShortName(withIndices, reversed); });
        default:
            return m_absentName;
        }
    }
    Kiv::String getElementShortName(bool withIndices, bool reversed) const override {
        switch (m_kind) {
        case Var: {
            bool field;
            std::string part = names().elementPart(m_index, reversed, field);
            if (part.empty())
                return design().vars[m_index].name;
            return field || withIndices ? part : std::string();
        }
        case Bit:
            return withIndices ? bitPart(reversed) : std::string();
        default:
            return getObjectShortName(withIndices, reversed);
        }
    }
    const IDataObj* getScope() const override {
        switch (m_kind) {
        case Var: {
            const VarDesc& v = design().vars[m_index];
            if (v.parent != kNone)
                return m_owner;
            return m_reader->scopeObject(v.scope);
        }
        case Bit:
            return m_owner;
        default:
            return nullptr;
        }
    }
    void release() const override {
        if (m_kind == Bus)
            delete this;
    }

    const Design& design() const { return m_reader->design(); }
    Names names() const { return Names{*m_reader, design()}; }
    std::string bitPart(bool reversed) const {
        const TypeDesc& t = *ownerType();
        int64_t index = t.indexOf(m_bit);
        if (reversed)
            index = t.left + t.right - index;
        return indexText(index);
    }
    const TypeDesc* ownerType() const {
        const ObjCore* core = dynamic_cast<const ObjCore*>(m_owner);
        if (core && core->m_kind == Var)
            return &design().types[design().vars[core->m_index].type];
        static const TypeDesc kBusRange = [] {
            TypeDesc t;
            t.classId = kArrayTypeId;
            return t;
        }();
        return &kBusRange;
    }
    template <class F> std::string busName(F name) const {
        std::string text = "{";
        for (size_t i = 0; i < m_parts.size(); ++i)
            text += (i ? ", " : "") + name(m_parts[i]).str();
        return text + "}";
    }

    std::unique_ptr<IType> m_busType;      // Bus: its vector type
    std::vector<const IDataObj*> m_parts;  // Bus: the member objects as given
    std::string m_absentName;
};

using ScalarObj = DataObj<IDataObj>;

class CompoundObj : public DataObj<ICompoundDataObj> {
public:
    CompoundObj(Kind kind, const Reader* reader)
        : DataObj(kind, reader) {}

    int getNumChildren() const override {
        if (m_kind == Bus)
            return static_cast<int>(m_busBits.size());
        const VarDesc& v = design().vars[m_index];
        if (v.stream != kNone)
            return static_cast<int>(design().streams[v.stream].width);
        return static_cast<int>(v.children.size());
    }
    const IDataObj* getChild(int i) const override {
        if (i < 0 || i >= getNumChildren())
            return nullptr;
        if (m_kind == Bus)
            return m_busBits[static_cast<size_t>(i)];
        const VarDesc& v = design().vars[m_index];
        if (v.stream == kNone)
            return m_reader->varObject(v.children[static_cast<size_t>(i)]);
        // Bits are made on first access: vectors can be wide.
        std::call_once(m_bitsOnce, [&] {
            uint32_t width = design().streams[v.stream].width;
            m_bits.resize(width);
            for (uint32_t b = 0; b < width; ++b) {
                auto bit = std::make_unique<ScalarObj>(Bit, m_reader);
                bit->m_bit = b;
                bit->m_owner = this;
                bit->m_members.push_back({v.stream, b, 1});
                m_bits[b] = std::move(bit);
            }
        });
        return m_bits[static_cast<size_t>(i)].get();
    }

    std::vector<const IDataObj*> m_busBits;             // Bus: one bit object per bit
    std::vector<std::unique_ptr<ScalarObj>> m_ownBits;  // Bus: bits it made itself

private:
    mutable std::once_flag m_bitsOnce;
    mutable std::vector<std::unique_ptr<ScalarObj>> m_bits;
};

// ---------------------------------------------------------------- queries

namespace {

struct RawSample {
    int64_t time = 0;
    bool box = false;
    uint8_t mask = 0;            // box: summary states inside
    std::vector<uint8_t> codes;  // value: one logic code per bit
};

struct Composite {
    int64_t time;
    bool box;
    int summary;
    std::string text;
};

}  // namespace

struct Reader::Impl {
    const Reader& rd;
    const DataSource& src;
    const Design& d;

    // ---- one stream

    const BlockInfo* infos(uint32_t s, size_t& n) const { return src.blocks(s, n); }

    // The last block whose first time <= t; -1 when t lies before all.
    static long blockAtOrBefore(const BlockInfo* b, size_t n, int64_t t) {
        size_t lo = 0, hi = n;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (b[mid].first <= t)
                lo = mid + 1;
            else
                hi = mid;
        }
        return static_cast<long>(lo) - 1;
    }

    // The transition in effect at t: (block, index); false before the first.
    bool valueAt(uint32_t s, int64_t t, BlockPtr& blk, size_t& idx) const {
        size_t n;
        const BlockInfo* b = infos(s, n);
        long bi = blockAtOrBefore(b, n, t);
        if (bi < 0)
            return false;
        blk = src.block(s, static_cast<size_t>(bi));
        const auto& times = blk->times;
        size_t k =
            static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
        if (k == 0)
            return false;
        idx = k - 1;
        return true;
    }

    int64_t nextTime(uint32_t s, int64_t t) const {
        size_t n;
        const BlockInfo* b = infos(s, n);
        long bi = blockAtOrBefore(b, n, t);
        if (bi >= 0) {
            BlockPtr blk = src.block(s, static_cast<size_t>(bi));
            auto it = std::upper_bound(blk->times.begin(), blk->times.end(), t);
            if (it != blk->times.end())
                return *it;
        }
        for (size_t i = static_cast<size_t>(bi + 1); i < n; ++i)
            if (b[i].first > t)
                return b[i].first;
        return t;
    }

    int64_t prevTime(uint32_t s, int64_t t) const {
        if (t == INT64_MIN)
            return t;
        size_t n;
        const BlockInfo* b = infos(s, n);
        long bi = blockAtOrBefore(b, n, t - 1);
        for (; bi >= 0; --bi) {
            BlockPtr blk = src.block(s, static_cast<size_t>(bi));
            auto it = std::lower_bound(blk->times.begin(), blk->times.end(), t);
            if (it != blk->times.begin())
                return *(it - 1);
        }
        return t;
    }

    // Walks the transitions of a stream for [start, end): the one in effect at
    // start, then the later ones. With r > 0, runs of transitions closer than r
    // come as onBox(first time, summary mask) followed by onValue for the last
    // one; whole blocks inside a run are passed over without decoding.
    //
    // A run is also cut where it enters a new stretch of r (counted from start)
    // with a transition whose states differ from the run's: a box then shows
    // the states of its own stretch, so an X at power-up colours a few pixels,
    // not the whole row. At most one cut per stretch keeps the result about two
    // transitions per r. Whole blocks are passed over only when they and the
    // run hold one same state, so the result does not depend on block layout.
    template <class OnValue, class OnBox>
    void walk(uint32_t s, int64_t start, int64_t end, int64_t r, OnValue onValue,
              OnBox onBox) const {
        size_t n;
        const BlockInfo* b = infos(s, n);
        if (n == 0)
            return;
        long bi = blockAtOrBefore(b, n, start);
        size_t block = bi < 0 ? 0 : static_cast<size_t>(bi);
        BlockPtr blk = src.block(s, block);
        size_t idx = 0;
        if (bi >= 0) {
            size_t k = static_cast<size_t>(
                std::upper_bound(blk->times.begin(), blk->times.end(), start) - blk->times.begin());
            idx = k ? k - 1 : 0;
        }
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
                lastBlk = src.block(s, lastBlock);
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
                blk = src.block(s, block);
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
            unsigned mask = 0;
            if (d.streams[s].encoding == Encoding::Bits) {
                const uint8_t* v = blk->valueData(idx);
                for (uint32_t i = 0; i < d.streams[s].width; ++i)
                    mask |= 1u << summaryOfCode(nibbleAt(v, i));
            } else {
                mask = 1u << SummaryKnown;
            }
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

    // ---- bits and buses

    void bitsOf(const DecodedBlock& blk, size_t i, const ObjCore::Member& m,
                std::vector<uint8_t>& out) const {
        const uint8_t* v = blk.valueData(i);
        for (uint32_t k = 0; k < m.count; ++k)
            out.push_back(nibbleAt(v, m.first + k));
    }

    static void group(std::vector<RawSample>& in, int64_t r, std::vector<RawSample>& out) {
        out.clear();
        for (size_t i = 0; i < in.size();) {
            size_t j = i;
            unsigned mask = in[i].box ? in[i].mask : 0;
            auto maskOf = [](const RawSample& x) {
                if (x.box)
                    return static_cast<unsigned>(x.mask);
                return 1u << summaryOfCodes(x.codes.data(), x.codes.size());
            };
            mask = maskOf(in[i]);
            while (j + 1 < in.size() && closerThan(in[j + 1].time, in[j].time, r)) {
                ++j;
                mask |= maskOf(in[j]);
            }
            if (j == i) {
                out.push_back(std::move(in[i]));
            } else {
                RawSample box;
                box.time = in[i].time;
                box.box = true;
                box.mask = static_cast<uint8_t>(mask);
                out.push_back(std::move(box));
                if (!in[j].box)
                    out.push_back(std::move(in[j]));
            }
            i = j + 1;
        }
    }

    // The samples of one member (bits of one stream) for the window.
    void memberSamples(const ObjCore::Member& m, int64_t start, int64_t end, int64_t r,
                       std::vector<RawSample>& out) const {
        out.clear();
        const bool whole = m.first == 0 && m.count == d.streams[m.stream].width;
        std::vector<RawSample> raw;
        walk(
            m.stream, start, end, whole ? r : 0,
            [&](int64_t t, const DecodedBlock& blk, size_t i) {
                RawSample x;
                x.time = t;
                bitsOf(blk, i, m, x.codes);
                if (!whole && !raw.empty() && !raw.back().box && raw.back().codes == x.codes)
                    return;  // this bit did not change
                raw.push_back(std::move(x));
            },
            [&](int64_t t, unsigned mask) {
                RawSample x;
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
        group(raw, r, out);
    }

    void bitsWindow(const std::vector<ObjCore::Member>& members, int64_t start, int64_t end,
                    int64_t r, std::vector<RawSample>& out) const {
        if (members.size() == 1) {
            memberSamples(members[0], start, end, r, out);
            return;
        }
        std::vector<std::vector<RawSample>> lists(members.size());
        for (size_t k = 0; k < members.size(); ++k)
            memberSamples(members[k], start, end, r, lists[k]);
        std::vector<RawSample> merged;
        std::vector<size_t> pos(members.size(), 0);
        std::vector<long> cur(members.size(), -1);
        for (;;) {
            int64_t t = INT64_MAX;
            for (size_t k = 0; k < lists.size(); ++k)
                if (pos[k] < lists[k].size())
                    t = std::min(t, lists[k][pos[k]].time);
            if (t == INT64_MAX)
                break;
            for (size_t k = 0; k < lists.size(); ++k)
                while (pos[k] < lists[k].size() && lists[k][pos[k]].time == t)
                    cur[k] = static_cast<long>(pos[k]++);
            RawSample x;
            x.time = t;
            for (size_t k = 0; k < lists.size(); ++k) {
                if (cur[k] < 0) {
                    x.codes.insert(x.codes.end(), members[k].count, kU);
                    continue;
                }
                const RawSample& m = lists[k][static_cast<size_t>(cur[k])];
                if (m.box) {
                    x.box = true;
                    x.mask = static_cast<uint8_t>(x.mask | m.mask);
                    x.codes.insert(x.codes.end(), members[k].count, kX);
                } else {
                    x.codes.insert(x.codes.end(), m.codes.begin(), m.codes.end());
                }
            }
            if (!merged.empty() && merged.back().time < start && t <= start)
                merged.pop_back();  // only the value in effect at start counts
            merged.push_back(std::move(x));
        }
        group(merged, r, out);
    }

    // ---- any object

    const ObjCore* core(const IDataObj* obj) const {
        const ObjCore* c = dynamic_cast<const ObjCore*>(obj);
        return c && c->m_reader == &rd ? c : nullptr;
    }

    void transitions(const ObjCore& c, int64_t start, int64_t end, int64_t r2, const ValueFormat& f,
                     std::vector<Transition>& out) const {
        switch (c.m_kind) {
        case ObjCore::Var: {
            const VarDesc& v = d.vars[c.m_index];
            if (v.stream != kNone) {
                walk(
                    v.stream, start, end, r2,
                    [&](int64_t t, const DecodedBlock& blk, size_t i) {
                        Transition tr;
                        tr.time = t;
                        formatStored(d, v.type, blk.valueData(i), blk.valueSize(i), f, tr.value);
                        out.push_back(std::move(tr));
                    },
                    [&](int64_t t, unsigned mask) {
                        out.emplace_back(t, Value::makeBox(summaryOfMask(mask)));
                    });
                return;
            }
            compoundTransitions(c, start, end, r2, f, out);
            return;
        }
        case ObjCore::Bit:
        case ObjCore::Bus: {
            std::vector<RawSample> samples;
            bitsWindow(c.m_members, start, end, r2, samples);
            for (RawSample& x : samples) {
                if (x.box) {
                    out.emplace_back(x.time, Value::makeBox(summaryOfMask(x.mask)));
                } else if (c.m_kind == ObjCore::Bit) {
                    out.emplace_back(
                        x.time, Value::makeLogic(kLogicChars[x.codes[0] < 9 ? x.codes[0] : kX]));
                } else {
                    Transition tr;
                    tr.time = x.time;
                    formatVector(x.codes, f, tr.value);
                    out.push_back(std::move(tr));
                }
            }
            return;
        }
        default:
            return;
        }
    }

    static std::string textOf(const Value& v) {
        if (v.getKind() == Value::Logic)
            return std::string(1, v.getLogic());
        if (v.getKind() == Value::String)
            return v.getString();
        return std::string();
    }

    std::vector<const ObjCore*> children(const ObjCore& c, const ValueFormat& f) const {
        const VarDesc& v = d.vars[c.m_index];
        std::vector<const ObjCore*> list;
        for (uint32_t ch : v.children)
            list.push_back(core(rd.varObject(ch)));
        if (f.reversed)
            std::reverse(list.begin(), list.end());
        return list;
    }

    std::string joinTexts(const std::vector<std::string>& parts, bool shortened) const {
        std::string text = "{";
        for (size_t i = 0; i < parts.size(); ++i)
            text += (i ? ", " : "") + parts[i];
        if (shortened)
            text += parts.empty() ? "..." : ", ...";
        return text + "}";
    }

    // Records and arrays of non-logic elements: the merged values of the elements.
    void compoundTransitions(const ObjCore& c, int64_t start, int64_t end, int64_t r2,
                             const ValueFormat& f, std::vector<Transition>& out) const {
        std::vector<const ObjCore*> list = children(c, f);
        bool shortened = false;
        if (f.maxElements && list.size() > f.maxElements) {
            list.resize(f.maxElements);
            shortened = true;
        }
        ValueFormat inner(f.radix, 0, false);
        std::vector<std::vector<Transition>> lists(list.size());
        for (size_t k = 0; k < list.size(); ++k)
            transitions(*list[k], start, end, r2, inner, lists[k]);
        std::vector<Composite> merged;
        std::vector<size_t> pos(list.size(), 0);
        std::vector<long> cur(list.size(), -1);
        for (;;) {
            int64_t t = INT64_MAX;
            for (size_t k = 0; k < lists.size(); ++k)
                if (pos[k] < lists[k].size())
                    t = std::min(t, lists[k][pos[k]].time);
            if (t == INT64_MAX)
                break;
            for (size_t k = 0; k < lists.size(); ++k)
                while (pos[k] < lists[k].size() && lists[k][pos[k]].time == t)
                    cur[k] = static_cast<long>(pos[k]++);
            Composite x{t, false, SummaryKnown, std::string()};
            std::vector<std::string> parts;
            for (size_t k = 0; k < lists.size(); ++k) {
                if (cur[k] < 0) {
                    parts.emplace_back("U");
                    x.summary = strongerSummary(x.summary, SummaryUninitialized);
                    continue;
                }
                const Value& v = lists[k][static_cast<size_t>(cur[k])].value;
                x.box = x.box || v.getKind() == Value::Box;
                x.summary = strongerSummary(x.summary, v.getSummaryState());
                parts.push_back(textOf(v));
            }
            x.text = joinTexts(parts, shortened);
            if (!merged.empty() && merged.back().time < start && t <= start)
                merged.pop_back();
            merged.push_back(std::move(x));
        }
        for (size_t i = 0; i < merged.size();) {
            size_t j = i;
            int summary = merged[i].summary;
            while (j + 1 < merged.size() && closerThan(merged[j + 1].time, merged[j].time, r2))
                summary = strongerSummary(summary, merged[++j].summary);
            if (j == i && !merged[i].box) {
                out.emplace_back(merged[i].time,
                                 Value::makeString(merged[i].text, merged[i].summary));
            } else {
                out.emplace_back(merged[i].time, Value::makeBox(summary));
                if (j != i && !merged[j].box)
                    out.emplace_back(merged[j].time,
                                     Value::makeString(merged[j].text, merged[j].summary));
            }
            i = j + 1;
        }
    }

    void value(const ObjCore& c, int64_t t, const ValueFormat& f, Value& out) const {
        out.clear();
        switch (c.m_kind) {
        case ObjCore::Var: {
            const VarDesc& v = d.vars[c.m_index];
            if (v.stream != kNone) {
                BlockPtr blk;
                size_t i;
                if (valueAt(v.stream, t, blk, i))
                    formatStored(d, v.type, blk->valueData(i), blk->valueSize(i), f, out);
                return;
            }
            std::vector<const ObjCore*> list = children(c, f);
            bool shortened = false;
            if (f.maxElements && list.size() > f.maxElements) {
                list.resize(f.maxElements);
                shortened = true;
            }
            std::vector<std::string> parts;
            int summary = SummaryKnown;
            bool any = false;
            for (const ObjCore* ch : list) {
                Value cv;
                value(*ch, t, ValueFormat(f.radix, 0, false), cv);
                any = any || !cv.isEmpty();
                parts.push_back(cv.isEmpty() ? "U" : textOf(cv));
                summary = strongerSummary(summary, cv.isEmpty() ? SummaryUninitialized
                                                                : cv.getSummaryState());
            }
            if (any)
                out.setString(joinTexts(parts, shortened), summary);
            return;
        }
        case ObjCore::Bit:
        case ObjCore::Bus: {
            std::vector<uint8_t> codes;
            bool any = false;
            for (const ObjCore::Member& m : c.m_members) {
                BlockPtr blk;
                size_t i;
                if (valueAt(m.stream, t, blk, i)) {
                    any = true;
                    bitsOf(*blk, i, m, codes);
                } else {
                    codes.insert(codes.end(), m.count, kU);
                }
            }
            if (!any)
                return;
            if (c.m_kind == ObjCore::Bit)
                out.setLogic(kLogicChars[codes[0] < 9 ? codes[0] : kX]);
            else
                formatVector(codes, f, out);
            return;
        }
        default:
            return;
        }
    }

    // A member that is part of a stream: step through the stream until its bits change.
    int64_t memberNext(const ObjCore::Member& m, int64_t t) const {
        if (m.first == 0 && m.count == d.streams[m.stream].width)
            return nextTime(m.stream, t);
        BlockPtr blk;
        size_t i;
        std::vector<uint8_t> now, other;
        size_t n;
        const BlockInfo* b = infos(m.stream, n);
        long bi;
        if (valueAt(m.stream, t, blk, i)) {
            bitsOf(*blk, i, m, now);
            bi = blockAtOrBefore(b, n, t);
            ++i;
        } else {
            return nextTime(m.stream, t);  // the first transition of all
        }
        for (size_t block = static_cast<size_t>(bi); block < n;) {
            for (; i < blk->size(); ++i) {
                other.clear();
                bitsOf(*blk, i, m, other);
                if (other != now)
                    return blk->times[i];
            }
            if (++block >= n)
                break;
            blk = src.block(m.stream, block);
            i = 0;
        }
        return t;
    }

    int64_t memberPrev(const ObjCore::Member& m, int64_t t) const {
        if (m.first == 0 && m.count == d.streams[m.stream].width)
            return prevTime(m.stream, t);
        if (t == INT64_MIN)
            return t;
        BlockPtr blk;
        size_t i;
        if (!valueAt(m.stream, t - 1, blk, i))
            return t;
        size_t n;
        const BlockInfo* b = infos(m.stream, n);
        long block = blockAtOrBefore(b, n, t - 1);
        std::vector<uint8_t> now, other;
        bitsOf(*blk, i, m, now);
        int64_t candidate = blk->times[i];
        for (;;) {
            while (i > 0) {
                --i;
                other.clear();
                bitsOf(*blk, i, m, other);
                if (other != now)
                    return candidate;
                candidate = blk->times[i];
            }
            if (--block < 0)
                return candidate;  // the first transition of the stream
            blk = src.block(m.stream, static_cast<size_t>(block));
            i = blk->size();
        }
    }

    int64_t next(const ObjCore& c, int64_t t) const {
        int64_t best = INT64_MAX;
        auto consider = [&](int64_t n) {
            if (n > t)
                best = std::min(best, n);
        };
        switch (c.m_kind) {
        case ObjCore::Var: {
            const VarDesc& v = d.vars[c.m_index];
            if (v.stream != kNone)
                return nextTime(v.stream, t);
            for (uint32_t ch : v.children)
                consider(next(*core(rd.varObject(ch)), t));
            break;
        }
        case ObjCore::Bit:
        case ObjCore::Bus:
            for (const ObjCore::Member& m : c.m_members)
                consider(memberNext(m, t));
            break;
        default:
            break;
        }
        return best == INT64_MAX ? t : best;
    }

    int64_t prev(const ObjCore& c, int64_t t) const {
        int64_t best = INT64_MIN;
        auto consider = [&](int64_t p) {
            if (p < t)
                best = std::max(best, p);
        };
        switch (c.m_kind) {
        case ObjCore::Var: {
            const VarDesc& v = d.vars[c.m_index];
            if (v.stream != kNone)
                return prevTime(v.stream, t);
            for (uint32_t ch : v.children)
                consider(prev(*core(rd.varObject(ch)), t));
            break;
        }
        case ObjCore::Bit:
        case ObjCore::Bus:
            for (const ObjCore::Member& m : c.m_members)
                consider(memberPrev(m, t));
            break;
        default:
            break;
        }
        return best == INT64_MIN ? t : best;
    }
};

// ---------------------------------------------------------------- reader

Reader::Reader(std::shared_ptr<DataSource> source, std::string displayPath)
    : m_source(std::move(source))
    , m_design(m_source->design())
    , m_displayPath(std::move(displayPath)) {
    m_logicType = std::make_unique<TypeImpl<ILogicType>>(kLogicTypeId, "logic");
    for (const TypeDesc& t : m_design.types) {
        std::unique_ptr<IType> type;
        switch (t.classId) {
        case kLogicTypeId:
            type = std::make_unique<TypeImpl<ILogicType>>(t.classId, t.name);
            break;
        case kArrayTypeId:
            type =
                std::make_unique<ArrayTypeImpl>(t.name, t.left, t.right, m_types[t.element].get());
            break;
        case kRecordTypeId: {
            std::vector<const IType*> fields;
            for (uint32_t f : t.fieldTypes)
                fields.push_back(m_types[f].get());
            type = std::make_unique<RecordTypeImpl>(t.name, t.names, std::move(fields));
            break;
        }
        case kIntTypeId:
            type = std::make_unique<IntTypeImpl>(t.name, t.bitWidth);
            break;
        case kFloatTypeId:
            type = std::make_unique<TypeImpl<IFloatType>>(t.classId, t.name);
            break;
        case kEnumTypeId:
            type = std::make_unique<EnumTypeImpl>(t.name, t.names);
            break;
        case kStringTypeId:
            type = std::make_unique<TypeImpl<IStringType>>(t.classId, t.name);
            break;
        case kPhysicalTypeId:
            type = std::make_unique<PhysicalTypeImpl>(t.name, t.unit);
            break;
        default:
            type = std::make_unique<TypeImpl<INullType>>(kNullTypeId, t.name);
        }
        m_types.push_back(std::move(type));
    }
    m_root = std::make_unique<ScopeObj>(this, kNone);
    for (uint32_t i = 0; i < m_design.scopes.size(); ++i)
        m_scopes.push_back(std::make_unique<ScopeObj>(this, i));
    m_absent = std::make_unique<ScalarObj>(ObjCore::Absent, this);
    m_vars.resize(m_design.vars.size());
}

Reader::~Reader() = default;

const IDataObj* Reader::varObject(uint32_t var) const {
    if (var >= m_design.vars.size())
        return nullptr;
    std::lock_guard<std::mutex> lock(m_objMutex);
    return varObjectLocked(var);
}

const IDataObj* Reader::varObjectLocked(uint32_t var) const {
    std::unique_ptr<IDataObj>& slot = m_vars[var];
    if (slot)
        return slot.get();
    const VarDesc& v = m_design.vars[var];
    const TypeDesc& t = m_design.types[v.type];
    // Elements are reached through their compound, which is made first.
    const IDataObj* owner = v.parent != kNone ? varObjectLocked(v.parent) : nullptr;
    std::unique_ptr<IDataObj> made;
    if (t.classId == kArrayTypeId || t.classId == kRecordTypeId) {
        auto obj = std::make_unique<CompoundObj>(ObjCore::Var, this);
        obj->m_index = var;
        obj->m_owner = owner;
        if (v.stream != kNone)
            obj->m_members.push_back({v.stream, 0, m_design.streams[v.stream].width});
        made = std::move(obj);
    } else {
        auto obj = std::make_unique<ScalarObj>(ObjCore::Var, this);
        obj->m_index = var;
        obj->m_owner = owner;
        made = std::move(obj);
    }
    m_vars[var] = std::move(made);
    return m_vars[var].get();
}

int64_t Reader::getLatestTime() const {
    return m_source->latestTime();
}

const IScope* Reader::getTopScope() const {
    return m_root.get();
}

void Reader::buildNameMapLocked() const {
    for (uint32_t s = 0; s < m_design.scopes.size(); ++s)
        m_names.emplace(m_scopes[s]->getFullName().str(), kScopeFlag | s);
    Names names{*this, m_design};
    for (uint32_t v = 0; v < m_design.vars.size(); ++v)
        m_names.emplace(names.fullName(v, true, false), v);
    m_namesBuilt = true;
}

const IDataObj* Reader::findDataObject(const Kiv::String& name) const {
    std::string base = name.str();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/" || base.empty())
        return base.empty() ? m_absent.get() : m_root.get();
    std::vector<std::string> suffixes;  // element indices after the signal, innermost first
    for (;;) {
        uint64_t ref = 0;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_objMutex);
            if (!m_namesBuilt)
                buildNameMapLocked();
            auto it = m_names.find(base);
            if (it != m_names.end()) {
                ref = it->second;
                found = true;
            }
        }
        if (found) {
            if (ref & kScopeFlag)
                return suffixes.empty() ? m_scopes[static_cast<size_t>(ref & ~kScopeFlag)].get()
                                        : m_absent.get();
            const IDataObj* obj = varObject(static_cast<uint32_t>(ref));
            for (auto it = suffixes.rbegin(); it != suffixes.rend() && obj; ++it) {
                const auto* comp = dynamic_cast<const ICompoundDataObj*>(obj);
                const IDataObj* child = nullptr;
                for (int k = 0; comp && k < comp->getNumChildren() && !child; ++k) {
                    const IDataObj* ch = comp->getChild(k);
                    if (ch->getElementShortName(true, false).str() == *it)
                        child = ch;
                }
                obj = child;
            }
            return obj ? obj : m_absent.get();
        }
        if (base.back() != ']')
            return m_absent.get();
        size_t open = base.rfind('[');
        if (open == std::string::npos || open == 0)
            return m_absent.get();
        suffixes.push_back(base.substr(open));
        base.erase(open);
    }
}

void Reader::getTransitions(const IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                            const ValueFormat& format, std::vector<Transition>& out) const {
    out.clear();
    auto lock = m_source->lockForQuery();
    Impl impl{*this, *m_source, m_design};
    const ObjCore* c = impl.core(obj);
    if (!c)
        return;
    impl.transitions(*c, start, end, resolution, format, out);
}

int64_t Reader::getNextTransitionTime(const IDataObj* obj, int64_t time) const {
    auto lock = m_source->lockForQuery();
    Impl impl{*this, *m_source, m_design};
    const ObjCore* c = impl.core(obj);
    return c ? impl.next(*c, time) : time;
}

int64_t Reader::getPrevTransitionTime(const IDataObj* obj, int64_t time) const {
    auto lock = m_source->lockForQuery();
    Impl impl{*this, *m_source, m_design};
    const ObjCore* c = impl.core(obj);
    return c ? impl.prev(*c, time) : time;
}

void Reader::getValue(const IDataObj* obj, int64_t time, const ValueFormat& format,
                      Value& value) const {
    value.clear();
    auto lock = m_source->lockForQuery();
    Impl impl{*this, *m_source, m_design};
    const ObjCore* c = impl.core(obj);
    if (c)
        impl.value(*c, time, format, value);
}

const IDataObj* Reader::createBusDataObj(const std::vector<const IDataObj*>& members) const {
    auto bus = std::make_unique<CompoundObj>(ObjCore::Bus, this);
    for (const IDataObj* m : members) {
        const ObjCore* c = dynamic_cast<const ObjCore*>(m);
        if (!c || c->m_reader != this)
            continue;
        if (c->m_kind == ObjCore::Bit) {
            bus->m_members.push_back(c->m_members[0]);
            bus->m_busBits.push_back(m);
        } else if (c->m_kind == ObjCore::Bus ||
                   (c->m_kind == ObjCore::Var && !c->m_members.empty())) {
            bus->m_members.insert(bus->m_members.end(), c->m_members.begin(), c->m_members.end());
            const auto* comp = dynamic_cast<const ICompoundDataObj*>(m);
            for (int k = 0; comp && k < comp->getNumChildren(); ++k)
                bus->m_busBits.push_back(comp->getChild(k));
        } else if (c->m_kind == ObjCore::Var) {
            const VarDesc& v = m_design.vars[c->m_index];
            if (v.stream != kNone && m_design.types[v.type].classId == kLogicTypeId) {
                bus->m_members.push_back({v.stream, 0, 1});
                bus->m_busBits.push_back(m);
            } else {
                continue;
            }
        } else {
            continue;
        }
        bus->m_parts.push_back(m);
    }
    int64_t width = static_cast<int64_t>(bus->m_busBits.size());
    bus->m_busType =
        std::make_unique<ArrayTypeImpl>("vbus", width ? width - 1 : 0, 0, m_logicType.get());
    return bus.release();
}

bool Reader::isTraceable(const IDataObj* obj) const {
    return obj != nullptr;
}

Kiv::String Reader::getDataFilePath() const {
    return m_displayPath.empty() ? m_source->path() : m_displayPath;
}

int Reader::getPrecision() const {
    return m_design.precision;
}

}  // namespace Wdb
}  // namespace Tolvan
