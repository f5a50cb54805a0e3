/*
 * Converts a GHW waveform file, plain or gzip-compressed, into a WDB file through WdbWriter.
 * GhwStream feeds unpacked bytes a buffer at a time to GhwHeader. GhwHeader decodes the string
 * table, types, well-known types and hierarchy, declares types and signals to the writer, and
 * works out, for each scalar element, the list of streams its values go to. GhwValues, derived
 * from it, then reads snapshots and cycles of changes in time order and appends each value to
 * those targets, packing wide logic vectors and flushing them once per time. importGhw runs
 * readHeader, the declared hook, readValues and the writer's finish, in that order, and checks
 * counts against the bytes the file can hold and a memory budget.
 */
#include <Tolvan/GhwImport.h>

#include <Tolvan/WdbWriter.h>

#include "Tolvan_ByteCursor.h"
#include "Tolvan_InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <vector>
#include <zlib.h>

namespace Tolvan {

namespace {

// Kinds of types, as GHDL's run-time information numbers them.
constexpr int kB2 = 22;  // boolean, bit
constexpr int kE8 = 23;  // other enumerations
constexpr int kE32 = 24;
constexpr int kI32 = 25;
constexpr int kI64 = 26;
constexpr int kF64 = 27;
constexpr int kP32 = 28;
constexpr int kP64 = 29;
constexpr int kArray = 31;
constexpr int kRecord = 32;
// Subtype kinds: a scalar subtype carries a range, array and record subtypes carry bounds, and the
// unbounded ones name only a base.
constexpr int kSubtypeScalar = 34;
constexpr int kSubtypeArray = 35;
constexpr int kSubtypeUnboundedArray = 37;
constexpr int kSubtypeRecord = 38;
constexpr int kSubtypeUnboundedRecord = 39;

// Well-known enumerations.
constexpr int kWellKnownBit = 2;
// Stored in Type::wellKnown by wellKnownTypes(); isLogic() treats an enumeration marked with
// either as logic.
constexpr int kWellKnownStdUlogic = 3;

// Hierarchy entries.
constexpr int kEndOfHierarchy = 0;
// Kind bytes of hierarchy entries as hierarchy() reads them; any other kind below kSignal or above
// kPortLinkage fails there as an unknown entry.
constexpr int kBlock = 3;
constexpr int kIfGenerate = 4;
constexpr int kForGenerate = 5;
constexpr int kInstance = 6;
constexpr int kPackage = 7;
constexpr int kProcess = 13;
constexpr int kGeneric = 14;
constexpr int kEndOfScope = 15;
// Every kind from kSignal to kPortLinkage is read as a signal, in the same way.
constexpr int kSignal = 16;
constexpr int kPortLinkage = 21;  // ports: 17 (in) to 21

// Unpacked bytes asked of zlib by each refill of GhwStream.
constexpr size_t kBufferSize = 1u << 20;
// The progress callback is called at most once per this many bytes of file position.
constexpr uint64_t kProgressStep = 16u << 20;
// Checked by bounded() on the sums and products of element counts, which also bounds the staging
// vectors of hierarchy().
constexpr uint64_t kMaxElements = 1u << 26;  // scalar elements of one signal
// Checked on each type built, which bounds the recursion of writerType(), leaves() and
// scalarTypes().
constexpr int kMaxTypeDepth = 64;
// Upper bound on the size word of the string table.
constexpr uint64_t kMaxStringBytes = 1u << 30;
// Values of vectors written, at most: this many states (snapshots included),
// then this many more for each change read in cycles (a vector of 16384
// elements may change one element at a time).
constexpr uint64_t kFreeVectorStates = 1ull << 28;
constexpr uint64_t kVectorStatesPerChange = 1u << 14;
// Memory the hierarchy may make the import take, and what one stream of the
// writer takes in it (its open block and index).
constexpr uint64_t kMaxMemory = 640ull << 20;
constexpr uint64_t kStreamBytes = 1024;

// A bounded range as range() reads it: kind is the range's kind byte without its top bit, and the
// top bit sets downto.
struct Range {
    int kind = 0;
    bool downto = false;
    int64_t left = 0, right = 0;  // positions for enumerations
    uint64_t length() const {
        // Example: 7 downto 0 gives 8 and 0 to 7 gives 8, while a null range such as 0 to -1 gives
        // n = -1 and a length of 0.
        const int64_t n = downto ? left - right : right - left;
        return n < 0 ? 0 : static_cast<uint64_t>(n) + 1;
    }
};

// One type of the file. Types refer only to types read before them, so the base, element and field
// pointers never form a loop; all are owned by m_types for the whole import.
struct Type {
    int kind = 0;
    std::string name;
    std::vector<std::string> literals;  // enumerations
    int wellKnown = 0;
    std::string unit;                  // physical types: the primary unit
    const Type* base = nullptr;        // subtypes
    // setBase() copies the base's root, so baseOf() reaches it in one step however long the chain.
    const Type* root = this;           // the type at the end of the chain of bases
    Range range;                       // scalar subtypes
    const Type* element = nullptr;     // arrays; array subtypes: the bounded element
    std::vector<const Type*> indexes;  // arrays: the index type of each dimension
    std::vector<Range> ranges;         // array subtypes: one per dimension
    std::vector<std::pair<std::string, const Type*>> fields;  // records and their subtypes
    // Enumerations, numbers and scalar subtypes have 1; arrays, unbounded subtypes and records
    // with an unbounded field keep -1 until a subtype gives bounds.
    int64_t scalars = -1;                                     // scalar elements; -1 when unbounded
    int depth = 1;  // of nesting: elements, fields and links of a chain of subtypes
    // mapped and id cache the result of writerType(), so each type is declared to the writer once
    // however many signals use it.
    bool mapped = false;
    WdbWriter::TypeId id = 0;  // in the writer
};

// How the value of one scalar element is read and stored.
enum class Store : uint8_t { Logic, Enum, Number, Real, Physical };

// One leaf of the writer's layout of a signal, which becomes one writer stream.
struct Leaf {
    Store store = Store::Number;
    // A width above 1 comes only from leaves(), for the innermost dimension of a logic array that
    // the writer keeps as one vector.
    uint32_t width = 1;  // scalar elements: more than one for vectors
};

// Where a scalar element's value goes.
struct Target {
    // The leaf's stream: the signal's first stream plus the leaf's position.
    uint32_t stream = 0;
    uint32_t vector = UINT32_MAX;  // index in m_vectors, or none
    // Position of the element within its vector leaf; 0 for a leaf of one element.
    uint32_t bit = 0;
    Store store = Store::Number;
    bool bitType = false;  // logic from bit: '0' and '1' only
};

// The current value of a vector leaf, kept whole because the writer takes whole values: elements
// change one by one in it, and flushVectors() appends it.
struct Vector {
    uint32_t stream = 0;
    std::vector<uint8_t> packed;  // state codes as the writer takes them, two to a byte
    // Set on the first change since the last flush, when the index is also pushed to m_dirty, so a
    // vector appears there once per flush.
    bool dirty = false;
};

// One scalar element of the file, numbered from 1, as both the hierarchy and the changes name it.
struct Scalar {
    const Type* type = nullptr;  // the base type; null while no signal uses it
    // Its targets are m_targets[firstTarget] up to m_targets[firstTarget + targets - 1], laid out
    // at the end of hierarchy().
    uint32_t firstTarget = 0, targets = 0;
};

// The unpacked bytes of a GHW, read a buffer at a time (memory stays bounded
// whatever its length), with the progress of the file read.
class GhwStream final : public ByteCursor {
public:
    // The cursor starts with no bytes, so the first read goes through refill(), which loads the
    // first buffer.
    GhwStream(const ByteFaults& faults, const std::string& name, gzFile in, uint64_t fileSize,
              const GhwProgress& progress)
        : ByteCursor(faults, nullptr, nullptr, 0, true)
        , m_name(name)
        , m_in(in)
        , m_fileSize(fileSize)
        , m_progress(progress)
        , m_buffer(kBufferSize) {
        streams();
    }

private:
    // Loads the next buffer into the cursor's window; returns false at the end of the data.
    bool refill() override {
        // Once gzread has returned 0, later calls return false without reading again.
        if (m_eof)
            return false;
        const int n = gzread(m_in, m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
        // A negative count is an error: a system error becomes a runtime_error with errno's text,
        // and any other error is reported at the current offset as corrupt data.
        if (n < 0) {
            int err = 0;
            const char* text = gzerror(m_in, &err);
            if (err == Z_ERRNO)
                throw std::runtime_error("Cannot read " + m_name + ": " + std::strerror(errno));
            fail(std::string("compressed data is corrupt: ") + text);
        }
        // The window is set even when n is 0, so the cursor sees an empty window at the end.
        window(m_buffer.data(), m_buffer.data() + n);
        if (n == 0)
            m_eof = true;
        if (m_progress && n > 0) {
            // gzoffset is the position in the file itself, which matches the file size given to
            // the callback. Example: the first report comes once that position reaches 16 MiB, and
            // the next once it passes that position plus 16 MiB.
            const uint64_t done = static_cast<uint64_t>(gzoffset(m_in));
            if (done >= m_nextProgress) {
                m_progress(done, m_fileSize);
                m_nextProgress = done + kProgressStep;
            }
        }
        return n > 0;
    }

    std::string m_name;
    gzFile m_in;
    uint64_t m_fileSize;
    // Refers to the caller's callback, which must outlive the stream; importGhw keeps it alive for
    // the whole import.
    const GhwProgress& m_progress;
    std::vector<uint8_t> m_buffer;
    bool m_eof = false;
    uint64_t m_nextProgress = kProgressStep;
};

// A GHW in two phases: the header (GhwHeader), then the values (GhwValues).
class GhwHeader : public ByteFaults {
public:
    // Reads nothing: the cursor fills on its first read, so readHeader() must come first, then
    // readValues() of GhwValues. The cursor reports its faults through this object, so they reach
    // raise() with the file's name. m_limit bounds the unpacked bytes that counts are checked
    // against. It is the file size for plain input and a size scaled up from the file size for
    // compressed input, whose unpacked data can be far longer than the file.
    GhwHeader(const std::string& name, gzFile in, uint64_t fileSize, bool packed, WdbWriter& out,
              const GhwProgress& progress)
        : m_name(name)
        , m_in(*this, name, in, fileSize, progress)
        , m_fileSize(fileSize)
        , m_limit(packed ? fileSize * 1100 + 4096 : fileSize)
        , m_out(out)
        , m_progress(progress) {
        m_out.setPrecision(0);  // femtoseconds
    }

    // The header phase: the strings, types and hierarchy, declared to the
    // writer, which is prepared at its end: from here its reader can be
    // handed out.
    void readHeader() {
        // Sections come in any order until EOH, but string() and typeRef() only find what earlier
        // STR and TYP sections held, so those must come before the types and hierarchy that use
        // them.
        guarded([&] {
            header();
            for (;;) {
                // A tag that is not one of these fails at its own offset, four bytes back.
                const std::string tag = section();
                if (tag == "STR")
                    strings();
                else if (tag == "TYP")
                    types();
                else if (tag == "WKT")
                    wellKnownTypes();
                else if (tag == "HIE")
                    hierarchy();
                else if (tag == "EOH")
                    break;
                else
                    fail(m_in.offset() - 4, "unknown section '" + tag + "' in the header");
            }
            // The writer is only prepared once a hierarchy has been read and no fault has been
            // thrown.
            if (!m_haveHierarchy)
                fail(m_in.offset(), "no hierarchy before the end of the header");
            m_out.prepare();
        });
    }

protected:
    // Runs read and turns a std::logic_error, from the writer or from this file's own consistency
    // checks in writerType() and hierarchy(), into a GhwImportError at the current offset.
    template <typename Read> void guarded(Read read) {
        try {
            read();
        } catch (const std::logic_error& e) {
            // The writer refuses what the checks let through.
            fail(m_in.offset(), std::string("inconsistent data: ") + e.what());
        }
    }

    // Builds the GhwImportError thrown for a fault: the message names the file and the byte
    // offset, which the error also carries.
    void raise(uint64_t offset, const std::string& what) const override {
        throw GhwImportError(m_name + ": byte " + std::to_string(offset) + ": " + what, offset);
    }

    // Input.
    bool atEnd() { return m_in.atEnd(); }
    uint8_t byte() { return m_in.byte(); }
    void bytes(uint8_t* out, size_t n) { m_in.bytes(out, n); }
    void skip(size_t n) { m_in.skip(n); }
    // A section tag takes four bytes: up to three letters, padded with zero bytes, and a zero
    // fourth byte; "STR" followed by a zero byte is read as "STR".
    std::string section() {
        uint8_t tag[4];
        bytes(tag, 4);
        if (tag[3] != 0)
            fail(m_in.offset() - 4, "bad section tag");
        std::string s;
        for (int i = 0; i < 3 && tag[i]; ++i)
            s += static_cast<char>(tag[i]);
        return s;
    }
    void expectTag(const char* tag) {
        const uint64_t at = m_in.offset();
        if (section() != tag)
            fail(at, std::string("missing end of section '") + tag + "'");
    }
    // Byte order comes from the header: big-endian when its byte 12 is 2, little-endian when it is
    // 1.
    uint32_t word() {
        uint8_t b[4];
        bytes(b, 4);
        return m_bigEndian
                   ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                   : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    }
    int64_t word64() {
        // The two words come in the file's byte order, so in a big-endian file the first one holds
        // the high half.
        const uint64_t a = word(), b = word();
        return static_cast<int64_t>(m_bigEndian ? (a << 32 | b) : (b << 32 | a));
    }
    // A 32-bit count, checked against the bytes left: every counted item
    // takes at least `each` bytes.
    uint32_t count(const char* what, uint64_t each = 1) {
        const uint64_t at = m_in.offset();
        const uint32_t n = word();
        // Example: a count of 1000 items of at least 2 bytes each fails when fewer than 2000 bytes
        // remain within m_limit; a count above 0x7FFFFFFF fails whatever remains.
        if (n > 0x7FFFFFFFu || n * each > remaining())
            fail(at, std::to_string(n) + " " + what + " cannot fit in the file");
        return n;
    }
    // Several sections start with a word that must be zero.
    void zeros(const char* what) {
        const uint64_t at = m_in.offset();
        if (word() != 0)
            fail(at, std::string("bad start of ") + what);
    }
    // Gives zero, not a wrapped value, once the offset has passed the limit.
    uint64_t remaining() const { return m_limit > m_in.offset() ? m_limit - m_in.offset() : 0; }
    // Unsigned LEB128: seven bits per byte, low group first, with more bytes while the top bit is
    // set, at most five. Example: E5 8E 26 gives 0x65 + 0x0E × 128 + 0x26 × 16384 = 624485.
    uint32_t uleb() {
        const uint64_t at = m_in.offset();
        uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            const uint8_t b = byte();
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
            if (shift >= 28)
                fail(at, "number too long");
        }
        // A fifth byte can carry bits above 32, which are refused here.
        if (v > UINT32_MAX)
            fail(at, "number out of range");
        return static_cast<uint32_t>(v);
    }
    // Signed LEB128 of a value of `bits` bits, whose sign is bit 6 of the last byte. Example: the
    // single byte 7F gives -1, and 3F gives 63.
    int64_t sleb(unsigned bits) {
        const uint64_t at = m_in.offset();
        uint64_t v = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            if (shift >= bits + 7)
                fail(at, "number too long");
            b = byte();
            // Groups past bit 63 are read but their bits are dropped, since shifting by 64 or more
            // is undefined.
            if (shift < 64)
                v |= static_cast<uint64_t>(b & 0x7F) << shift;
            shift += 7;
        } while (b & 0x80);
        if (shift < 64 && (b & 0x40))
            v |= ~uint64_t(0) << shift;
        // A 32-bit value keeps its low 32 bits and their sign.
        if (bits == 32)
            return static_cast<int32_t>(static_cast<uint32_t>(v));
        return static_cast<int64_t>(v);
    }
    double real() {
        uint8_t b[8];
        bytes(b, 8);
        double d;
        std::memcpy(&d, b, 8);  // the writer's own byte order
        return d;
    }

    // Sixteen bytes: a nine-byte magic, the header size at byte 9, a zero at byte 10, the version
    // at 11, the byte order at 12 and a zero at 15; bytes 13 and 14 are not checked.
    void header() {
        uint8_t h[16];
        for (uint8_t& b : h) {
            // A file shorter than the header is reported as not a GHW file rather than as a read
            // past the end.
            if (atEnd())
                fail(0, "not a GHW file");
            b = byte();
        }
        if (std::memcmp(h, "GHDLwave\n", 9) != 0)
            fail(0, "not a GHW file");
        if (h[9] != 16 || h[10] != 0)
            fail(9, "unknown header size");
        m_version = h[11];
        if (m_version > 1)
            fail(11, "unknown version " + std::to_string(m_version));
        if (h[12] != 1 && h[12] != 2)
            fail(12, "unknown byte order");
        m_bigEndian = h[12] == 2;
        if (h[15] != 0)
            fail(15, "bad header");
    }

    // Strings: each repeats a prefix of the one before, whose length ends
    // the previous string (a byte below 32 or from 128 to 159, with more
    // five-bit groups in bytes that follow while the top bit is set).
    void strings() {
        // After a zero word come the string count and then the table's size in bytes.
        zeros("the strings");
        const uint32_t n = count("strings");
        const uint64_t sizeAt = m_in.offset();
        const uint32_t size = word();
        if (size > kMaxStringBytes)
            fail(sizeAt, "strings of " + std::to_string(size) + " bytes");
        // Entry 0 is the anonymous name, so the table's own strings are numbered from 1. It also
        // serves as the string before the first one, with a prefix length of 0.
        m_strings.assign(1, "<anon>");
        m_strings.reserve(n + 1);
        uint64_t total = 0;
        size_t prefix = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t at = m_in.offset();
            const std::string& previous = m_strings.back();
            if (prefix > previous.size())
                fail(at, "string repeating more than the one before");
            std::string s = previous.substr(0, prefix);
            uint8_t c;
            for (;;) {
                c = byte();
                // Terminator bytes have bits 5 and 6 clear; from 128 on, the top bit says that
                // more bytes of the prefix length follow.
                if (c <= 31 || (c >= 128 && c <= 159))
                    break;
                s += static_cast<char>(c);
            }
            total += s.size();
            // The strings may total at most the table's size plus one byte per string, which
            // bounds their memory however the prefixes repeat.
            if (total > static_cast<uint64_t>(size) + n)
                fail(at, "strings longer than their table");
            // Example: "clk_a" ending in byte 4 makes the next string start with "clk_"; an ending
            // of 0x81 then 0x01 gives 1 + (1 << 5) = 33 repeated characters.
            prefix = c & 0x1F;
            unsigned shift = 5;
            while (c >= 128) {
                c = byte();
                // The prefix length may have at most six groups of five bits.
                if (shift > 25)
                    fail(at, "string prefix too long");
                prefix |= static_cast<size_t>(c & 0x1F) << shift;
                shift += 5;
            }
            m_strings.push_back(std::move(s));
        }
        expectTag("EOS");
    }
    // A string number as uleb, 0 being the anonymous name; the returned reference holds as long as
    // m_strings is not reassigned.
    const std::string& string() {
        const uint64_t at = m_in.offset();
        const uint32_t id = uleb();
        if (id >= m_strings.size())
            fail(at, "unknown string " + std::to_string(id));
        return m_strings[id];
    }
    // Type numbers start at 1 and can only name types already read in the current TYP section.
    const Type* typeRef() {
        const uint64_t at = m_in.offset();
        const uint32_t id = uleb();
        if (id == 0 || id > m_typeIds.size())
            fail(at, "unknown type " + std::to_string(id));
        return m_typeIds[id - 1];
    }
    // Types are created only here, so m_types owns each one and pointers to them stay valid as the
    // vector grows.
    Type* newType(int kind, const std::string& name) {
        m_types.push_back(std::make_unique<Type>());
        Type* t = m_types.back().get();
        t->kind = kind;
        t->name = name;
        return t;
    }

    // The root, not the immediate base: its kind decides how a type's values are read and how it
    // is mapped.
    static const Type* baseOf(const Type* t) { return t->root; }
    // A subtype is a link more than its base: chains count against the depth.
    void setBase(Type* t, const Type* base, uint64_t at) const {
        t->base = base;
        t->root = base->root;
        // Example: a subtype of a subtype of integer gets depth 3; the max keeps a depth already
        // raised by elements or fields.
        t->depth = std::max(t->depth, base->depth + 1);
        checkDepth(t, at);
    }
    // Kinds whose values are one scalar element each.
    static bool isScalar(int kind) {
        return kind == kB2 || kind == kE8 || kind == kE32 || kind == kI32 || kind == kI64 ||
               kind == kF64 || kind == kP32 || kind == kP64 || kind == kSubtypeScalar;
    }

    // A range byte, then its two bounds in the form its kind gives.
    Range range() {
        const uint64_t at = m_in.offset();
        const uint8_t t = byte();
        Range r;
        r.kind = t & 0x7F;
        r.downto = (t & 0x80) != 0;
        switch (r.kind) {
        case kB2:
        case kE8:
            r.left = byte();
            r.right = byte();
            break;
        case kI32:
        case kP32:
            r.left = sleb(32);
            r.right = sleb(32);
            break;
        case kI64:
        case kP64:
            r.left = sleb(64);
            r.right = sleb(64);
            break;
        case kF64:
            // Float bounds are read past and dropped, so left and right stay 0.
            real();
            real();
            break;
        default:
            fail(at, "unknown range kind " + std::to_string(r.kind));
        }
        return r;
    }

    // Bounds of an array whose index ranges (and unbounded element) are given here.
    const Type* arraySubtype(const std::string& name, const Type* base, uint64_t at) {
        // base may be the array itself, an unbounded subtype of it or a named bounded subtype: the
        // root gives the index count and the element, while the chain keeps the name for nameOf().
        const Type* array = baseOf(base);
        if (array->kind != kArray)
            fail(at, "array subtype of a type that is no array");
        Type* t = newType(kSubtypeArray, name);
        setBase(t, base, at);  // a named subtype (std_logic_vector) names anonymous ones
        uint64_t scalars = 1;
        for (size_t i = 0; i < array->indexes.size(); ++i) {
            const uint64_t rangeAt = m_in.offset();
            t->ranges.push_back(range());
            const Range& r = t->ranges.back();
            // Only these range kinds are taken as array indexes.
            if (r.kind != kB2 && r.kind != kE8 && r.kind != kI32)
                fail(rangeAt, "array index range of kind " + std::to_string(r.kind));
            // Example: two dimensions of lengths 4 and 8 give 32 positions, and bounded() checks
            // each partial product.
            scalars = bounded(scalars * std::max<uint64_t>(r.length(), 0), rangeAt);
        }
        t->element = array->element;
        // An unbounded element takes its bounds from the bytes that follow the index ranges, read
        // by bounds().
        if (t->element->scalars < 0)
            t->element = bounds(t->element, at);
        // Example: std_logic_vector(7 downto 0), whose std_ulogic element has 1 scalar, gives 8
        // scalars.
        t->scalars =
            static_cast<int64_t>(bounded(scalars * static_cast<uint64_t>(t->element->scalars), at));
        t->depth = std::max(t->depth, t->element->depth + 1);
        checkDepth(t, at);
        return t;
    }
    // The fields come from the base; each unbounded one is given bounds from the bytes that
    // follow, in field order.
    const Type* recordSubtype(const std::string& name, const Type* base, uint64_t at) {
        Type* t = newType(kSubtypeRecord, name);
        setBase(t, base, at);
        t->fields = base->fields;
        // A bounded base reads nothing more and passes on its count.
        if (base->scalars >= 0) {
            t->scalars = base->scalars;
            return t;
        }
        uint64_t scalars = 0;
        for (auto& f : t->fields) {
            if (f.second->scalars < 0)
                f.second = bounds(f.second, at);
            scalars = bounded(scalars + static_cast<uint64_t>(f.second->scalars), at);
            t->depth = std::max(t->depth, f.second->depth + 1);
        }
        t->scalars = static_cast<int64_t>(scalars);
        checkDepth(t, at);
        return t;
    }
    // Reads bounds for an unbounded type and gives an anonymous subtype. Records are bounded from
    // their root, whose fields are copied.
    const Type* bounds(const Type* base, uint64_t at) {
        if (base->kind == kArray || base->kind == kSubtypeUnboundedArray)
            return arraySubtype("<anon>", base, at);
        if (base->kind == kRecord || base->kind == kSubtypeUnboundedRecord)
            return recordSubtype("<anon>", baseOf(base), at);
        fail(at, "bounds for a type of kind " + std::to_string(base->kind));
    }
    // Checks an element count against kMaxElements before anything is sized by it.
    uint64_t bounded(uint64_t n, uint64_t at) const {
        if (n > kMaxElements)
            fail(at, "a type of more than " + std::to_string(kMaxElements) + " elements");
        return n;
    }
    void checkDepth(const Type* t, uint64_t at) const {
        if (t->depth > kMaxTypeDepth)
            fail(at, "types nested more than " + std::to_string(kMaxTypeDepth) + " deep");
    }

    // After a zero word: the type count, each type as a kind byte and its data, then a zero byte.
    void types() {
        zeros("the types");
        // Each type takes at least its kind byte and a name.
        const uint32_t n = count("types", 2);
        // Type numbers restart with each TYP section.
        m_typeIds.clear();
        m_typeIds.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t at = m_in.offset();
            const int kind = byte();
            switch (kind) {
            case kB2:
            case kE8: {
                Type* t = newType(kind, string());
                const uint32_t literals = uleb();
                // An enumeration's value is one byte, hence at most 256 literals; the boolean and
                // bit kind has at most 2.
                if (literals > remaining() || (kind == kB2 && literals > 2) || literals > 256)
                    fail(at, "enumeration of " + std::to_string(literals) + " literals");
                for (uint32_t j = 0; j < literals; ++j)
                    t->literals.push_back(string());
                t->scalars = 1;
                m_typeIds.push_back(t);
                break;
            }
            case kI32:
            case kI64:
            case kF64: {
                Type* t = newType(kind, string());
                t->scalars = 1;
                m_typeIds.push_back(t);
                break;
            }
            case kP32:
            case kP64: {
                Type* t = newType(kind, string());
                t->scalars = 1;
                // Version 0 files list no units, so the unit stays empty.
                if (m_version > 0) {
                    const uint32_t units = uleb();
                    if (units > remaining())
                        fail(at, "physical type of " + std::to_string(units) + " units");
                    for (uint32_t j = 0; j < units; ++j) {
                        const std::string& unit = string();
                        sleb(64);
                        // The first unit listed is kept as the primary unit; the other units and
                        // every unit's value are read past.
                        if (j == 0)
                            t->unit = unit;
                    }
                }
                m_typeIds.push_back(t);
                break;
            }
            case kSubtypeScalar: {
                Type* t = newType(kind, string());
                setBase(t, typeRef(), at);
                // The base must be a scalar kind that is not itself a scalar subtype, so a scalar
                // subtype's base is always its root.
                if (!isScalar(t->base->kind) || t->base->kind == kSubtypeScalar)
                    fail(at, "scalar subtype of a type that is no scalar");
                t->range = range();
                t->scalars = 1;
                m_typeIds.push_back(t);
                break;
            }
            case kArray: {
                Type* t = newType(kind, string());
                t->element = typeRef();
                const uint32_t dims = uleb();
                // An array has from 1 to 16 dimensions and stays unbounded (scalars -1) until a
                // subtype bounds it.
                if (dims == 0 || dims > 16)
                    fail(at, "array of " + std::to_string(dims) + " dimensions");
                for (uint32_t j = 0; j < dims; ++j)
                    t->indexes.push_back(typeRef());
                // An array is nested one deeper than its element.
                t->depth = t->element->depth + 1;
                checkDepth(t, at);
                m_typeIds.push_back(t);
                break;
            }
            case kSubtypeArray: {
                const std::string& name = string();
                const Type* base = typeRef();
                m_typeIds.push_back(arraySubtype(name, base, at));
                break;
            }
            case kSubtypeUnboundedArray:
            case kSubtypeUnboundedRecord: {
                Type* t = newType(kind, string());
                setBase(t, typeRef(), at);
                // An unbounded subtype must lead, through its chain, to an array or a record, as
                // its own kind says.
                const int want = kind == kSubtypeUnboundedArray ? kArray : kRecord;
                if (baseOf(t)->kind != want)
                    fail(at, "unbounded subtype of another kind of type");
                m_typeIds.push_back(t);
                break;
            }
            case kRecord: {
                Type* t = newType(kind, string());
                const uint32_t fields = uleb();
                if (fields > remaining())
                    fail(at, "record of " + std::to_string(fields) + " fields");
                uint64_t scalars = 0;
                bool unbounded = false;
                for (uint32_t j = 0; j < fields; ++j) {
                    const std::string& field = string();
                    const Type* type = typeRef();
                    t->fields.emplace_back(field, type);
                    if (type->scalars < 0)
                        unbounded = true;
                    else
                        scalars = bounded(scalars + static_cast<uint64_t>(type->scalars), at);
                    t->depth = std::max(t->depth, type->depth + 1);
                }
                // A record with any unbounded field is itself unbounded, and its subtypes give the
                // bounds.
                t->scalars = unbounded ? -1 : static_cast<int64_t>(scalars);
                checkDepth(t, at);
                m_typeIds.push_back(t);
                break;
            }
            case kSubtypeRecord: {
                const std::string& name = string();
                const Type* base = typeRef();
                // Only the record itself may be the base here, not a subtype of it.
                if (base->kind != kRecord)
                    fail(at, "record subtype of a type that is no record");
                m_typeIds.push_back(recordSubtype(name, base, at));
                break;
            }
            default:
                fail(at, "unknown type kind " + std::to_string(kind));
            }
        }
        // The list of types ends with one zero byte.
        if (byte() != 0)
            fail(m_in.offset() - 1, "bad end of the types");
    }

    // After a zero word come pairs of a well-known kind and a type number, ended by a zero kind;
    // marks on types other than enumerations are ignored.
    void wellKnownTypes() {
        zeros("the well-known types");
        for (;;) {
            const int kind = byte();
            if (kind == 0)
                break;
            const Type* t = typeRef();
            // The Type was created non-const by newType(), which the const_cast relies on.
            if (t->kind == kB2 || t->kind == kE8)
                const_cast<Type*>(t)->wellKnown = kind;
        }
    }

    // Logic: std_ulogic (whose nine literals are the nine states in order)
    // and bit.
    static bool isLogic(const Type* scalarBase) {
        // A type marked well-known is logic at once; an unmarked enumeration is logic when its
        // literals, quotes included, match the nine of std_ulogic or the two of bit.
        if (scalarBase->kind != kB2 && scalarBase->kind != kE8)
            return false;
        if (scalarBase->wellKnown == kWellKnownStdUlogic || scalarBase->wellKnown == kWellKnownBit)
            return true;
        static const std::vector<std::string> kStdUlogic = {"'U'", "'X'", "'0'", "'1'", "'Z'",
                                                            "'W'", "'L'", "'H'", "'-'"};
        static const std::vector<std::string> kBit = {"'0'", "'1'"};
        return scalarBase->literals == kStdUlogic || scalarBase->literals == kBit;
    }
    // Only matters for logic leaves, where a two-literal type is bit, whose values 0 and 1
    // change() turns into the codes of '0' and '1'.
    static bool isBit(const Type* scalarBase) { return scalarBase->literals.size() == 2; }
    // A subtype's own name, or its base's when it has none.
    static std::string nameOf(const Type* t) {
        // Example: an anonymous subtype whose base is std_logic_vector takes the name
        // std_logic_vector; a type named in its own right keeps its name.
        while (t->name == "<anon>" && t->base)
            t = t->base;
        return t->name;
    }

    // Declares t to the writer by the kind of its root, the first time it is asked for, and keeps
    // the id in the type.
    WdbWriter::TypeId writerType(const Type* t) {
        if (t->mapped)
            return t->id;
        Type* m = const_cast<Type*>(t);
        const Type* b = baseOf(t);
        switch (b->kind) {
        case kB2:
        case kE8:
            // Logic enumerations are declared as the writer's logic type, the others with their
            // literals.
            m->id =
                isLogic(b) ? m_out.logicType(nameOf(t)) : m_out.enumType(nameOf(t), b->literals);
            break;
        case kI32:
            m->id = m_out.integerType(32, nameOf(t));
            break;
        case kI64:
            m->id = m_out.integerType(64, nameOf(t));
            break;
        case kF64:
            m->id = m_out.realType(nameOf(t));
            break;
        case kP32:
        case kP64:
            m->id = m_out.physicalType(nameOf(t), b->unit);
            break;
        case kArray: {
            // Dimensions nest, the last innermost.
            WdbWriter::TypeId id = writerType(t->element);
            for (size_t i = t->ranges.size(); i-- > 0;) {
                const Range& r = t->ranges[i];
                id = m_out.arrayType(id, r.left, r.right, i == 0 ? nameOf(t) : "array");
            }
            m->id = id;
            break;
        }
        case kRecord: {
            // Records are declared with t's own field types, so a record subtype's fields carry
            // their bounds.
            std::vector<std::string> names;
            std::vector<WdbWriter::TypeId> ids;
            for (const auto& f : t->fields) {
                names.push_back(f.first);
                ids.push_back(writerType(f.second));
            }
            m->id = m_out.recordType(nameOf(t), names, ids);
            break;
        }
        default:
            // Reached for a root of no known kind; guarded() turns it into an import error.
            throw std::logic_error("unmapped type");
        }
        m->mapped = true;
        return m->id;
    }

    // The writer's leaves of a type, in element order, with the scalar
    // elements each takes.
    void leaves(const Type* t, std::vector<Leaf>& out) {
        // Must match the writer's leaf count for the type: hierarchy() compares the total with
        // leafCount() and refuses a mismatch.
        const Type* b = baseOf(t);
        switch (b->kind) {
        case kB2:
        case kE8:
            out.push_back({isLogic(b) ? Store::Logic : Store::Enum, 1});
            return;
        case kI32:
        case kI64:
            out.push_back({Store::Number, 1});
            return;
        case kF64:
            out.push_back({Store::Real, 1});
            return;
        case kP32:
        case kP64:
            out.push_back({Store::Physical, 1});
            return;
        case kArray: {
            uint64_t outer = 1;
            for (size_t i = 0; i + 1 < t->ranges.size(); ++i)
                outer *= t->ranges[i].length();
            const uint64_t inner = t->ranges.back().length();
            const Type* eb = baseOf(t->element);
            // The innermost dimension of logic is one vector when the writer
            // makes it one.
            if (isLogic(eb) && m_out.leafCount(writerType(t)) == outer) {
                for (uint64_t i = 0; i < outer; ++i)
                    out.push_back({Store::Logic, static_cast<uint32_t>(inner)});
                return;
            }
            std::vector<Leaf> one;
            leaves(t->element, one);
            for (uint64_t i = 0; i < outer * inner; ++i)
                out.insert(out.end(), one.begin(), one.end());
            return;
        }
        case kRecord:
            for (const auto& f : t->fields)
                leaves(f.second, out);
            return;
        default:
            throw std::logic_error("unmapped type");
        }
    }

    // The base types of a type's scalar elements, in element order.
    void scalarTypes(const Type* t, std::vector<const Type*>& out) {
        // Flattens t into the root type of each scalar element, in the order in which hierarchy()
        // pairs them with the element numbers it reads.
        const Type* b = baseOf(t);
        if (isScalar(b->kind)) {
            out.push_back(b);
            return;
        }
        if (b->kind == kArray) {
            std::vector<const Type*> one;
            scalarTypes(t->element, one);
            uint64_t n = 1;
            for (const Range& r : t->ranges)
                n *= r.length();
            for (uint64_t i = 0; i < n; ++i)
                out.insert(out.end(), one.begin(), one.end());
            return;
        }
        for (const auto& f : t->fields)
            scalarTypes(f.second, out);
    }

    // Reads a for-generate's iterator value in the form of its type and gives its text: a literal
    // for enumerations, digits for numbers.
    std::string iteratorText(const Type* type, uint64_t at) {
        const Type* b = baseOf(type);
        switch (b->kind) {
        case kB2:
        case kE8: {
            const uint8_t v = byte();
            if (v >= b->literals.size())
                fail(at, "generate value beyond its type");
            return b->literals[v];
        }
        case kI32:
        case kP32:
            return std::to_string(sleb(32));
        case kI64:
        case kP64:
            return std::to_string(sleb(64));
        case kF64:
            return std::to_string(real());
        default:
            fail(at, "generate over a type of kind " + std::to_string(b->kind));
        }
    }

    // Scopes are declared to the writer as they come, and signals with the streams their elements
    // feed; those targets are gathered into m_targets at the end.
    void hierarchy() {
        if (m_haveHierarchy)
            fail(m_in.offset() - 4, "a second hierarchy");
        m_haveHierarchy = true;
        zeros("the hierarchy");
        // The counts of scopes and signals are checked against the bytes left; their values are
        // not kept.
        count("scopes");
        count("signals");
        const uint64_t scalarsAt = m_in.offset();
        const uint32_t scalars = count("scalar signals");
        // Charged for m_scalars and m_typed together; element numbers start at 1, so index 0 is an
        // extra entry.
        charge((static_cast<uint64_t>(scalars) + 1) * (sizeof(Scalar) + sizeof(uint32_t)),
               scalarsAt, "the scalar signals");
        m_scalars.assign(static_cast<size_t>(scalars) + 1, Scalar());
        // Where each element's values go, gathered, then sorted by element.
        struct Pending {
            uint32_t element;
            Target target;
        };
        std::vector<Pending> pending;
        // Signals by type and elements: a port is the signal it is mapped to.
        std::map<std::tuple<WdbWriter::TypeId, size_t, uint64_t>, WdbWriter::SignalId> seen;
        // Open scopes, so that an end matches a begin and scopes still open at the end get closed.
        int depth = 0;
        std::vector<const Type*> types;
        std::vector<Leaf> plan;
        std::vector<uint32_t> elements;
        for (;;) {
            const uint64_t at = m_in.offset();
            const int kind = byte();
            if (kind == kEndOfHierarchy)
                break;
            if (kind == kEndOfScope) {
                if (depth == 0)
                    fail(at, "end of a scope never begun");
                m_out.endScope();
                --depth;
                continue;
            }
            // Every entry except the ends of a scope and of the hierarchy has a name.
            const std::string name = string();
            switch (kind) {
            case kProcess:
                break;  // no signals of its own
            case kBlock:
            case kIfGenerate:
            case kForGenerate:
            case kInstance:
            case kGeneric:
            case kPackage: {
                std::string scope = name;
                if (kind == kForGenerate) {
                    const Type* type = typeRef();
                    scope += "(" + iteratorText(type, at) + ")";
                }
                // Indexed by the kind byte; only scope kinds reach here, so only their entries are
                // read.
                static const char* const kKinds[] = {
                    "", "", "", "block", "generate", "generate", "instance", "package",
                    "", "", "", "",      "",         "",         "generics"};
                m_out.beginScope(scope, kKinds[kind]);
                ++depth;
                break;
            }
            default: {
                if (kind < kSignal || kind > kPortLinkage)
                    fail(at, "unknown hierarchy entry " + std::to_string(kind));
                // The writer is given signals only inside a scope.
                if (depth == 0)
                    fail(at, "signal " + name + " outside any scope");
                const Type* type = typeRef();
                if (type->scalars < 0)
                    fail(at, "signal " + name + " of an unbounded type");
                // Each element number takes at least one byte, so a type with more elements than
                // bytes left cannot be read.
                if (static_cast<uint64_t>(type->scalars) > remaining())
                    fail(at, "signal " + name + " of more elements than the file holds");
                const uint64_t n = static_cast<uint64_t>(type->scalars);
                // Its element types and numbers, then where their values go.
                const uint64_t staged = n * (sizeof(const Type*) + sizeof(uint32_t));
                // Charges the staging buffers and the targets as one check, then keeps only the
                // targets counted, since types and elements are reused for each signal.
                charge(staged + n * sizeof(Pending), at, "signal " + name);
                m_charged -= staged;
                types.clear();
                scalarTypes(type, types);
                elements.resize(types.size());
                for (size_t i = 0; i < types.size(); ++i) {
                    const uint64_t elementAt = m_in.offset();
                    const uint32_t s = uleb();
                    // Element numbers run from 1 to the header's count of scalar signals.
                    if (s == 0 || s > scalars)
                        fail(elementAt,
                             "signal " + name + " with unknown element " + std::to_string(s));
                    // The first signal that names an element fixes its type, and a later one must
                    // agree on the root kind, because change() reads the value by that type.
                    if (!m_scalars[s].type)
                        m_scalars[s].type = types[i];
                    else if (m_scalars[s].type->kind != types[i]->kind)
                        fail(elementAt, "element " + std::to_string(s) + " of two kinds");
                    elements[i] = s;
                }
                // Counted even for a null array or an alias.
                ++m_signals;
                if (types.empty())
                    break;  // a null array: nothing to show
                const WdbWriter::TypeId id = writerType(type);
                // A signal matching an earlier one in writer type, element count and hash of
                // element numbers becomes an alias of it; it adds no targets, so its charge for
                // them is given back.
                const auto key = std::make_tuple(id, elements.size(), hashOf(elements));
                auto it = seen.find(key);
                if (it != seen.end()) {
                    m_out.addAlias(name, id, it->second);
                    m_charged -= n * sizeof(Pending);
                    break;
                }
                plan.clear();
                leaves(type, plan);
                // Each leaf is a writer stream, charged kStreamBytes.
                charge(plan.size() * kStreamBytes, at, "signal " + name);
                // A leaf's stream is taken as first plus the leaf's position in plan.
                const WdbWriter::SignalId first = m_out.addSignal(name, id);
                seen.emplace(key, first);
                if (plan.size() != m_out.leafCount(id))
                    throw std::logic_error("GHW import: leaves do not match the writer's");
                size_t e = 0;
                for (size_t k = 0; k < plan.size(); ++k) {
                    Target t;
                    t.stream = first + static_cast<uint32_t>(k);
                    t.store = plan[k].store;
                    // A logic leaf wider than one element gets a Vector holding its packed value,
                    // charged for its bytes.
                    if (plan[k].store == Store::Logic && plan[k].width > 1) {
                        charge(plan[k].width / 2 + 1, at, "signal " + name);
                        Vector v;
                        v.stream = t.stream;
                        // Example: a width of 8 gives 5 bytes, counted as 10 states when flushed.
                        v.packed.assign(plan[k].width / 2 + 1, 0);
                        m_vectors.push_back(std::move(v));
                        t.vector = static_cast<uint32_t>(m_vectors.size() - 1);
                    }
                    // e runs over all the signal's scalar elements in order, so the leaves' widths
                    // must add up to types.size().
                    for (uint32_t bit = 0; bit < plan[k].width; ++bit, ++e) {
                        t.bit = bit;
                        t.bitType = isBit(types[e]);
                        pending.push_back({elements[e], t});
                        // Counted here so that each element's targets can be laid out together
                        // below.
                        ++m_scalars[elements[e]].targets;
                    }
                }
                break;
            }
            }
        }
        // Targets of each scalar element, side by side: each element's end
        // first, then filled from the back, which keeps their order.
        uint32_t end = 0;
        // Example: element 1 with 2 targets and element 2 with 1 end this loop with firstTarget 2
        // and 3; filling from the back then leaves them at 0 and 2.
        for (Scalar& sc : m_scalars) {
            end += sc.targets;
            sc.firstTarget = end;
        }
        m_targets.resize(pending.size());
        for (size_t i = pending.size(); i-- > 0;)
            m_targets[--m_scalars[pending[i].element].firstTarget] = pending[i].target;
        // Frees the memory of pending, not only its size.
        std::vector<Pending>().swap(pending);
        // Changes number the elements that have a type only.
        m_typed.assign(1, 0);
        for (uint32_t s = 1; s < m_scalars.size(); ++s)
            if (m_scalars[s].type)
                m_typed.push_back(s);
        // Scopes the file leaves open are closed so that every beginScope has its endScope.
        while (depth-- > 0)
            m_out.endScope();
    }

    // Memory the import is about to take for the hierarchy, its signals' data
    // and the writer's streams, counted before it is taken: a small file must
    // not make it take gigabytes.
    void charge(uint64_t bytes, uint64_t at, const std::string& what) {
        // Compared with the room left, so the sum cannot overflow.
        if (bytes > kMaxMemory - m_charged)
            fail(at,
                 what + " would take the import past " + std::to_string(kMaxMemory >> 20) + " MiB");
        m_charged += bytes;
    }
    // A hash of the element numbers in order, used only with the type and count in the key of
    // seen.
    static uint64_t hashOf(const std::vector<uint32_t>& elements) {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint32_t e : elements)
            h = (h ^ e) * 0x100000001B3ull + (h >> 29);
        return h;
    }

    std::string m_name;
    GhwStream m_in;
    uint64_t m_fileSize;
    uint64_t m_limit;  // bytes the data can have at most
    WdbWriter& m_out;
    const GhwProgress& m_progress;

    int m_version = 0;
    bool m_bigEndian = false;
    bool m_haveHierarchy = false;
    std::vector<std::string> m_strings;
    std::vector<std::unique_ptr<Type>> m_types;  // owns every type
    std::vector<const Type*> m_typeIds;          // by identifier - 1
    std::vector<Scalar> m_scalars;               // by element number
    std::vector<uint32_t> m_typed;  // element numbers of the elements with a type, from index 1
    // All targets, grouped by element; a Scalar's firstTarget and targets pick out its group.
    std::vector<Target> m_targets;
    std::vector<Vector> m_vectors;
    uint64_t m_signals = 0;
    uint64_t m_charged = 0;  // memory counted by charge()
};

// The second phase of the same import: it uses the header's types, elements, targets and vectors
// and appends values to the writer.
class GhwValues final : public GhwHeader {
public:
    using GhwHeader::GhwHeader;

    // The values phase, after the header's: snapshots and cycles of changes,
    // appended in time order, up to the hooks' time.
    GhwImportResult readValues(const ImportHooks& hooks) {
        // Values are appended under a Batch, which is renewed after each section seen by the
        // reached hook and every 65536 changes, and released before setLatestTime().
        guarded([&] {
            m_batch = std::make_unique<WdbWriter::Batch>(m_out);
            for (;;) {
                if (atEnd())
                    break;
                const std::string tag = section();
                if (tag == "SNP")
                    snapshot();
                else if (tag == "CYC")
                    cycles();
                else if (tag == "DIR")
                    directory();
                else if (tag == "TAI")
                    skip(8);
                else
                    fail(m_in.offset() - 4, "unknown section '" + tag + "'");
                if (hooks.reached) {  // readers wait for the writer's lock: let them in
                    m_batch.reset();
                    hooks.reached(m_time);
                    m_batch = std::make_unique<WdbWriter::Batch>(m_out);
                }
                // Checked after the section is read, so the section that passes stopAfter is still
                // appended in full.
                if (m_time > hooks.stopAfter)
                    break;  // the sections are in time order: the rest is later
            }
            m_batch.reset();
            // The latest time is that of the last value read.
            m_out.setLatestTime(m_time);
        });
        // A last report at the full size, whatever the position of the last refill.
        if (m_progress)
            m_progress(m_fileSize, m_fileSize);
        GhwImportResult r;
        r.bytes = m_fileSize;
        // Signals include aliases and null arrays, as hierarchy() counts them.
        r.signals = m_signals;
        r.transitions = m_transitions;
        return r;
    }

private:
    // Reads the new value of scalar element s and hands it to its signals.
    void change(uint32_t s) {
        // Reads by the root kind the element got in hierarchy(); change() is only called for
        // elements in m_typed, which all have one.
        const uint64_t at = m_in.offset();
        const Scalar& sc = m_scalars[s];
        const Type* type = sc.type;
        int64_t number = 0;
        double d = 0;
        switch (type->kind) {
        case kB2:
        case kE8:
            // Enumeration values are literal positions, so a value beyond the literals fails.
            number = byte();
            if (static_cast<size_t>(number) >= type->literals.size())
                fail(at,
                     "value " + std::to_string(number) + " beyond the literals of " + type->name);
            break;
        case kI32:
        case kP32:
            number = sleb(32);
            break;
        case kI64:
        case kP64:
            number = sleb(64);
            break;
        case kF64:
            d = real();
            break;
        default:
            fail(at, "value of a type of kind " + std::to_string(type->kind));
        }
        const Target* t = m_targets.data() + sc.firstTarget;
        for (uint32_t i = 0; i < sc.targets; ++i, ++t) {
            switch (t->store) {
            case Store::Logic: {
                // Example: a bit element's 0 and 1 become codes 2 and 3, the positions of '0' and
                // '1' among the nine std_ulogic states; std_ulogic values already are their codes.
                const uint8_t code =
                    t->bitType ? static_cast<uint8_t>(2 + number) : static_cast<uint8_t>(number);
                if (t->vector != UINT32_MAX) {
                    Vector& v = m_vectors[t->vector];
                    // Two codes per byte, an even bit in the low nibble and an odd bit in the high
                    // one: bit 5 goes to the high nibble of byte 2.
                    uint8_t& pair = v.packed[t->bit / 2];
                    pair = t->bit & 1 ? static_cast<uint8_t>((pair & 0x0F) | code << 4)
                                      : static_cast<uint8_t>((pair & 0xF0) | code);
                    // Only the first change of a vector since the last flush puts it in m_dirty.
                    if (!v.dirty) {
                        v.dirty = true;
                        m_dirty.push_back(t->vector);
                    }
                } else {
                    // A logic leaf of one element is appended at once.
                    m_out.appendPackedLogic(t->stream, m_time, &code);
                }
                break;
            }
            case Store::Enum:
                m_out.appendEnum(t->stream, m_time, static_cast<uint32_t>(number));
                break;
            case Store::Number:
                // The 64-bit pattern is passed as is, so negative numbers keep their two's
                // complement bits.
                m_out.appendNumber(t->stream, m_time, static_cast<uint64_t>(number));
                break;
            case Store::Real:
                m_out.appendReal(t->stream, m_time, d);
                break;
            case Store::Physical:
                m_out.appendPhysical(t->stream, m_time, number);
                break;
            }
        }
        // Every 65536 element changes, the dirty vectors are appended and the batch renewed, as
        // after a section the reached hook sees.
        if (++m_transitions % 65536 == 0) {
            flushVectors();
            m_batch.reset();
            m_batch = std::make_unique<WdbWriter::Batch>(m_out);
        }
    }

    // Vectors whose elements changed take their new value once per time. The
    // writer keeps whole values: a wide vector of which one element changes at
    // a time costs its width for each change, so that cost is bounded by the
    // changes read.
    void flushVectors() {
        // Each dirty vector is appended once at the current time, however many of its elements
        // changed.
        for (uint32_t i : m_dirty) {
            Vector& v = m_vectors[i];
            v.dirty = false;
            // Each packed byte counts as two states.
            m_vectorStates += v.packed.size() * 2;
            m_out.appendPackedLogic(v.stream, m_time, v.packed.data());
        }
        m_dirty.clear();
        // Example: after 1000 changes read in cycles, the vectors may have written at most 2^28 +
        // 1000 × 16384 states; snapshots add no allowance, but their states count.
        if (m_vectorStates > kFreeVectorStates + kVectorStatesPerChange * m_cycleChanges)
            fail(m_in.offset(),
                 "vectors too wide for their changes: " + std::to_string(m_vectorStates) +
                     " states written for " + std::to_string(m_cycleChanges) + " changes");
    }

    // The one place where the time of the values moves on: what came before
    // it is appended.
    void setTime(int64_t time, uint64_t at) {
        // Equal times are allowed, since a cycle may step by 0.
        if (time < m_time)
            fail(at, "time " + std::to_string(time) + " fs goes backwards");
        m_time = time;
    }

    // After a zero word and a 64-bit time comes the value of every typed element, in element order
    // and with no deltas, then ESN.
    void snapshot() {
        zeros("a snapshot");
        const uint64_t at = m_in.offset();
        setTime(word64(), at);
        for (size_t p = 1; p < m_typed.size(); ++p)
            change(m_typed[p]);
        flushVectors();
        expectTag("ESN");
    }

    // A start time, then cycles until a time step of -1: each cycle lists its changes as element
    // deltas ended by 0, then gives the step to the next cycle's time.
    void cycles() {
        const uint64_t at = m_in.offset();
        setTime(word64(), at);
        for (;;) {
            uint32_t p = 0;
            for (;;) {
                const uint64_t deltaAt = m_in.offset();
                const uint32_t d = uleb();
                if (d == 0)
                    break;
                // Example: with m_typed = [0, 3, 7, 9], a first delta of 2 gives element 7 and a
                // next delta of 1 gives element 9, while a next delta of 2 from position 2 fails.
                if (d >= m_typed.size() - p)
                    fail(deltaAt, "change of an unknown signal");
                p += d;
                change(m_typed[p]);
                ++m_cycleChanges;
            }
            // Vectors are flushed before the time moves on, so their values carry the cycle's own
            // time.
            flushVectors();
            const uint64_t nextAt = m_in.offset();
            const int64_t d = sleb(64);
            if (d == -1)
                break;
            // A step that would carry the time past INT64_MAX fails.
            if (d < 0 || d > INT64_MAX - m_time)
                fail(nextAt, "bad time step " + std::to_string(d));
            setTime(m_time + d, nextAt);
        }
        expectTag("ECY");
    }

    // Four bytes, then a count of eight-byte entries, all skipped, then EOD.
    void directory() {
        skip(4);
        const uint32_t n = count("directory entries", 8);
        skip(static_cast<size_t>(n) * 8);
        expectTag("EOD");
    }

    std::unique_ptr<WdbWriter::Batch> m_batch;
    std::vector<uint32_t> m_dirty;
    int64_t m_time = 0;
    uint64_t m_transitions = 0;
    uint64_t m_vectorStates = 0;  // written as values of vectors
    uint64_t m_cycleChanges = 0;  // changes read in cycles (snapshots repeat every value)
};

}  // namespace

GhwImportResult importGhw(const std::string& ghwPath, const std::string& wdbPath,
                          const GhwProgress& progress, const ImportHooks& hooks) {
    FileDescriptor fd = FileDescriptor::openForReading(ghwPath);
    struct stat st;
    // The size on disk measures the progress and sets the importer's byte limit.
    if (::fstat(fd.get(), &st) != 0)
        throw std::runtime_error("Cannot read " + ghwPath + ": " + std::strerror(errno));
    gzFile in = gzdopen(fd.get(), "rb");  // closes the descriptor with the stream
    if (!in)
        throw std::runtime_error("Cannot open " + ghwPath + ": " + std::strerror(errno));
    // The gzFile now owns the descriptor, so the FileDescriptor gives it up.
    fd.release();
    // Declared before the writer and the importer, so gzclose runs after both are destroyed, on
    // every exit including exceptions.
    struct Closer {
        gzFile f;
        ~Closer() { gzclose(f); }
    } closer{in};
    // zlib takes gzbuffer only before the first read; this sets 256 KiB of internal buffer.
    gzbuffer(in, 1u << 18);
    // gzdirect is 0 when zlib is unpacking gzip data and nonzero for a file read as is.
    const bool packed = gzdirect(in) == 0;  // gzip-compressed, as GHDL may write it
    WdbWriter out(wdbPath, true);
    GhwValues importer(ghwPath, in, static_cast<uint64_t>(st.st_size), packed, out, progress);
    importer.readHeader();
    // The declared hook runs once the writer is prepared and before any value is read.
    if (hooks.declared)
        hooks.declared(out);
    GhwImportResult result = importer.readValues(hooks);
    // finish() runs only once readValues returns; an exception leaves the writer unfinished.
    out.finish();
    return result;
}

}  // namespace Tolvan
