#include <Tolvan/FstImport.h>

#include <Tolvan/WdbWriter.h>

#include "Tolvan_ByteCursor.h"
#include "Tolvan_InputFile.h"
#include "Tolvan_OrderedPipeline.h"
#include "fst/Tolvan_FastLz.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <lz4.h>
#include <map>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace Tolvan {

namespace {

// Block types.
constexpr int kHeader = 0;
constexpr int kValues = 1;
constexpr int kGeometry = 3;
constexpr int kHierarchy = 4;
constexpr int kValuesAlias = 5;
constexpr int kHierarchyLz4 = 6;
constexpr int kHierarchyLz4Twice = 7;
constexpr int kValuesAlias2 = 8;
constexpr int kWrapped = 254;
constexpr int kSkip = 255;

// Hierarchy entries besides variables (whose entry is their type, 0 to 29).
constexpr int kAttributeBegin = 252;
constexpr int kAttributeEnd = 253;
constexpr int kAttributeMisc = 0;  // attribute types and subtypes
constexpr int kMiscEnumTable = 7;
constexpr int kScope = 254;
constexpr int kUpscope = 255;

constexpr uint64_t kHeaderLength = 329;  // the header block's section length
constexpr uint32_t kMaxWidth = 1u << 24;
constexpr uint32_t kVariableLength = 0xFFFFFFFFu;  // geometry of strings
// zlib expands at most about 1032:1, LZ4 and FastLZ less: a header claiming
// more than this is lying, and nothing is allocated for it.
constexpr uint64_t kMaxRatio = 1100;
constexpr uint64_t kProgressStep = 16u << 20;
// A set of runs handed to the writer holds at most about this much: a block
// with more goes in pieces.
constexpr size_t kSetValues = 256u << 10;
constexpr size_t kSetBytes = 4u << 20;
constexpr size_t kSetsInFlight = 3;  // decoded ahead of the writer, the one filled included

const char* const kVarTypes[] = {
    "event", "integer",  "parameter", "real",    "real_parameter", "reg",      "supply0", "supply1",
    "time",  "tri",      "triand",    "trior",   "trireg",         "tri0",     "tri1",    "wand",
    "wire",  "wor",      "port",      "sparray", "realtime",       "string",   "bit",     "logic",
    "int",   "shortint", "longint",   "byte",    "enum",           "shortreal"};
constexpr int kVarTypeCount = sizeof(kVarTypes) / sizeof(kVarTypes[0]);
constexpr int kVarReal = 3, kVarRealParameter = 4, kVarRealtime = 20, kVarShortreal = 29;

const char* const kScopeKinds[] = {"module",
                                   "task",
                                   "function",
                                   "begin",
                                   "fork",
                                   "generate",
                                   "struct",
                                   "union",
                                   "class",
                                   "interface",
                                   "package",
                                   "program",
                                   "vhdl_architecture",
                                   "vhdl_procedure",
                                   "vhdl_function",
                                   "vhdl_record",
                                   "vhdl_process",
                                   "vhdl_block",
                                   "vhdl_for_generate",
                                   "vhdl_if_generate",
                                   "vhdl_generate",
                                   "vhdl_package"};
constexpr int kScopeKindCount = sizeof(kScopeKinds) / sizeof(kScopeKinds[0]);

// State characters of value changes to nine-state codes U X 0 1 Z W L H - =
// 0 to 8; anything else is X.
struct CodeTable {
    uint8_t code[256];
    CodeTable() {
        std::memset(code, 1, sizeof code);
        const char* states = "UX01ZWLH-";
        for (uint8_t i = 0; i < 9; ++i) {
            code[static_cast<unsigned char>(states[i])] = i;
            code[static_cast<unsigned char>(std::tolower(states[i]))] = i;
        }
    }
};
const CodeTable kCodes;
// Eight binary digits, leftmost in the top bit, to four bytes of two codes.
struct BitPairTable {
    uint8_t pairs[256][4];
    BitPairTable() {
        for (int b = 0; b < 256; ++b)
            for (int j = 0; j < 4; ++j) {
                const int first = (b >> (7 - 2 * j)) & 1, second = (b >> (6 - 2 * j)) & 1;
                pairs[b][j] = static_cast<uint8_t>((2 + first) | (2 + second) << 4);
            }
    }
};
const BitPairTable kBitPairs;
// Non-binary states of one-bit changes, by their three-bit index: x z h u w l - ?.
const uint8_t kOneBitStates[8] = {1, 4, 7, 0, 5, 6, 8, 1};

enum class Kind : uint8_t { Bits, Real, Text };

struct Handle {
    uint32_t length = 0;  // bytes of a value: bits, 8 for reals, 0 for strings
    Kind kind = Kind::Bits;
    bool declared = false;
    bool event = false;      // every value is a trigger, repeats included
    bool seen = false;       // a value of the event has come
    uint32_t signal = 0;     // writer signal
    int32_t enumTable = -1;  // an enumeration's literals name the values: index in m_enums
};

// An enumeration's literals, as Verilator writes them (an attribute naming the
// type, its literals and their values in binary), laid out by value: literal
// v is the name of value v ("5" where the type names none), then "x" for a
// value with states other than 0 and 1.
struct EnumTable {
    std::string name;
    std::vector<std::string> literals;
    WdbWriter::TypeId type = 0;
    uint32_t width = 0;  // of the variables, once the type is made
    bool made = false;
};
// Values up to this many are laid out; types whose literals take larger values
// stay vectors.
constexpr uint64_t kMaxEnumValues = 4096;
constexpr uint64_t kMaxEnumLiterals = 1u << 20;  // of all tables

using Cursor = ByteCursor;

// An FST in two phases: the header phase reads the header, the geometry
// and the hierarchy (FstHeader); the values phase (FstValues) decodes the
// value change blocks and appends them in block order.
class FstHeader : public ByteFaults {
public:
    FstHeader(const std::string& name, const MappedFile& file, WdbWriter& out,
              const FstProgress& progress)
        : m_name(name)
        , m_file(file)
        , m_out(out)
        , m_progress(progress) {}

    using ByteFaults::fail;
    void raise(uint64_t offset, const std::string& what) const override {
        throw FstImportError(m_name + ": byte " + std::to_string(offset) + ": " + what, offset);
    }

    // The header phase: finds the blocks, reads the header, the geometry and
    // the hierarchy, declares the hierarchy to the writer and prepares it:
    // from here its reader can be handed out.
    void readHeader() {
        scan();
        header();
        geometry();
        hierarchy();
        m_out.prepare();
    }

protected:
    struct Block {
        int type = 0;
        uint64_t at = 0;     // of the type byte
        uint64_t begin = 0;  // of the section length
        uint64_t end = 0;    // one past the block
    };

    Cursor cursor(uint64_t begin, uint64_t end) const {
        return Cursor(*this, m_file.data() + begin, m_file.data() + end, begin, true);
    }

    // Finds the blocks: each is a type byte and a big-endian section length
    // that counts itself and the payload.
    void scan() {
        const uint64_t size = m_file.size();
        if (size == 0)
            fail(0, "empty file");
        uint64_t at = 0;
        while (at < size) {
            Cursor c = cursor(at, size);
            const int type = c.byte("block type");
            if (type == kSkip)
                break;
            const uint64_t length = c.u64("block length");
            if (length == 0 && type != kHeader)
                break;  // a block the writer never finished: the file ends before it
            if (length < 8 || length > size - at - 1)
                fail(at,
                     "block of " + std::to_string(length) + " bytes beyond the end of the file");
            Block b;
            b.type = type;
            b.at = at;
            b.begin = at + 1;
            b.end = at + 1 + length;
            if (at == 0 && type != kHeader)
                fail(0, "not an FST file: no header block");
            switch (type) {
            case kHeader:
                if (at != 0)
                    fail(at, "a second header block");
                m_headerBlock = b;
                break;
            case kValues:
            case kValuesAlias:
            case kValuesAlias2:
                m_valueBlocks.push_back(b);
                break;
            case kGeometry:
                m_geometryBlock = b;
                break;
            case kHierarchy:
            case kHierarchyLz4:
            case kHierarchyLz4Twice:
                m_hierarchyBlock = b;
                break;
            default:
                break;  // blackouts and blocks of later versions
            }
            at = b.end;
        }
    }

    void header() {
        const Block& b = m_headerBlock;
        if (b.end - b.begin != kHeaderLength)
            fail(b.begin, "header of " + std::to_string(b.end - b.begin) + " bytes instead of " +
                              std::to_string(kHeaderLength));
        Cursor c = cursor(b.begin + 8, b.end);
        c.u64("header");  // first time
        c.u64("header");  // last time
        uint8_t e[8];
        std::memcpy(e, c.here(), 8);
        c.skip(8, "header");
        // The byte order of reals: e as the writer stored it.
        const double kE = 2.7182818284590452354;
        double d;
        std::memcpy(&d, e, 8);
        if (d != kE) {
            std::reverse(e, e + 8);
            std::memcpy(&d, e, 8);
            if (d != kE)
                fail(b.begin + 24, "not an FST file: bad byte order mark");
            m_swapReals = true;
        }
        c.u64("header");  // memory the writer used
        c.u64("header");  // scopes
        c.u64("header");  // variables
        c.u64("header");  // handles
        c.u64("header");  // value change blocks
        const int8_t timescale = static_cast<int8_t>(c.byte("header"));
        if (timescale < -15 || timescale > 2)
            fail(c.offset() - 1,
                 "time unit 1e" + std::to_string(timescale) + " s not between 1 fs and 100 s");
        m_precision = timescale + 15;
        m_scale = 1;
        for (int i = 0; i < m_precision; ++i)
            m_scale *= 10;
        m_out.setPrecision(m_precision);
    }

    // Bytes of a compressed range, unpacked. `kind` is 'Z' (zlib), 'G' (gzip
    // or zlib), '4' (LZ4) or 'F' (FastLZ).
    void unpack(char kind, const uint8_t* in, size_t inSize, uint64_t rawSize, uint64_t at,
                std::vector<uint8_t>& out, const char* what) const {
        if (rawSize > inSize * kMaxRatio + 64)
            fail(at, std::string(what) + ": " + std::to_string(rawSize) +
                         " unpacked bytes claimed for " + std::to_string(inSize));
        if (out.size() < rawSize)
            out.resize(rawSize);  // grows only: zeroing what is overwritten costs
        bool ok = false;
        switch (kind) {
        case '4':
            ok = inSize <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
                 rawSize <= static_cast<uint64_t>(std::numeric_limits<int>::max()) &&
                 LZ4_decompress_safe_partial(
                     reinterpret_cast<const char*>(in), reinterpret_cast<char*>(out.data()),
                     static_cast<int>(inSize), static_cast<int>(rawSize),
                     static_cast<int>(rawSize)) == static_cast<int>(rawSize);
            break;
        case 'F':
            ok = Fst::fastLzDecompress(in, inSize, out.data(), rawSize) ==
                 static_cast<long>(rawSize);
            break;
        default: {
            z_stream z;
            std::memset(&z, 0, sizeof z);
            if (inflateInit2(&z, kind == 'G' ? 15 + 32 : 15) != Z_OK)
                throw std::runtime_error("zlib: cannot initialise");
            size_t inDone = 0, outDone = 0;
            int rc = Z_OK;
            while (rc == Z_OK) {
                const size_t inChunk = std::min<size_t>(inSize - inDone, 1u << 30);
                const size_t outChunk = std::min<size_t>(rawSize - outDone, 1u << 30);
                z.next_in = const_cast<Bytef*>(in + inDone);
                z.avail_in = static_cast<uInt>(inChunk);
                z.next_out = out.data() + outDone;
                z.avail_out = static_cast<uInt>(outChunk);
                rc = inflate(&z, Z_NO_FLUSH);
                inDone += inChunk - z.avail_in;
                outDone += outChunk - z.avail_out;
                if (rc == Z_BUF_ERROR && outDone == rawSize)
                    break;  // full: the stream may go on with padding we do not need
                if (rc == Z_OK && z.avail_in == inChunk && z.avail_out == outChunk)
                    break;  // no progress
            }
            inflateEnd(&z);
            ok = outDone == rawSize && (rc == Z_STREAM_END || rc == Z_BUF_ERROR || rc == Z_OK);
            break;
        }
        }
        if (!ok)
            fail(at, std::string(what) + ": compressed data is corrupt");
    }

    // Lengths of each handle's values.
    void geometry() {
        const Block& b = m_geometryBlock;
        if (b.end == 0)
            fail(m_file.size(), "no geometry block: the file was not closed by its writer");
        Cursor c = cursor(b.begin + 8, b.end);
        const uint64_t raw = c.u64("geometry");
        const uint64_t handles = c.u64("geometry");
        const size_t packed = c.left();
        std::vector<uint8_t> data;
        const uint8_t* p = c.here();
        if (raw != packed) {
            unpack('Z', c.here(), packed, raw, c.offset(), data, "geometry");
            p = data.data();
        }
        if (handles > raw)
            fail(b.begin, "geometry of " + std::to_string(handles) + " handles in " +
                              std::to_string(raw) + " bytes");
        Cursor g(*this, p, p + raw, c.offset(), raw == packed);
        m_handles.resize(handles);
        for (Handle& h : m_handles) {
            const uint64_t v = g.varint("geometry");
            if (v == 0) {
                h.kind = Kind::Real;
                h.length = 8;
            } else if (v == kVariableLength) {
                h.kind = Kind::Text;
                h.length = 0;
            } else if (v > kMaxWidth) {
                g.fail("a variable of " + std::to_string(v) + " bits");
            } else {
                h.length = static_cast<uint32_t>(v);
            }
        }
    }

    void hierarchy() {
        const Block& b = m_hierarchyBlock;
        if (b.end == 0)
            fail(m_file.size(), "no hierarchy block: the file was not closed by its writer");
        Cursor c = cursor(b.begin + 8, b.end);
        const uint64_t raw = c.u64("hierarchy");
        std::vector<uint8_t> data;
        if (b.type == kHierarchy) {
            unpack('G', c.here(), c.left(), raw, c.offset(), data, "hierarchy");
        } else if (b.type == kHierarchyLz4) {
            unpack('4', c.here(), c.left(), raw, c.offset(), data, "hierarchy");
        } else {
            const uint64_t once = c.varint("hierarchy");
            std::vector<uint8_t> first;
            unpack('4', c.here(), c.left(), once, c.offset(), first, "hierarchy");
            unpack('4', first.data(), static_cast<size_t>(once), raw, c.offset(), data,
                   "hierarchy");
        }
        Cursor h(*this, data.data(), data.data() + raw, b.begin, false);
        try {
            declare(h);
        } catch (const std::logic_error& e) {
            fail(b.begin, std::string("inconsistent hierarchy: ") + e.what());
        }
    }

    void declare(Cursor& h) {
        int depth = 0;
        uint32_t handles = 0;
        int32_t pendingEnum = -1;
        while (!h.atEnd()) {
            const int tag = h.byte("hierarchy");
            if (tag == kScope) {
                const int kind = h.byte("scope");
                const std::string name = h.text("scope name");
                h.text("scope component");
                m_out.beginScope(name, kind < kScopeKindCount ? kScopeKinds[kind] : "module");
                ++depth;
            } else if (tag == kUpscope) {
                if (depth == 0)
                    h.fail("end of a scope never begun");
                m_out.endScope();
                --depth;
            } else if (tag == kAttributeBegin) {
                const int type = h.byte("attribute");
                const int subtype = h.byte("attribute");
                const std::string text = h.text("attribute");
                const uint64_t arg = h.varint("attribute");
                if (type == kAttributeMisc && subtype == kMiscEnumTable) {
                    // With text, a table of literals; without, the table of
                    // the variable that follows.
                    if (!text.empty())
                        enumTable(text, arg);
                    else
                        pendingEnum = m_enumIds.count(arg) ? m_enumIds[arg] : -1;
                }
            } else if (tag == kAttributeEnd) {
            } else if (tag < kVarTypeCount) {
                h.byte("variable direction");
                std::string name = h.text("variable name");
                h.varint("variable length");  // the geometry's length is the one the data follow
                const uint64_t alias = h.varint("variable alias");
                if (depth == 0)
                    h.fail("variable " + name + " outside any scope");
                uint64_t handle = alias;
                if (alias == 0)
                    handle = ++handles;
                if (handle == 0 || handle > m_handles.size() || handle > handles)
                    h.fail("variable " + name + " of unknown handle " + std::to_string(handle));
                addVariable(tag, name, m_handles[handle - 1], pendingEnum);
                pendingEnum = -1;
            } else {
                h.fail("unknown hierarchy entry " + std::to_string(tag));
            }
        }
        m_out.prepare();  // scopes left open end here
        for (const Handle& handle : m_handles)
            if (handle.declared && handle.event)
                m_out.keepRepeats(handle.signal);
    }

    // "name count literal... value...", literals escaped as C strings; a
    // table that cannot be laid out by value is left out.
    void enumTable(const std::string& text, uint64_t id) {
        std::vector<std::string> words;
        for (size_t at = 0; at < text.size();) {
            const size_t blank = text.find(' ', at);
            const size_t end = blank == std::string::npos ? text.size() : blank;
            if (end > at)
                words.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        if (words.size() < 2 || words[1].find_first_not_of("0123456789") != std::string::npos ||
            words[1].size() > 9)
            return;
        const size_t n = std::stoul(words[1]);
        if (words.size() != 2 + 2 * n || n == 0)
            return;
        std::vector<uint64_t> values(n);
        uint64_t largest = 0;
        for (size_t i = 0; i < n; ++i) {
            const std::string& bits = words[2 + n + i];
            if (bits.empty() || bits.size() > 64 ||
                bits.find_first_not_of("01") != std::string::npos)
                return;
            values[i] = std::stoull(bits, nullptr, 2);
            largest = std::max(largest, values[i]);
            if (largest >= kMaxEnumValues)
                return;
        }
        if (largest + 1 > kMaxEnumLiterals - m_enumLiterals)
            return;
        m_enumLiterals += largest + 1;
        EnumTable table;
        const size_t dot = words[0].rfind('.');
        table.name = dot == std::string::npos ? words[0] : words[0].substr(dot + 1);
        table.literals.resize(largest + 1);
        for (uint64_t v = 0; v <= largest; ++v)
            table.literals[v] = std::to_string(v);
        for (size_t i = n; i-- > 0;)  // the first literal of a value names it
            table.literals[values[i]] = unescape(words[2 + i]);
        m_enumIds[id] = static_cast<int32_t>(m_enums.size());
        m_enums.push_back(std::move(table));
    }
    static std::string unescape(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            const char c = text[++i];
            static const char kFrom[] = "abfnrtv", kTo[] = "\a\b\f\n\r\t\v";
            if (const char* k = std::strchr(kFrom, c); k && c) {
                out += kTo[k - kFrom];
            } else if (c == 'x' && i + 2 < text.size() &&
                       std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                       std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += c;  // \\ \' \" \?
            }
        }
        return out;
    }

    void addVariable(int type, std::string name, Handle& h, int32_t enumTable) {
        ++m_result.signals;
        std::string range;
        if (name.size() > 1 && name.back() == ']') {
            // An escaped name ends at a blank ("\\bus[3] [3:0]"): its range is
            // what follows the last blank, the brackets before it are its own.
            size_t open = name.rfind('[');
            if (name[0] == '\\') {
                const size_t blank = name.rfind(' ');
                open = blank != std::string::npos && name[blank + 1] == '[' ? blank + 1
                                                                            : std::string::npos;
            }
            if (open != std::string::npos && open > 0) {
                range = name.substr(open);
                size_t cut = open;
                while (cut > 0 && name[cut - 1] == ' ')
                    --cut;
                name.erase(cut);
            }
        }
        const bool real = type == kVarReal || type == kVarRealParameter || type == kVarRealtime ||
                          type == kVarShortreal;
        // The geometry says what the data are; the variable's type must agree.
        if ((h.kind == Kind::Real) != real)
            fail(m_hierarchyBlock.begin,
                 "variable " + name + " of type " + kVarTypes[type] + " with data of another kind");
        WdbWriter::TypeId t;
        bool scalarName = false;
        if (h.declared)
            enumTable = h.enumTable;  // an alias has the type of the first name
        const EnumTable* table = enumTable >= 0 ? &m_enums[enumTable] : nullptr;
        if (h.kind == Kind::Bits && table && h.length <= 64 &&
            (table->made ? table->width == h.length
                         : h.length >= 12 || table->literals.size() <= (1u << h.length))) {
            EnumTable& e = m_enums[enumTable];
            if (!e.made) {
                e.width = h.length;
                // Every value of a narrow type has its literal, then "x".
                for (uint64_t v = e.literals.size(); h.length < 12 && v < (1u << h.length); ++v)
                    e.literals.push_back(std::to_string(v));
                e.literals.push_back("x");
                e.type = m_out.enumType(e.name, e.literals);
                e.made = true;
            }
            t = e.type;
            if (!h.declared)
                h.enumTable = enumTable;
        } else if (h.kind == Kind::Real)
            t = m_out.realType(kVarTypes[type]);
        else if (h.kind == Kind::Text)
            t = m_out.stringType(kVarTypes[type]);
        else
            t = bitsType(type, h.length, range, scalarName);
        if (scalarName)
            name += range;
        if (h.declared) {
            m_out.addAlias(name, t, h.signal);
            return;
        }
        h.signal = m_out.addSignal(name, t);
        h.declared = true;
        h.event = std::strcmp(kVarTypes[type], "event") == 0;
    }

    WdbWriter::TypeId bitsType(int type, uint32_t width, const std::string& range,
                               bool& scalarName) {
        static const char* const kInts[] = {"integer", "int", "shortint", "longint", "byte"};
        for (const char* i : kInts)
            if (std::strcmp(kVarTypes[type], i) == 0 && width <= 64 && width > 0)
                return m_out.integerType(static_cast<int>(width), kVarTypes[type]);
        int64_t left = static_cast<int64_t>(width) - 1, right = 0;
        if (!range.empty()) {
            long a = 0, b = 0;
            char tail = 0;
            if (std::sscanf(range.c_str(), "[%ld:%ld%c", &a, &b, &tail) == 3 && tail == ']') {
                if (static_cast<uint64_t>(a > b ? a - b : b - a) + 1 == width) {
                    left = a;
                    right = b;
                }
            } else if (std::sscanf(range.c_str(), "[%ld%c", &a, &tail) == 2 && tail == ']' &&
                       width == 1) {
                scalarName = true;  // one bit of a vector: "name[3]"
            }
        }
        if (width <= 1 && (range.empty() || scalarName))
            return m_out.logicType(kVarTypes[type]);
        if (width == 0)
            return m_out.logicType(kVarTypes[type]);
        return m_out.vectorType(left, right, kVarTypes[type]);
    }

    std::string m_name;
    const MappedFile& m_file;
    WdbWriter& m_out;
    const FstProgress& m_progress;
    FstImportResult m_result;

    Block m_headerBlock, m_geometryBlock, m_hierarchyBlock;
    std::vector<Block> m_valueBlocks;
    bool m_swapReals = false;
    int m_precision = 0;
    int64_t m_scale = 1;  // femtoseconds per unit of the file
    std::vector<Handle> m_handles;
    std::vector<EnumTable> m_enums;
    std::map<uint64_t, int32_t> m_enumIds;  // the file's table numbers
    uint64_t m_enumLiterals = 0;            // laid out, of all tables
};

class FstValues final : public FstHeader {
public:
    using FstHeader::FstHeader;

    // The values phase, after the header's; stops once the blocks pass the
    // hooks' time.
    FstImportResult readValues(const ImportHooks& hooks) {
        m_hooks = &hooks;
        values();
        m_out.setLatestTime(m_latest);
        if (m_progress)
            m_progress(m_file.size(), m_file.size());
        m_result.bytes = m_file.size();
        return m_result;
    }

private:
    int64_t femtoseconds(uint64_t t, uint64_t at) const {
        if (t > static_cast<uint64_t>(INT64_MAX) / static_cast<uint64_t>(m_scale))
            fail(at, "time " + std::to_string(t) + " out of range");
        return static_cast<int64_t>(t) * m_scale;
    }

    void valueBlock(const Block& b) {
        Cursor c = cursor(b.begin + 8, b.end);
        const uint64_t begin = c.u64("value change block");
        c.u64("value change block");  // end time
        c.u64("value change block");  // memory needed
        const uint64_t frameRaw = c.varint("frame");
        const uint64_t framePacked = c.varint("frame");
        const uint64_t frameHandles = c.varint("frame");
        const uint64_t frameAt = c.offset();
        if (framePacked > c.left())
            c.fail("frame of " + std::to_string(framePacked) + " bytes beyond its block");
        const uint8_t* frame = c.here();
        c.skip(static_cast<size_t>(framePacked), "frame");
        const uint64_t vcHandles = c.varint("value changes");
        const uint64_t vcStart = c.offset();
        const int pack = c.byte("value changes");

        // From the end: the time table and its three sizes, the position
        // table and its size.
        const uint64_t blockSize = b.end - vcStart;
        if (blockSize < 32)
            fail(vcStart, "value change block too short for its tables");
        Cursor tail = cursor(b.end - 24, b.end);
        const uint64_t timeRaw = tail.u64("time table");
        const uint64_t timePacked = tail.u64("time table");
        const uint64_t timeCount = tail.u64("time table");
        if (timePacked > blockSize - 32)
            fail(b.end - 24,
                 "time table of " + std::to_string(timePacked) + " bytes larger than its block");
        const uint64_t timeAt = b.end - 24 - timePacked;
        const uint64_t positionsSizeAt = timeAt - 8;
        const uint64_t positionsPacked = cursor(positionsSizeAt, timeAt).u64("position table");
        if (positionsPacked > positionsSizeAt - vcStart - 1)
            fail(positionsSizeAt, "position table of " + std::to_string(positionsPacked) +
                                      " bytes larger than its block");
        const uint64_t positionsAt = positionsSizeAt - positionsPacked;

        readTimes(timeAt, timePacked, timeRaw, timeCount);
        const int64_t start = femtoseconds(begin, b.begin + 8);
        if (!m_times.empty() && m_times.front() < start)
            fail(b.begin + 8, "value change block starting after its first change");
        if (m_firstBlock) {
            m_firstBlock = false;
            m_dumpStart = start;
            readFrame(frame, framePacked, frameRaw, frameHandles, frameAt, start);
        }
        readPositions(positionsAt, positionsPacked, vcHandles, b.type, vcStart);

        for (uint64_t i : m_touched) {
            if (m_positions[i].length == 0)
                continue;
            Handle& h = m_handles[i];
            if (!h.declared)
                continue;
            const uint64_t at = vcStart + m_positions[i].offset;
            const uint64_t length = m_positions[i].length;
            Cursor v = cursor(at, at + length);
            const uint64_t raw = v.varint("value changes");
            const uint8_t* data = v.here();
            size_t size = v.left();
            if (raw != 0) {
                unpack(pack == '4'   ? '4'
                       : pack == 'F' ? 'F'
                                     : 'Z',
                       v.here(), v.left(), raw, v.offset(), m_unpacked, "value changes");
                data = m_unpacked.data();
                size = static_cast<size_t>(raw);
            }
            Cursor changes(*this, data, data + size, at, raw == 0);
            readChanges(changes, h);
        }
    }

    void readTimes(uint64_t at, uint64_t packed, uint64_t raw, uint64_t count) {
        const uint8_t* p = m_file.data() + at;
        if (packed != raw) {
            unpack('Z', p, packed, raw, at, m_timeBytes, "time table");
            p = m_timeBytes.data();
        }
        if (count > raw)
            fail(at, std::to_string(count) + " times in a time table of " + std::to_string(raw) +
                         " bytes");
        Cursor t(*this, p, p + raw, at, packed == raw);
        m_times.resize(count);
        uint64_t time = 0;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t d = t.varint("time table");
            if (d > std::numeric_limits<uint64_t>::max() - time)
                fail(at, "time out of range");
            time += d;
            m_times[i] = femtoseconds(time, at);
        }
        if (count && m_times.back() > m_latest)
            m_latest = m_times.back();
        if (count && m_times.front() < m_lastBlockTime)
            fail(at, "value change block going back in time");
        if (count)
            m_lastBlockTime = m_times.back();
    }

    // The values of every handle at the start of the first block.
    void readFrame(const uint8_t* p, uint64_t packed, uint64_t raw, uint64_t handles, uint64_t at,
                   int64_t time) {
        if (packed != raw) {
            unpack('Z', p, static_cast<size_t>(packed), raw, at, m_unpacked, "frame");
            p = m_unpacked.data();
        }
        if (handles > m_handles.size())
            fail(at, "frame of " + std::to_string(handles) + " handles, more than declared");
        if (time > m_latest)
            m_latest = time;
        m_lastBlockTime = std::max(m_lastBlockTime, time);
        uint64_t offset = 0;
        for (uint64_t i = 0; i < handles; ++i) {
            Handle& h = m_handles[i];
            if (h.length > raw - offset)
                fail(at, "frame shorter than its values");
            const uint8_t* v = p + offset;
            offset += h.length;
            // A frame restates values at the block's start; an event's value
            // there is its state, not a trigger.
            if (!h.declared || h.length == 0 || h.event)
                continue;
            beginRun(h);
            if (h.kind == Kind::Real) {
                putReal(runValue(h, time, 8), realAt(v));
            } else {
                packStates(v, h.length, runValue(h, time, (h.length + 1) / 2));
            }
            endRun();
            count();
        }
    }

    struct Position {
        uint64_t offset = 0;  // from the pack byte; 0: no changes in this block
        uint64_t length = 0;
    };

    // Where each handle's changes lie in the block. Offsets grow; an entry
    // may instead repeat the data of an earlier handle (a dynamic alias) or
    // skip handles without changes.
    void readPositions(uint64_t at, uint64_t size, uint64_t handles, int type, uint64_t vcStart) {
        if (handles > m_handles.size())
            fail(at, "value changes for " + std::to_string(handles) + " handles, more than " +
                         std::to_string(m_handles.size()) + " declared");
        // Entries are cleared after each block, not the whole table: a
        // block costs what its position table holds, not what the file declares.
        for (uint64_t i : m_touched)
            m_positions[i] = Position();
        m_touched.clear();
        m_aliases.clear();
        if (m_positions.size() < handles)
            m_positions.resize(handles);
        Cursor c = cursor(at, at + size);
        uint64_t idx = 0, previous = 0, last = 0;
        bool any = false;
        int64_t previousAlias = -1;
        auto place = [&](uint64_t value) {
            if (idx >= handles)
                c.fail("position table longer than its handles");
            if (any) {
                if (value <= m_positions[last].offset)
                    c.fail("position table going backwards");
                m_positions[last].length = value - m_positions[last].offset;
            }
            m_positions[idx].offset = value;
            m_touched.push_back(idx);
            last = idx++;
            any = true;
        };
        auto alias = [&](int64_t target) {
            if (idx >= handles)
                c.fail("position table longer than its handles");
            if (target < 0 || static_cast<uint64_t>(target) >= idx)
                c.fail("alias to a later handle");
            m_aliases.emplace_back(idx, static_cast<uint64_t>(target));
            m_touched.push_back(idx++);
        };
        auto skip = [&](uint64_t n) {
            if (n > handles - idx)
                c.fail("position table longer than its handles");
            idx += n;
        };
        while (!c.atEnd()) {
            if (type == kValuesAlias2) {
                if (*c.here() & 1) {
                    const int64_t v = c.svarint("position table") >> 1;
                    if (v > 0) {
                        if (static_cast<uint64_t>(v) >
                            std::numeric_limits<uint64_t>::max() - previous)
                            c.fail("position out of range");
                        previous += static_cast<uint64_t>(v);
                        place(previous);
                    } else if (v < 0) {
                        previousAlias = -v - 1;
                        alias(previousAlias);
                    } else {
                        alias(previousAlias);
                    }
                } else {
                    skip(c.varint("position table") >> 1);
                }
            } else {
                const uint64_t v = c.varint("position table");
                if (v == 0) {
                    const uint64_t target = c.varint("position table");
                    if (target == 0)
                        c.fail("alias to handle 0");
                    alias(static_cast<int64_t>(target - 1));
                } else if (v & 1) {
                    previous += v >> 1;
                    place(previous);
                } else {
                    skip(v >> 1);
                }
            }
        }
        const uint64_t dataEnd = at - vcStart;
        if (any) {
            if (dataEnd <= m_positions[last].offset)
                fail(at, "position table beyond its data");
            m_positions[last].length = dataEnd - m_positions[last].offset;
        }
        for (const auto& a : m_aliases)
            m_positions[a.first] = m_positions[a.second];
    }

    void readChanges(Cursor& c, Handle& h) {
        uint64_t index = 0;
        if (h.kind != Kind::Text)
            beginRun(h);
        while (!c.atEnd()) {
            const uint64_t vli = c.varint("value change");
            uint64_t delta;
            if (h.length == 1 && h.kind == Kind::Bits)
                delta = vli >> ((vli & 1) ? 4 : 2);
            else
                delta = vli >> 1;
            if (delta > m_times.size() - index)
                c.fail("value change beyond the time table");
            index += delta;
            if (index >= m_times.size())
                c.fail("value change beyond the time table");
            const int64_t time = m_times[index];
            if (h.kind == Kind::Text) {
                const uint64_t n = c.varint("string value");
                if (n > c.left())
                    c.fail("string value beyond its data");
                m_filling->texts.push_back(
                    {h.signal, time, std::string(reinterpret_cast<const char*>(c.here()), n)});
                c.skip(static_cast<size_t>(n), "string value");
            } else if (h.kind == Kind::Real) {
                if (vli & 1) {
                    const uint8_t* p = c.here();
                    c.skip(8, "real value");
                    putReal(runValue(h, time, 8), realAt(p));
                } else {
                    c.skip(1, "real value");  // a real written as bits: nothing to show
                    continue;
                }
            } else if (h.length == 1) {
                const uint8_t code = (vli & 1) ? kOneBitStates[(vli >> 1) & 7]
                                               : static_cast<uint8_t>(2 + ((vli >> 1) & 1));
                // An event's first value at the dump's start is the state its
                // dump began with (a VCD's $dumpvars), not a trigger.
                const bool state = h.event && !h.seen && time == m_dumpStart;
                h.seen = true;
                if (!state)
                    *runValue(h, time, 1) = code;
            } else if (vli & 1) {
                const uint8_t* p = c.here();
                c.skip(h.length, "vector value");
                packStates(p, h.length, runValue(h, time, (h.length + 1) / 2));
            } else {
                const uint8_t* p = c.here();
                const size_t bytes = (h.length + 7) / 8;
                c.skip(bytes, "vector value");
                packBits(p, h.length, runValue(h, time, (h.length + 1) / 2));
            }
            count();
        }
        if (h.kind != Kind::Text)
            endRun();
    }

    // A handle's values of a block go to the writer as a run, the runs of
    // many handles at once: far fewer calls, and the writer fetches the
    // signals' data ahead. A thread of its own decodes the blocks while the
    // calling thread appends what the blocks before gave.
    struct Text {
        uint32_t signal;
        int64_t time;
        std::string value;
    };
    struct PendingRun {
        uint32_t signal;
        size_t first;  // in times
        uint32_t count;
        size_t offset;      // in values
        int32_t enumTable;  // the values are bits that name literals
    };
    struct RunSet {
        std::vector<PendingRun> runs;
        std::vector<int64_t> times;
        std::vector<uint8_t> values;  // the first `bytes` are the runs' values
        size_t bytes = 0;
        std::vector<Text> texts;
        uint64_t blockAt = 0;   // of the block the values are from
        uint64_t blockEnd = 0;  // set on the last set of a block
        int64_t blockTime = 0;  // the block's last time, with blockEnd
        void clear() {
            runs.clear();
            times.clear();
            bytes = 0;
            texts.clear();
            blockEnd = 0;
        }
    };

    void values() {
        OrderedPipeline<RunSet> sets(kSetsInFlight);
        m_sets = &sets;
        if (!sets.claim(m_fillingPlace, m_filling))
            return;
        sets.start(1, [this, &sets] {
            try {
                for (const Block& b : m_valueBlocks) {
                    m_filling->blockAt = b.at;
                    valueBlock(b);
                    m_file.release(b.at, b.end);
                    ++m_result.blocks;
                    m_filling->blockEnd = b.end;
                    m_filling->blockTime = m_times.empty() ? m_lastBlockTime : m_times.back();
                    handOver();
                }
                sets.end(m_fillingPlace);
            } catch (const Stopped&) {
            } catch (...) {
                sets.fail(m_fillingPlace, std::current_exception());
            }
        });
        uint64_t nextProgress = kProgressStep;
        while (std::unique_ptr<RunSet> set = sets.take()) {
            append(*set);
            if (m_progress && set->blockEnd >= nextProgress) {
                m_progress(set->blockEnd, m_file.size());
                nextProgress = set->blockEnd + kProgressStep;
            }
            if (set->blockEnd && m_hooks->reached)
                m_hooks->reached(set->blockTime);
            if (set->blockEnd && set->blockTime > m_hooks->stopAfter)
                break;  // the blocks are in time order: the rest is later
            set->clear();
            sets.giveBack(std::move(set));
        }
    }

    void append(RunSet& set) {
        WdbWriter::Batch batch(m_out);  // readers get their turn between sets
        m_runs.clear();
        for (const PendingRun& r : set.runs)
            if (r.enumTable < 0)
                m_runs.push_back(
                    {r.signal, r.count, set.times.data() + r.first, set.values.data() + r.offset});
        try {
            m_out.appendRuns(m_runs);
            for (const PendingRun& r : set.runs)
                if (r.enumTable >= 0)
                    appendLiterals(r, set);
            for (const Text& t : set.texts)
                m_out.appendText(t.signal, t.time, t.value);
        } catch (const std::logic_error& e) {
            // The writer refuses what the checks of the decoder let through.
            fail(set.blockAt, std::string("inconsistent value changes: ") + e.what());
        }
    }

    // The values of an enumeration's run, packed states, as literals: by value,
    // or the last literal ("x") for states other than 0 and 1.
    void appendLiterals(const PendingRun& r, const RunSet& set) {
        const EnumTable& e = m_enums[static_cast<size_t>(r.enumTable)];
        const uint32_t width = e.width;
        const size_t bytes = (width + 1) / 2;
        const uint8_t* v = set.values.data() + r.offset;
        for (uint32_t i = 0; i < r.count; ++i, v += bytes) {
            uint64_t value = 0;
            bool binary = true;
            for (uint32_t k = 0; k < width; ++k) {
                const uint8_t code = (v[k / 2] >> ((k & 1) * 4)) & 0x0F;
                binary = binary && (code == 2 || code == 3);
                value = value << 1 | (code == 3 ? 1 : 0);
            }
            // Values beyond the literals show as numbers; the index is a 64-bit word.
            const uint64_t x = e.literals.size() - 1;
            m_out.appendPhysical(r.signal, set.times[r.first + i],
                                 static_cast<int64_t>(binary ? value : x));
        }
    }

    // Hands the set being filled to the appending thread and takes the next;
    // waits while kSetsInFlight are on their way, which bounds memory.
    void handOver() {
        const uint64_t at = m_filling->blockAt;
        m_sets->deliver(m_fillingPlace, std::move(m_filling));
        if (!m_sets->claim(m_fillingPlace, m_filling))
            throw Stopped();  // the appending thread gave up
        m_filling->blockAt = at;
    }

    void beginRun(const Handle& h) {
        RunSet& f = *m_filling;
        f.runs.push_back({h.signal, f.times.size(), 0, f.bytes, h.enumTable});
    }
    static constexpr size_t kSlack = 8;
    uint8_t* runValue(const Handle& h, int64_t time, size_t size) {
        if (m_filling->times.size() >= kSetValues || m_filling->bytes >= kSetBytes) {
            handOver();
            beginRun(h);
        }
        RunSet& f = *m_filling;
        f.times.push_back(time);
        ++f.runs.back().count;
        // Grown in steps, not per value: a resize per value costs more than
        // the value. Values are packed in place, a few bytes past their end.
        if (f.bytes + size + kSlack > f.values.size())
            f.values.resize(std::max(2 * f.values.size(), f.bytes + size + kSlack + 4096));
        uint8_t* to = f.values.data() + f.bytes;
        f.bytes += size;
        return to;
    }
    void endRun() {
        if (!m_filling->runs.empty() && m_filling->runs.back().count == 0)
            m_filling->runs.pop_back();
    }
    // The 8 bytes of a double, least significant first.
    static void putReal(uint8_t* to, double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int k = 0; k < 8; ++k)
            to[k] = static_cast<uint8_t>(bits >> (8 * k));
    }

    double realAt(const uint8_t* p) const {
        uint8_t b[8];
        std::memcpy(b, p, 8);
        if (m_swapReals)
            std::reverse(b, b + 8);
        double d;
        std::memcpy(&d, b, 8);
        return d;
    }

    // Vectors of state characters, packed two codes to a byte.
    void packStates(const uint8_t* states, size_t n, uint8_t* packed) {
        const size_t pairs = n / 2;
        for (size_t i = 0; i < pairs; ++i)
            packed[i] = static_cast<uint8_t>(kCodes.code[states[2 * i]] |
                                             kCodes.code[states[2 * i + 1]] << 4);
        if (n & 1)
            packed[pairs] = kCodes.code[states[n - 1]];
    }
    // Vectors of binary digits, eight to a byte, leftmost in the top bit:
    // each byte becomes four bytes of two codes.
    // Writes up to three bytes past the value.
    void packBits(const uint8_t* bits, size_t n, uint8_t* packed) {
        const size_t bytes = (n + 7) / 8;
        for (size_t i = 0; i < bytes; ++i)
            std::memcpy(packed + 4 * i, kBitPairs.pairs[bits[i]], 4);
        if (n & 1)
            packed[n / 2] &= 0x0F;
    }

    // Counts a value change; the writer's lock is taken once per many.
    void count() { ++m_result.transitions; }

    bool m_firstBlock = true;
    int64_t m_dumpStart = 0;  // start of the first block
    int64_t m_latest = 0;
    int64_t m_lastBlockTime = 0;
    std::vector<int64_t> m_times;          // of the block, femtoseconds
    const ImportHooks* m_hooks = nullptr;  // during readValues
    std::vector<Position> m_positions;     // by handle - 1; set for the handles of m_touched only
    std::vector<uint64_t> m_touched;       // handles of the block's position table, in order
    std::vector<std::pair<uint64_t, uint64_t>> m_aliases;  // handle, handle it repeats
    std::vector<uint8_t> m_timeBytes, m_unpacked;
    // Decoded values on their way to the writer.
    struct Stopped {};
    OrderedPipeline<RunSet>* m_sets = nullptr;
    std::unique_ptr<RunSet> m_filling;  // by the decoding thread
    uint64_t m_fillingPlace = 0;
    std::vector<WdbWriter::Run> m_runs;
};

}  // namespace

// A file written with its whole content compressed (a type byte, the section
// length, the length of the content, then the content as a gzip stream): the
// content goes into a temporary file without a name, which is mapped.
std::unique_ptr<MappedFile> unwrap(const MappedFile& file, const std::string& path) {
    auto fail = [&path](uint64_t offset, const std::string& what) {
        throw FstImportError(path + ": byte " + std::to_string(offset) + ": " + what, offset);
    };
    const uint8_t* p = file.data();
    auto u64 = [p](size_t at) {
        uint64_t v = 0;
        for (size_t i = 0; i < 8; ++i)
            v = v << 8 | p[at + i];
        return v;
    };
    if (file.size() < 17)
        fail(0, "compressed wrapper shorter than its header");
    const uint64_t length = u64(1), content = u64(9);
    if (length < 16 || length > file.size() - 1)
        fail(1, "compressed wrapper of " + std::to_string(length) +
                    " bytes beyond the end of the file");
    const uint64_t packed = length - 16;
    if (content > packed * kMaxRatio + 64)
        fail(9, "compressed wrapper claiming " + std::to_string(content) + " bytes from " +
                    std::to_string(packed));
    std::string dir = "/tmp";
    if (const char* t = std::getenv("TMPDIR"))
        if (*t)
            dir = t;
    FileDescriptor fd(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd) {
        std::string name = dir + "/fst-unpacked.XXXXXX";
        fd.reset(::mkstemp(&name[0]));
        if (!fd)
            throw std::runtime_error("Cannot create a temporary file in " + dir + ": " +
                                     std::strerror(errno));
        ::unlink(name.c_str());
    }
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        throw std::runtime_error("Cannot unpack " + path + ": zlib failed to start");
    struct Ender {
        z_stream& z;
        ~Ender() { inflateEnd(&z); }
    } ender{z};
    std::vector<uint8_t> buffer(1u << 20);
    z.next_in = const_cast<uint8_t*>(p + 17);
    uint64_t in = packed, out = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const uInt step = static_cast<uInt>(std::min<uint64_t>(in, 1u << 30));
        z.avail_in += step;
        in -= step;
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_in == 0 && in))
            fail(17 + (packed - in - z.avail_in), "damaged compressed wrapper");
        const size_t made = buffer.size() - z.avail_out;
        if (made > content - out)
            fail(9, "compressed wrapper holding more than the " + std::to_string(content) +
                        " bytes it claims");
        for (size_t done = 0; done < made;) {
            const ssize_t n = ::pwrite(fd.get(), buffer.data() + done, made - done,
                                       static_cast<off_t>(out + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("Cannot unpack " + path + " into " + dir + ": " +
                                         std::strerror(errno));
            done += static_cast<size_t>(n);
        }
        out += made;
        if (rc != Z_STREAM_END && made == 0 && z.avail_in == 0 && in == 0)
            fail(file.size(), "compressed wrapper ending early");
    }
    if (out != content)
        fail(9, "compressed wrapper holding " + std::to_string(out) + " bytes, not the " +
                    std::to_string(content) + " it claims");
    return std::make_unique<MappedFile>(std::move(fd), path, true);
}

FstImportResult importFst(const std::string& fstPath, const std::string& wdbPath,
                          const FstProgress& progress, const ImportHooks& hooks) {
    std::unique_ptr<MappedFile> mapped =
        std::make_unique<MappedFile>(FileDescriptor::openForReading(fstPath), fstPath, true);
    std::string name = fstPath;
    if (mapped->size() > 0 && mapped->data()[0] == kWrapped) {
        mapped = unwrap(*mapped, fstPath);
        name += " (unpacked)";  // offsets in messages are those of the content
    }
    const MappedFile& file = *mapped;
    WdbWriter out(wdbPath, true);
    FstValues importer(name, file, out, progress);
    importer.readHeader();
    if (hooks.declared)
        hooks.declared(out);
    FstImportResult result = importer.readValues(hooks);
    out.finish();
    return result;
}

}  // namespace Tolvan
