/*
 * Builds the readable object tree over a loaded Design: scopes, signals with or without a stream
 * of their own, single bits of vectors, and virtual buses made from other objects. Names are built
 * by walking parent links in the design, scopes through their parent scope and elements through
 * their parent var, then joining the parts from the outside in. Data queries go to the Query in
 * one of three ways: a var with a stream asks by stream, a compound without one asks by its
 * children, and bits and buses ask by Member lists that each name a stream. ObjCore supplies empty
 * answers for objects that hold no data. A compound signal creates its bit objects once, on the
 * first getChild, under std::call_once.
 */
#include "wdb/Tolvan_WdbObjects.h"

#include "wdb/Tolvan_WdbReader.h"
#include "wdb/Tolvan_WdbTypes.h"

#include <algorithm>

namespace Tolvan {
namespace Wdb {

namespace {

// An index of -2 gives "[-2]".
std::string indexText(int64_t index) {
    return "[" + std::to_string(index) + "]";
}

// "/a/b/c" from names listed innermost first.
std::string joinPath(const std::vector<const std::string*>& innermostFirst) {
    // Reserves one slash plus the name for each part, so {"c", "b", "a"} reserves 6 characters for
    // "/a/b/c". An empty list gives an empty string.
    size_t size = 0;
    for (const std::string* name : innermostFirst)
        size += name->size() + 1;
    std::string path;
    path.reserve(size);
    // The names come innermost first, so they are walked in reverse to put the outermost first.
    for (auto it = innermostFirst.rbegin(); it != innermostFirst.rend(); ++it) {
        path += '/';
        path += **it;
    }
    return path;
}

// The element part of var v: "[3]" or the field name; empty for a signal of a scope.
std::string elementPart(const Design& d, uint32_t v, bool reversed, bool& isField) {
    const VarDesc& var = d.vars[v];
    isField = false;
    // A signal declared directly in a scope is not an element of anything, so it has no element
    // part.
    if (var.parent == kNone)
        return std::string();
    const VarDesc& owner = d.vars[var.parent];
    const TypeDesc& t = d.types[owner.type];
    // j is v's position among its owner's children. If v is not found, j equals the number of
    // children.
    size_t j = static_cast<size_t>(std::find(owner.children.begin(), owner.children.end(), v) -
                                   owner.children.begin());
    // A record element takes the field name at its position in the record type. If the type lists
    // fewer names, it falls back to the var's own name.
    if (t.classId == kRecordTypeId) {
        isField = true;
        return j < t.names.size() ? t.names[j] : var.name;
    }
    // Reversing mirrors the index within the range: with left 7 and right 0, index 5 becomes 2.
    int64_t index = t.indexOf(j);
    if (reversed)
        index = t.left + t.right - index;
    return indexText(index);
}

}  // namespace

// Follows parent links until kNone, collecting the names innermost first.
std::string scopeFullName(const Design& design, uint32_t scope) {
    std::vector<const std::string*> names;
    for (uint32_t s = scope; s != kNone; s = design.scopes[s].parent)
        names.push_back(&design.scopes[s].name);
    return joinPath(names);
}

std::string signalShortName(const Design& design, uint32_t var, bool withIndices, bool reversed) {
    // Elements of elements: from the signal of the scope inwards, without recursion.
    std::vector<uint32_t> chain;
    // chain[0] is var itself and chain.back() is the outermost signal, the one declared in the
    // scope.
    for (uint32_t v = var; v != kNone; v = design.vars[v].parent)
        chain.push_back(v);
    std::string name = design.vars[chain.back()].name;
    // k runs from the element just inside the outermost signal down to var itself. Field names are
    // always appended after a dot, but indices only with withIndices: field f, index 3 of record r
    // reads "r.f[3]", or "r.f" without indices.
    for (size_t k = chain.size() - 1; k-- > 0;) {
        bool field;
        const std::string part = elementPart(design, chain[k], reversed, field);
        if (field)
            name += "." + part;
        else if (withIndices)
            name += part;
    }
    return name;
}

std::string signalFullName(const Design& design, uint32_t var, bool withIndices, bool reversed) {
    // The scope's path, a slash, then the short name, e.g. "/top/u1" + "/" + "r.f[3]".
    return scopeFullName(design, design.vars[var].scope) + "/" +
           signalShortName(design, var, withIndices, reversed);
}

// ---------------------------------------------------------------- no data

void ObjCore::transitions(const Query&, int64_t, int64_t, int64_t, const ValueFormat&,
                          std::vector<Transition>&) const {
}

void ObjCore::value(const Query&, int64_t, const ValueFormat&, Value&) const {
}

// With no data there is no edge to move to, so the time comes back unchanged.
int64_t ObjCore::edge(const Query&, int64_t time, Direction) const {
    return time;
}

// Lends nothing, so BusObj::make leaves such an object out of the bus.
bool ObjCore::lendBits(std::vector<Member>&, std::vector<const IDataObj*>&) const {
    return false;
}

void ObjCore::addStreams(std::vector<uint32_t>&) const {
}

// ---------------------------------------------------------------- scopes

const ScopeDesc& ScopeObj::desc() const {
    return m_reader.design().scopes[m_index];
}

// m_index kNone marks the root object, whose full name is "/".
Kiv::String ScopeObj::getFullName() const {
    return m_index == kNone ? std::string("/") : scopeFullName(m_reader.design(), m_index);
}

Kiv::String ScopeObj::getName() const {
    return m_index == kNone ? std::string() : desc().name;
}

const IType* ScopeObj::getType() const {
    return &scopeType();
}

// The root has no scope. A top-level scope's parent is the root object.
const IDataObj* ScopeObj::getScope() const {
    if (m_index == kNone)
        return nullptr;
    uint32_t p = desc().parent;
    return p == kNone ? m_reader.getTopScope() : m_reader.scopeObject(p);
}

// The root's children are the design's top scopes.
int ScopeObj::getNumChildren() const {
    return static_cast<int>(m_index == kNone ? m_reader.design().topScopes.size()
                                             : desc().scopes.size());
}

const IScope* ScopeObj::getChild(int i) const {
    const auto& list = m_index == kNone ? m_reader.design().topScopes : desc().scopes;
    return i >= 0 && static_cast<size_t>(i) < list.size()
               ? m_reader.scopeObject(list[static_cast<size_t>(i)])
               : nullptr;
}

// The root holds scopes only, never signals.
int ScopeObj::getNumSignals() const {
    return m_index == kNone ? 0 : static_cast<int>(desc().signals.size());
}

const IDataObj* ScopeObj::getSignal(int i) const {
    if (m_index == kNone || i < 0 || static_cast<size_t>(i) >= desc().signals.size())
        return nullptr;
    return m_reader.varObject(desc().signals[static_cast<size_t>(i)]);
}

Kiv::String ScopeObj::getKind() const {
    return m_index == kNone ? std::string("root") : desc().kind;
}

const IType* AbsentObj::getType() const {
    return &absentType();
}

// ---------------------------------------------------------------- signals

template <class Base> const VarDesc& VarObj<Base>::desc() const {
    return m_reader.design().vars[m_var];
}

template <class Base> const IType* VarObj<Base>::getType() const {
    return m_reader.type(desc().type);
}

template <class Base>
Kiv::String VarObj<Base>::getFullPathName(bool withIndices, bool reversed) const {
    return signalFullName(m_reader.design(), m_var, withIndices, reversed);
}

template <class Base>
Kiv::String VarObj<Base>::getObjectShortName(bool withIndices, bool reversed) const {
    return signalShortName(m_reader.design(), m_var, withIndices, reversed);
}

template <class Base>
Kiv::String VarObj<Base>::getElementShortName(bool withIndices, bool reversed) const {
    bool field;
    std::string part = elementPart(m_reader.design(), m_var, reversed, field);
    // A signal declared in a scope answers with its own name. An element answers with its field
    // name always, and with its index only when withIndices is set; otherwise it answers with an
    // empty name.
    if (part.empty())
        return desc().name;
    return field || withIndices ? part : std::string();
}

// An element's scope is the compound object that owns it, not a design scope.
template <class Base> const IDataObj* VarObj<Base>::getScope() const {
    if (desc().parent != kNone)
        return m_owner;
    return m_reader.scopeObject(desc().scope);
}

template <class Base>
void VarObj<Base>::transitions(const Query& query, int64_t start, int64_t end, int64_t r,
                               const ValueFormat& format, std::vector<Transition>& out) const {
    const VarDesc& v = desc();
    // A stored stream is read directly. Otherwise the value is assembled from the child elements.
    if (v.stream != kNone)
        query.streamTransitions(v.stream, v.type, start, end, r, format, out);
    else
        query.elementTransitions(v.children, start, end, r, format, out);
}

template <class Base>
void VarObj<Base>::value(const Query& query, int64_t time, const ValueFormat& format,
                         Value& out) const {
    const VarDesc& v = desc();
    if (v.stream != kNone)
        query.streamValue(v.stream, v.type, time, format, out);
    else
        query.elementValue(v.children, time, format, out);
}

template <class Base>
int64_t VarObj<Base>::edge(const Query& query, int64_t time, Direction dir) const {
    const VarDesc& v = desc();
    // Asks for edges of a member covering the whole stream.
    if (v.stream != kNone)
        return query.memberEdge(query.wholeStream(v.stream), time, dir);
    return query.elementsEdge(v.children, time, dir);
}

// A compound without a stream of its own reads its elements': records nest,
// so the walk keeps a stack.
template <class Base> void VarObj<Base>::addStreams(std::vector<uint32_t>& streams) const {
    const Design& design = m_reader.design();
    std::vector<uint32_t> pending{m_var};
    while (!pending.empty()) {
        const VarDesc& v = design.vars[pending.back()];
        pending.pop_back();
        // Children are pushed in reverse so that popping from the back visits them in declaration
        // order. As a result the streams come out in the order the leaf elements are declared.
        if (v.stream != kNone)
            streams.push_back(v.stream);
        else
            pending.insert(pending.end(), v.children.rbegin(), v.children.rend());
    }
}

template class VarObj<IDataObj>;
template class VarObj<ICompoundDataObj>;

// Only a logic-typed signal with its own stream lends a bit: one member starting at bit 0 with
// width 1.
bool SignalObj::lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const {
    const VarDesc& v = desc();
    if (v.stream == kNone || m_reader.design().types[v.type].classId != kLogicTypeId)
        return false;
    members.push_back({v.stream, 0, 1});
    bits.push_back(this);
    return true;
}

CompoundSignalObj::CompoundSignalObj(const Reader& reader, uint32_t var, const IDataObj* owner)
    : VarObj(reader, var, owner) {
}

CompoundSignalObj::~CompoundSignalObj() = default;

// With a stream, the children are the stream's bits, one per unit of width. Without one, they are
// the element vars.
int CompoundSignalObj::getNumChildren() const {
    const VarDesc& v = desc();
    if (v.stream != kNone)
        return static_cast<int>(m_reader.design().streams[v.stream].width);
    return static_cast<int>(v.children.size());
}

const IDataObj* CompoundSignalObj::getChild(int i) const {
    // Checking the range first means an out-of-range index never triggers building the bit
    // objects.
    if (i < 0 || i >= getNumChildren())
        return nullptr;
    const VarDesc& v = desc();
    if (v.stream == kNone)
        return m_reader.varObject(v.children[static_cast<size_t>(i)]);
    // On the first call, creates a BitObj for every bit of the stream. Later calls, from any
    // thread, reuse them.
    std::call_once(m_bitsOnce, [&] {
        const Design& d = m_reader.design();
        uint32_t width = d.streams[v.stream].width;
        m_bits.resize(width);
        for (uint32_t b = 0; b < width; ++b)
            m_bits[b] = std::make_unique<BitObj>(m_reader, *this, d.types[v.type], b, v.stream);
    });
    return m_bits[static_cast<size_t>(i)].get();
}

bool CompoundSignalObj::lendBits(std::vector<Member>& members,
                                 std::vector<const IDataObj*>& bits) const {
    const VarDesc& v = desc();
    if (v.stream == kNone)
        return false;
    // One member spans the whole stream from bit 0. The loop through getChild creates the bit
    // objects if they do not exist yet.
    members.push_back({v.stream, 0, m_reader.design().streams[v.stream].width});
    for (int k = 0; k < getNumChildren(); ++k)
        bits.push_back(getChild(k));
    return true;
}

// ---------------------------------------------------------------- bits of vectors

BitObj::BitObj(const Reader& reader, const IDataObj& vector, const TypeDesc& vectorType,
               uint32_t bit, uint32_t stream)
    : ObjCore(reader)
    , m_vector(vector)
    , m_vectorType(vectorType)
    , m_bit(bit)
    , m_members{Member{stream, bit, 1}} {
}

const IType* BitObj::getType() const {
    return m_reader.logicType();
}

std::string BitObj::bitPart(bool reversed) const {
    // indexOf turns the bit's position into its declared index, which reversal then mirrors within
    // left and right.
    int64_t index = m_vectorType.indexOf(m_bit);
    if (reversed)
        index = m_vectorType.left + m_vectorType.right - index;
    return indexText(index);
}

// Without indices, a bit has the same name as its vector.
Kiv::String BitObj::getFullPathName(bool withIndices, bool reversed) const {
    return m_vector.getFullPathName(withIndices, reversed).str() +
           (withIndices ? bitPart(reversed) : std::string());
}

Kiv::String BitObj::getObjectShortName(bool withIndices, bool reversed) const {
    return m_vector.getObjectShortName(withIndices, reversed).str() +
           (withIndices ? bitPart(reversed) : std::string());
}

Kiv::String BitObj::getElementShortName(bool withIndices, bool reversed) const {
    return withIndices ? bitPart(reversed) : std::string();
}

void BitObj::transitions(const Query& query, int64_t start, int64_t end, int64_t r,
                         const ValueFormat& format, std::vector<Transition>& out) const {
    query.bitsTransitions(m_members, true, start, end, r, format, out);
}

void BitObj::value(const Query& query, int64_t time, const ValueFormat& format, Value& out) const {
    query.bitsValue(m_members, true, time, format, out);
}

int64_t BitObj::edge(const Query& query, int64_t time, Direction dir) const {
    return query.bitsEdge(m_members, time, dir);
}

// Lends its single one-bit member and itself as the bit object.
bool BitObj::lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const {
    members.push_back(m_members[0]);
    bits.push_back(this);
    return true;
}

void BitObj::addStreams(std::vector<uint32_t>& streams) const {
    streams.push_back(m_members[0].stream);
}

// ---------------------------------------------------------------- virtual buses

std::unique_ptr<BusObj> BusObj::make(const Reader& reader,
                                     const std::vector<const IDataObj*>& members) {
    // Skips members that are not ObjCore objects or that belong to another reader. Members that
    // lend no bits do not become parts, so they appear neither in the name nor in the data.
    std::unique_ptr<BusObj> bus(new BusObj(reader));
    for (const IDataObj* m : members) {
        const ObjCore* c = dynamic_cast<const ObjCore*>(m);
        if (!c || &c->reader() != &reader)
            continue;
        if (c->lendBits(bus->m_members, bus->m_bits))
            bus->m_parts.push_back(m);
    }
    int64_t width = static_cast<int64_t>(bus->m_bits.size());
    // The bus type runs from width-1 down to 0, so 12 lent bits give 11 down to 0. An empty bus
    // still gets a 0-to-0 range.
    bus->m_type = makeArrayType("vbus", width ? width - 1 : 0, 0, reader.logicType());
    return bus;
}

template <class F> std::string BusObj::joinNames(F name) const {
    // Produces part names in order, e.g. "{/top/a, /top/b[3]}".
    std::string text = "{";
    for (size_t i = 0; i < m_parts.size(); ++i)
        text += (i ? ", " : "") + name(m_parts[i]).str();
    return text + "}";
}

Kiv::String BusObj::getFullPathName(bool withIndices, bool reversed) const {
    return joinNames([&](const IDataObj* o) { return o->getFullPathName(withIndices, reversed); });
}

Kiv::String BusObj::getObjectShortName(bool withIndices, bool reversed) const {
    return joinNames(
        [&](const IDataObj* o) { return o->getObjectShortName(withIndices, reversed); });
}

void BusObj::transitions(const Query& query, int64_t start, int64_t end, int64_t r,
                         const ValueFormat& format, std::vector<Transition>& out) const {
    query.bitsTransitions(m_members, false, start, end, r, format, out);
}

void BusObj::value(const Query& query, int64_t time, const ValueFormat& format, Value& out) const {
    query.bitsValue(m_members, false, time, format, out);
}

int64_t BusObj::edge(const Query& query, int64_t time, Direction dir) const {
    return query.bitsEdge(m_members, time, dir);
}

bool BusObj::lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const {
    // Lends every member and bit it holds, so a bus can itself become part of another bus.
    members.insert(members.end(), m_members.begin(), m_members.end());
    bits.insert(bits.end(), m_bits.begin(), m_bits.end());
    return true;
}

// Lists one stream per member, so a stream repeats when several members read from it.
void BusObj::addStreams(std::vector<uint32_t>& streams) const {
    for (const Member& m : m_members)
        streams.push_back(m.stream);
}

}  // namespace Wdb
}  // namespace Tolvan
