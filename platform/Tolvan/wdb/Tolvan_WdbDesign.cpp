/*
 * Converts a Design to and from its byte form and checks that a parsed or built design hangs
 * together. serialize writes precision, types, scopes, top scopes, signals and streams as varints
 * and length-prefixed strings. parseFrom reads the same fields in the same order from either a
 * ByteReader or a PieceReader, so the two must change together. While reading, every count is
 * bounded by the bytes left and charged to a Budget, so damaged input fails before large
 * allocations. Local checks run per entry, and validate then checks the references between
 * entries.
 */
#include "wdb/Tolvan_WdbDesign.h"

#include "wdb/Tolvan_WdbBlocks.h"

#include <stdexcept>

namespace Tolvan {
namespace Wdb {

namespace {

// Upper bound on the states of a Bits stream, used both when deriving a stream from an array type
// and when validating stream widths.
constexpr uint64_t kMaxVectorWidth = 1u << 24;  // states in one logic vector

// Length as a varint, then the raw bytes: the form the readers' string() takes back.
void putString(std::string& out, const std::string& s) {
    putVarint(out, s.size());
    out += s;
}

// Element count, then each value as its own varint; getList reads it back.
void putList(std::string& out, const std::vector<uint32_t>& list) {
    putVarint(out, list.size());
    for (uint32_t v : list)
        putVarint(out, v);
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(what);
}

// The memory a design being parsed takes, counted before it is taken.
class Budget {
public:
    // Each charge only subtracts, so the total charged over one parse never exceeds maxBytes.
    explicit Budget(uint64_t maxBytes)
        : m_left(maxBytes) {}
    void charge(uint64_t bytes) {
        // Compared before subtracting so m_left cannot wrap below zero.
        if (bytes > m_left)
            fail("the hierarchy takes more memory than its file can hold");
        m_left -= bytes;
    }

private:
    uint64_t m_left;
};

// A count read from the input can claim no more items than bytes are left,
// each of at least `each` bytes; the items' memory is charged.
template <class In> size_t count(In& in, Budget& budget, size_t itemBytes, uint64_t each = 1) {
    // Example: with 95 bytes left and each = 10, at most 9 items may be claimed; a larger count
    // cannot fit in the input and is refused.
    uint64_t n = in.varint();
    if (n > in.remaining() / each)
        throw std::runtime_error("count exceeds the data");
    // Charged before the caller resizes its vector, so a huge claimed count fails here instead of
    // allocating.
    budget.charge(n * itemBytes);
    return static_cast<size_t>(n);
}

template <class In> void getList(In& in, Budget& budget, std::vector<uint32_t>& list) {
    // Every varint takes at least one byte, so the default each of 1 bounds the list by the bytes
    // left.
    list.resize(count(in, budget, sizeof(uint32_t)));
    for (uint32_t& v : list)
        v = in.u32();
}

template <class In> void getString(In& in, Budget& budget, std::string& s) {
    // The reader bounds the length by the bytes left; the memory is charged once the string is
    // read.
    in.string(s);
    budget.charge(s.size());
}

template <class In> void parseFrom(In& in, Design& d, Budget& budget) {
    // Signed and stored zig-zag, as serialize writes it.
    int64_t p = in.s64();
    if (p < -30 || p > 30)
        fail("time precision out of range");
    d.precision = static_cast<int>(p);
    // Entries are read with their first checks, so that damage ends the parse
    // where it lies; validate() checks the references between them.
    d.types.resize(count(in, budget, sizeof(TypeDesc), 10));
    for (TypeDesc& t : d.types) {
        t.classId = in.u32();
        // Only the class range is checked here; per-class rules such as element order wait for
        // validate.
        if (t.classId < kLogicTypeId || t.classId > kNullTypeId)
            fail("unknown type class");
        getString(in, budget, t.name);
        t.left = in.s64();
        t.right = in.s64();
        t.element = in.u32();
        // 0 passes here for types other than integers; validate requires at least 1 for integer
        // types.
        int64_t w = in.s64();
        if (w < 0 || w > 64)
            fail("integer width out of range");
        t.bitWidth = static_cast<int32_t>(w);
        t.isSigned = in.varint() != 0;
        t.names.resize(count(in, budget, sizeof(std::string)));
        for (std::string& n : t.names)
            getString(in, budget, n);
        getList(in, budget, t.fieldTypes);
        getString(in, budget, t.unit);
    }
    // 5 bytes at least: name length, kind length, parent and the two list counts.
    d.scopes.resize(count(in, budget, sizeof(ScopeDesc), 5));
    for (size_t i = 0; i < d.scopes.size(); ++i) {
        ScopeDesc& s = d.scopes[i];
        getString(in, budget, s.name);
        getString(in, budget, s.kind);
        s.parent = in.u32();
        // Parents must precede their children, so the scope list is top-down and has no parent
        // cycles; kNone marks a top scope.
        if (s.parent != kNone && s.parent >= i)
            fail("scope before its parent");
        getList(in, budget, s.scopes);
        getList(in, budget, s.signals);
    }
    getList(in, budget, d.topScopes);
    // 6 bytes at least: name length, type, scope, parent, stream and children count.
    d.vars.resize(count(in, budget, sizeof(VarDesc), 6));
    for (size_t i = 0; i < d.vars.size(); ++i) {
        VarDesc& v = d.vars[i];
        getString(in, budget, v.name);
        v.type = in.u32();
        v.scope = in.u32();
        v.parent = in.u32();
        // Types and scopes are read in full by now, so these references can be checked at once.
        if (v.type >= d.types.size())
            fail("signal of an unknown type");
        if (v.scope >= d.scopes.size())
            fail("signal outside any scope");
        if (v.parent != kNone && v.parent >= i)
            fail("bad enclosing signal");
        v.stream = in.u32();
        getList(in, budget, v.children);
    }
    d.streams.resize(count(in, budget, sizeof(StreamDesc), 2));
    for (StreamDesc& s : d.streams) {
        uint64_t e = in.varint();
        // 1 to 4 are exactly the Encoding values Bits, Real, Word and Text.
        if (e < 1 || e > 4)
            fail("unknown value encoding");
        s.encoding = static_cast<Encoding>(e);
        s.width = in.u32();
    }
}

}  // namespace

// False means the type has no stream of its own: records, null types, arrays of non-logic
// elements, unknown ids. Example: an array of logic with left 7 and right 0 has length 8 and gives
// Bits of width 8.
bool encodingOf(const Design& design, uint32_t type, StreamDesc& out) {
    if (type >= design.types.size())
        return false;
    const TypeDesc& t = design.types[type];
    switch (t.classId) {
    case kLogicTypeId:
        out = {Encoding::Bits, 1};
        return true;
    case kArrayTypeId:
        // An array of logic longer than kMaxVectorWidth returns false, so validate treats a signal
        // of it as a compound.
        if (t.element < design.types.size() && design.types[t.element].classId == kLogicTypeId &&
            t.length() <= kMaxVectorWidth) {
            out = {Encoding::Bits, static_cast<uint32_t>(t.length())};
            return true;
        }
        return false;
    case kIntTypeId:
        out = {Encoding::Bits, static_cast<uint32_t>(t.bitWidth)};
        return true;
    case kFloatTypeId:
        out = {Encoding::Real, 0};
        return true;
    case kEnumTypeId:
    case kPhysicalTypeId:
        out = {Encoding::Word, 0};
        return true;
    case kStringTypeId:
        out = {Encoding::Text, 0};
        return true;
    default:
        return false;
    }
}

void Design::serialize(std::string& out) const {
    // Cleared first, so the result holds only this design; kNone references are written as the
    // varint of 0xFFFFFFFF, five bytes.
    out.clear();
    // Zig-zag keeps small negative values short: precision -3 becomes 5, one byte.
    putVarint(out, zigzag(precision));
    putVarint(out, types.size());
    for (const TypeDesc& t : types) {
        putVarint(out, t.classId);
        putString(out, t.name);
        putVarint(out, zigzag(t.left));
        putVarint(out, zigzag(t.right));
        putVarint(out, t.element);
        putVarint(out, zigzag(t.bitWidth));
        putVarint(out, t.isSigned ? 1 : 0);
        putVarint(out, t.names.size());
        for (const std::string& n : t.names)
            putString(out, n);
        putList(out, t.fieldTypes);
        putString(out, t.unit);
    }
    putVarint(out, scopes.size());
    for (const ScopeDesc& s : scopes) {
        putString(out, s.name);
        putString(out, s.kind);
        putVarint(out, s.parent);
        putList(out, s.scopes);
        putList(out, s.signals);
    }
    putList(out, topScopes);
    putVarint(out, vars.size());
    for (const VarDesc& v : vars) {
        putString(out, v.name);
        putVarint(out, v.type);
        putVarint(out, v.scope);
        putVarint(out, v.parent);
        putVarint(out, v.stream);
        putList(out, v.children);
    }
    putVarint(out, streams.size());
    for (const StreamDesc& s : streams) {
        putVarint(out, static_cast<uint8_t>(s.encoding));
        putVarint(out, s.width);
    }
}

void Design::parse(const uint8_t* data, size_t size, uint64_t maxBytes) {
    ByteReader in(data, size);
    Budget budget(maxBytes);
    parseFrom(in, *this, budget);
    // parseFrom stops after the streams; anything after them is refused.
    if (in.remaining())
        fail("trailing bytes after the hierarchy");
    // Runs only after the full read, since references such as child scopes point forward.
    validate();
}

void Design::parseCompressed(const uint8_t* data, size_t size, uint64_t rawSize,
                             uint64_t maxBytes) {
    // The frame is unpacked while parseFrom reads it, and count bounds claims by the bytes the
    // frame must still yield.
    PieceReader in(data, size, rawSize);
    Budget budget(maxBytes);
    parseFrom(in, *this, budget);
    // The counterpart of remaining() being zero in parse: the frame must yield nothing beyond what
    // was read.
    if (!in.finished())
        fail("trailing bytes after the hierarchy");
    validate();
}

// validate also covers a Design built without parseFrom, so it repeats those checks. Types are
// checked first because the signal checks call encodingOf and index fieldTypes.
void Design::validate() const {
    const size_t nTypes = types.size();
    for (size_t i = 0; i < nTypes; ++i) {
        const TypeDesc& t = types[i];
        switch (t.classId) {
        case kArrayTypeId:
            if (t.element >= i)  // element types come first: no cycles
                fail("array type with a bad element type");
            break;
        case kRecordTypeId:
            // Equal sizes keep fieldTypes[j] in range when signal children are matched below.
            if (t.fieldTypes.size() != t.names.size())
                fail("record type with mismatched fields");
            for (uint32_t f : t.fieldTypes)
                if (f >= i)
                    fail("record type with a bad field type");
            break;
        case kIntTypeId:
            // parseFrom lets 0 through, so an integer type without width is caught here.
            if (t.bitWidth < 1)
                fail("integer type without width");
            break;
        case kLogicTypeId:
        case kStringTypeId:
        case kFloatTypeId:
        case kEnumTypeId:
        case kPhysicalTypeId:
        case kNullTypeId:
            break;
        default:
            fail("unknown type class");
        }
    }
    // Real, Word and Text ignore width; only Bits widths are bounded.
    for (const StreamDesc& s : streams)
        if (s.encoding == Encoding::Bits && (s.width < 1 || s.width > kMaxVectorWidth))
            fail("logic stream width out of range");
    for (size_t i = 0; i < scopes.size(); ++i) {
        const ScopeDesc& s = scopes[i];
        if (s.parent != kNone && s.parent >= i)
            fail("scope before its parent");
        // A child must come after its parent, lie in range and name this scope as its parent, so
        // both links agree.
        for (uint32_t c : s.scopes)
            if (c <= i || c >= scopes.size() || scopes[c].parent != i)
                fail("bad child scope");
        // A scope lists only its top-level signals; elements and fields, whose parent is set, are
        // reached through their enclosing signal.
        for (uint32_t v : s.signals)
            if (v >= vars.size() || vars[v].scope != i || vars[v].parent != kNone)
                fail("bad signal of a scope");
    }
    for (uint32_t s : topScopes)
        if (s >= scopes.size() || scopes[s].parent != kNone)
            fail("bad top scope");
    for (size_t i = 0; i < vars.size(); ++i) {
        const VarDesc& v = vars[i];
        if (v.type >= nTypes)
            fail("signal of an unknown type");
        if (v.scope >= scopes.size())
            fail("signal outside any scope");
        // An enclosing signal must come earlier and sit in the same scope.
        if (v.parent != kNone && (v.parent >= i || vars[v.parent].scope != v.scope))
            fail("bad enclosing signal");
        const TypeDesc& t = types[v.type];
        StreamDesc enc;
        if (encodingOf(*this, v.type, enc)) {
            // The stream must have exactly the encoding and width the type derives.
            if (v.stream >= streams.size() || streams[v.stream].encoding != enc.encoding ||
                streams[v.stream].width != enc.width)
                fail("signal data does not match its type");
            if (!v.children.empty())
                fail("scalar signal with elements");
            continue;
        }
        if (v.stream != kNone)
            fail("compound signal with its own data");
        uint64_t expected = 0;
        // Arrays need one child per index, records one per field; any other compound class, such
        // as null, needs none.
        if (t.classId == kArrayTypeId)
            expected = t.length();
        else if (t.classId == kRecordTypeId)
            expected = t.names.size();
        if (v.children.size() != expected)
            fail("compound signal with a wrong number of elements");
        for (size_t j = 0; j < v.children.size(); ++j) {
            uint32_t c = v.children[j];
            // Children come after their compound and point back to it, so no child belongs to two
            // compounds.
            if (c <= i || c >= vars.size() || vars[c].parent != i)
                fail("bad element of a compound signal");
            // For records j stays below names.size(), which equals fieldTypes.size() by the type
            // check.
            uint32_t want = t.classId == kArrayTypeId ? t.element : t.fieldTypes[j];
            if (vars[c].type != want)
                fail("element of the wrong type");
        }
    }
}

}  // namespace Wdb
}  // namespace Tolvan
