/*
 * The public writer: builds the design's types and scope hierarchy on a shared Store, turns typed
 * values into the bytes the store takes, and hands out readers over the same store. Equal type
 * descriptions are interned to one index. The hierarchy grows through beginScope/endScope and
 * addSignal/addAlias until prepare() runs, which every append and reader call does first. From
 * then on, calls that change the hierarchy throw. Each signal is flattened into leaf streams
 * numbered one after the other, and a SignalId is the number of its first stream.
 */
#include <Tolvan/WdbWriter.h>

#include "wdb/Tolvan_WdbObjects.h"
#include "wdb/Tolvan_WdbReader.h"
#include "wdb/Tolvan_WdbStore.h"

#include <cstring>
#include <stdexcept>

namespace Tolvan {

using namespace Wdb;

WdbWriter::WdbWriter(const std::string& path, bool spill)
    : m_store(std::make_shared<Store>(path, spill)) {
}

WdbWriter::~WdbWriter() = default;

void WdbWriter::setPrecision(int exponent) {
    m_store->designForUpdate().precision = exponent;
}

namespace {

// Signals of one type share it: a dump declares thousands of vectors of a
// few widths, and each type costs room in the file and time at every open.
uint32_t addType(Store& store, TypeDesc t) {
    return store.internType(std::move(t));
}

}  // namespace

WdbWriter::TypeId WdbWriter::logicType(const std::string& name) {
    TypeDesc t;
    t.classId = kLogicTypeId;
    t.name = name;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::vectorType(int64_t left, int64_t right, const std::string& name,
                                        bool isSigned) {
    // The element is the logic type that logicType() gives with no argument. Because of interning,
    // every vector shares that one element type.
    TypeId bit = logicType();
    TypeDesc t;
    t.classId = kArrayTypeId;
    t.name = name;
    t.left = left;
    t.right = right;
    t.element = bit;
    t.isSigned = isSigned;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::integerType(int bits, const std::string& name) {
    // The width must be between 1 and 64 bits inclusive, or std::invalid_argument is thrown.
    if (bits < 1 || bits > 64)
        throw std::invalid_argument("integer width out of range");
    TypeDesc t;
    t.classId = kIntTypeId;
    t.name = name;
    t.bitWidth = bits;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::realType(const std::string& name) {
    TypeDesc t;
    t.classId = kFloatTypeId;
    t.name = name;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::stringType(const std::string& name) {
    TypeDesc t;
    t.classId = kStringTypeId;
    t.name = name;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::enumType(const std::string& name,
                                      const std::vector<std::string>& literals) {
    TypeDesc t;
    t.classId = kEnumTypeId;
    t.name = name;
    t.names = literals;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::physicalType(const std::string& name, const std::string& unit) {
    TypeDesc t;
    t.classId = kPhysicalTypeId;
    t.name = name;
    t.unit = unit;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::nullType(const std::string& name) {
    TypeDesc t;
    t.classId = kNullTypeId;
    t.name = name;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::arrayType(TypeId element, int64_t left, int64_t right,
                                       const std::string& name) {
    // The element must already exist, which keeps arrays referring to earlier types only, as
    // makeTypes requires.
    if (element >= m_store->design().types.size())
        throw std::invalid_argument("unknown element type");
    TypeDesc t;
    t.classId = kArrayTypeId;
    t.name = name;
    t.left = left;
    t.right = right;
    t.element = element;
    return addType(*m_store, t);
}

WdbWriter::TypeId WdbWriter::recordType(const std::string& name,
                                        const std::vector<std::string>& fields,
                                        const std::vector<TypeId>& fieldTypes) {
    if (fields.size() != fieldTypes.size())
        throw std::invalid_argument("one type per field");
    for (TypeId f : fieldTypes)
        if (f >= m_store->design().types.size())
            throw std::invalid_argument("unknown field type");
    TypeDesc t;
    t.classId = kRecordTypeId;
    t.name = name;
    t.names = fields;
    t.fieldTypes = fieldTypes;
    return addType(*m_store, t);
}

void WdbWriter::beginScope(const std::string& name, const std::string& kind) {
    if (m_prepared)
        throw std::logic_error("the hierarchy is fixed once data are appended");
    Design& d = m_store->designForUpdate();
    ScopeDesc s;
    s.name = name;
    s.kind = kind;
    // A scope opened with no scope open is a top scope and gets kNone as its parent. Otherwise it
    // becomes a child of the innermost open scope.
    s.parent = m_scopeStack.empty() ? kNone : m_scopeStack.back();
    d.scopes.push_back(std::move(s));
    uint32_t index = static_cast<uint32_t>(d.scopes.size() - 1);
    if (m_scopeStack.empty())
        d.topScopes.push_back(index);
    else
        d.scopes[m_scopeStack.back()].scopes.push_back(index);
    m_scopeStack.push_back(index);
}

void WdbWriter::endScope() {
    if (m_scopeStack.empty())
        throw std::logic_error("no scope to end");
    m_scopeStack.pop_back();
}

// Counts the streams a value of this type takes. It gives 1 when encodingOf gives the type a
// stream encoding of its own, the array length times the element's count for arrays, and the sum
// of the fields for records; any other type gives 0. For example, an array [0:3] of records with
// two single-stream fields gives 4 × 2 = 8.
size_t WdbWriter::leafCount(TypeId type) const {
    const Design& d = m_store->design();
    StreamDesc enc;
    if (encodingOf(d, type, enc))
        return 1;
    const TypeDesc& t = d.types.at(type);
    if (t.classId == kArrayTypeId)
        return static_cast<size_t>(t.length()) * leafCount(t.element);
    if (t.classId == kRecordTypeId) {
        size_t n = 0;
        for (uint32_t f : t.fieldTypes)
            n += leafCount(f);
        return n;
    }
    return 0;
}

// Works recursively and depth first, so the leaves of one signal get consecutive stream numbers.
// With aliasOf ≥ 0, each leaf reuses the stream at that number instead of adding one, and that
// stream's encoding and width must match the leaf's.
uint32_t WdbWriter::addVar(const std::string& name, TypeId type, uint32_t parent, int32_t aliasOf) {
    Design& d = m_store->designForUpdate();
    VarDesc v;
    v.name = name;
    v.type = type;
    v.scope = m_scopeStack.back();
    v.parent = parent;
    d.vars.push_back(v);
    const uint32_t index = static_cast<uint32_t>(d.vars.size() - 1);
    StreamDesc enc;
    if (encodingOf(d, type, enc)) {
        if (aliasOf >= 0) {
            const StreamDesc& other = d.streams.at(static_cast<size_t>(aliasOf));
            if (other.encoding != enc.encoding || other.width != enc.width)
                throw std::invalid_argument("an alias must have the type of its signal");
            d.vars[index].stream = static_cast<uint32_t>(aliasOf);
        } else {
            d.streams.push_back(enc);
            d.vars[index].stream = static_cast<uint32_t>(d.streams.size() - 1);
        }
        return index;
    }
    const TypeDesc t = d.types[type];
    // `leaf` moves forward by each child's leaf count, so an alias's leaves line up with the
    // aliased signal's consecutive streams. Aliasing a record of two single-stream fields onto
    // stream 10 maps the first field to 10 and the second to 11.
    int32_t leaf = aliasOf;
    auto child = [&](const std::string& childName, TypeId childType) {
        uint32_t c = addVar(childName, childType, index, leaf);
        // The var is looked up again through `index` because the recursive addVar appends to
        // d.vars, which can reallocate it and leave any held reference dangling.
        m_store->designForUpdate().vars[index].children.push_back(c);
        if (leaf >= 0)
            leaf += static_cast<int32_t>(leafCount(childType));
    };
    if (t.classId == kArrayTypeId) {
        // Array children are named by their index in brackets, taken from indexOf of position j.
        for (uint64_t j = 0; j < t.length(); ++j)
            child("[" + std::to_string(t.indexOf(j)) + "]", t.element);
    } else if (t.classId == kRecordTypeId) {
        for (size_t j = 0; j < t.names.size(); ++j)
            child(t.names[j], t.fieldTypes[j]);
    }
    return index;
}

WdbWriter::SignalId WdbWriter::addSignal(const std::string& name, TypeId type) {
    if (m_prepared)
        throw std::logic_error("the hierarchy is fixed once data are appended");
    if (m_scopeStack.empty())
        throw std::logic_error("signals belong to a scope");
    if (type >= m_store->design().types.size())
        throw std::invalid_argument("unknown type");
    // The count is taken before addVar adds the leaves, so the returned id is the signal's first
    // leaf stream.
    const uint32_t firstStream = static_cast<uint32_t>(m_store->design().streams.size());
    uint32_t v = addVar(name, type, kNone, -1);
    m_store->designForUpdate().scopes[m_scopeStack.back()].signals.push_back(v);
    return firstStream;
}

void WdbWriter::addAlias(const std::string& name, TypeId type, SignalId other) {
    if (m_prepared)
        throw std::logic_error("the hierarchy is fixed once data are appended");
    if (m_scopeStack.empty())
        throw std::logic_error("signals belong to a scope");
    // The alias's leaves must lie within the existing streams. With 12 streams and `other` 10, a
    // type of 2 leaves passes (12 ≤ 12) and one of 3 throws.
    if (other + leafCount(type) > m_store->design().streams.size())
        throw std::invalid_argument("unknown signal");
    uint32_t v = addVar(name, type, kNone, static_cast<int32_t>(other));
    m_store->designForUpdate().scopes[m_scopeStack.back()].signals.push_back(v);
}

// prepare() runs once and returns at once after that. Because every append and reader call starts
// with it, the first of them fixes the hierarchy.
void WdbWriter::prepare() {
    if (m_prepared)
        return;
    m_store->prepare();
    m_prepared = true;
}

// `states` is a string of state characters with the most significant bit first. When it is longer
// than the width, only the last `width` characters are kept. When it is shorter, it is padded on
// the left with 0, or with X or Z when its first state is X or Z. Codes above 8 become X. For
// example, width 8 gives "00000101" from "101", and six X states followed by "x1" from "x1".
// Widths up to 256 use the stack buffer.
void WdbWriter::appendLogic(SignalId signal, int64_t time, const char* states, size_t n) {
    prepare();
    const Design& d = m_store->design();
    if (signal >= d.streams.size() || d.streams[signal].encoding != Encoding::Bits)
        throw std::invalid_argument("not a logic signal");
    const uint32_t width = d.streams[signal].width;
    uint8_t small[256];
    std::vector<uint8_t> big;
    uint8_t* codes = small;
    if (width > sizeof small) {
        big.resize(width);
        codes = big.data();
    }
    if (n > width) {  // the low bits count
        states += n - width;
        n = width;
    }
    uint8_t pad = k0;
    if (n) {
        uint8_t c0 = logicCode(states[0]);
        if (c0 == kX || c0 == kZ)
            pad = c0;
    }
    const size_t fill = width - n;
    std::memset(codes, pad, fill);
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = logicCode(states[i]);
        codes[fill + i] = c > 8 ? kX : c;
    }
    m_store->appendBits(signal, time, codes, width);
}

// Unlike appendLogic, this checks neither the signal nor its encoding; the packed bytes go to the
// store as given.
void WdbWriter::appendPackedLogic(SignalId signal, int64_t time, const uint8_t* packed) {
    if (!m_prepared)
        prepare();
    m_store->appendPacked(signal, time, packed);
}

void WdbWriter::appendRun(SignalId signal, const int64_t* times, const uint8_t* values,
                          size_t count) {
    if (!m_prepared)
        prepare();
    m_store->appendRun(signal, times, values, count);
}

void WdbWriter::appendRuns(const std::vector<Run>& runs) {
    if (!m_prepared)
        prepare();
    m_store->appendRuns(runs.data(), runs.size());
}

void WdbWriter::keepRepeats(SignalId signal) {
    prepare();
    m_store->keepRepeats(signal);
}

// Collects the streams of every object given. If any object is not an object of a reader over this
// writer's design, the method returns before keepOnly, so every stream stays kept.
void WdbWriter::keepValuesOf(const std::vector<const IDataObj*>& objects) {
    prepare();
    std::vector<uint32_t> streams;
    for (const IDataObj* object : objects) {
        const auto* core = dynamic_cast<const Wdb::ObjCore*>(object);
        if (!core || &core->reader().design() != &m_store->design())
            return;  // not ours: nothing can be left out
        core->addStreams(streams);
    }
    m_store->keepOnly(streams);
}

bool WdbWriter::keepsValuesOf(SignalId signal) const {
    return m_store->keeps(signal);
}

// The constructor prepares the writer before the store's batch begins, and the destructor ends the
// batch, so the batch lasts exactly as long as this object.
WdbWriter::Batch::Batch(WdbWriter& writer)
    : m_writer(writer) {
    m_writer.prepare();
    m_writer.m_store->beginBatch();
}

WdbWriter::Batch::~Batch() {
    m_writer.m_store->endBatch();
}

// Bit i of `value` goes to code position width-1-i, so the last code is the least significant bit.
// For example, width 4 and value 6 give 0110. Any bits above 64 stay 0.
void WdbWriter::appendNumber(SignalId signal, int64_t time, uint64_t value) {
    prepare();
    const Design& d = m_store->design();
    if (signal >= d.streams.size() || d.streams[signal].encoding != Encoding::Bits)
        throw std::invalid_argument("not a logic signal");
    const uint32_t width = d.streams[signal].width;
    std::vector<uint8_t> codes(width, k0);
    for (uint32_t i = 0; i < width && i < 64; ++i)
        codes[width - 1 - i] = (value >> i) & 1 ? k1 : k0;
    m_store->appendBits(signal, time, codes.data(), width);
}

// The double's bit pattern is copied with memcpy and then stored with putU64 as 8 bytes.
void WdbWriter::appendReal(SignalId signal, int64_t time, double value) {
    prepare();
    if (signal >= m_store->design().streams.size() ||
        m_store->design().streams[signal].encoding != Encoding::Real)
        throw std::invalid_argument("not a real signal");
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    uint8_t buf[8];
    putU64(buf, bits);
    m_store->appendBytes(signal, time, buf, 8);
}

void WdbWriter::appendText(SignalId signal, int64_t time, const std::string& text) {
    prepare();
    if (signal >= m_store->design().streams.size() ||
        m_store->design().streams[signal].encoding != Encoding::Text)
        throw std::invalid_argument("not a string signal");
    m_store->appendBytes(signal, time, text.data(), text.size());
}

// An enumeration literal uses the same Word encoding as a physical value, so the check in
// appendPhysical accepts either kind of signal.
void WdbWriter::appendEnum(SignalId signal, int64_t time, uint32_t literal) {
    appendPhysical(signal, time, literal);
}

void WdbWriter::appendPhysical(SignalId signal, int64_t time, int64_t value) {
    prepare();
    if (signal >= m_store->design().streams.size() ||
        m_store->design().streams[signal].encoding != Encoding::Word)
        throw std::invalid_argument("not an enumeration or physical signal");
    uint8_t buf[8];
    putU64(buf, static_cast<uint64_t>(value));
    m_store->appendBytes(signal, time, buf, 8);
}

void WdbWriter::setLatestTime(int64_t time) {
    m_store->setLatestTime(time);
}

void WdbWriter::clearData() {
    m_store->clearData();
}

// The first call creates one reader, which the writer owns, and later calls return that same
// pointer. shareReader instead creates a new reader on every call. That reader holds the store
// through a shared_ptr, so it can outlive the writer.
IReader* WdbWriter::getReader() {
    prepare();
    if (!m_reader)
        m_reader = std::make_unique<Reader>(m_store);
    return m_reader.get();
}

std::shared_ptr<IReader> WdbWriter::shareReader() {
    prepare();
    return std::make_shared<Reader>(m_store);
}

// The writer is prepared first, so even a writer with no appended values fixes its hierarchy
// before the store writes the file.
void WdbWriter::finish() {
    prepare();
    m_store->finish();
}

size_t WdbWriter::memoryBytes() const {
    return m_store->memoryBytes();
}

}  // namespace Tolvan
