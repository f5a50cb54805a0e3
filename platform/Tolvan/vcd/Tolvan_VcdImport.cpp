#include <Tolvan/VcdImport.h>

#include <Osk_Common/ThreadSafety.h>
#include <Tolvan/WdbWriter.h>

#include "Tolvan_InputFile.h"
#include "vcd/Tolvan_VcdSyntax.h"
#include "wdb/Tolvan_WdbBlocks.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Tolvan {

namespace {

constexpr size_t kHeaderBuffer = 1u << 20;     // bytes read at a time for the declarations
constexpr size_t kChunkSize = 1u << 19;        // bytes of value changes parsed as one part
constexpr uint64_t kBatchTransitions = 65536;  // appended under one hold of the writer's lock
constexpr size_t kInFlight = 4;                // parts read ahead of the writer, at most
constexpr uint64_t kProgressStep = 16u << 20;  // bytes between progress calls
constexpr size_t kMaxToken = 64u << 20;
constexpr size_t kMaxQuoted = 40;  // characters of input quoted in a message
constexpr uint32_t kMaxWidth = 1u << 24;

struct SpaceTable {
    bool space[256] = {};
    SpaceTable() {
        for (unsigned char c : {' ', '\n', '\t', '\r', '\f', '\v'})
            space[c] = true;
    }
};
const SpaceTable kSpace;

inline bool isSpace(char c) {
    return kSpace.space[static_cast<unsigned char>(c)];
}

// Input text as shown in a message: at most a short excerpt, with control
// characters, quotes and bytes beyond ASCII escaped, so that a huge token or
// a terminal escape sequence never reaches the user raw.
std::string quote(const char* text, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    const size_t shown = std::min(n, kMaxQuoted);
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127 && c != '\\' && c != '\'') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (shown < n)
        out += "... (" + std::to_string(n) + " bytes)";
    return out;
}
std::string quote(const std::string& text) {
    return quote(text.data(), text.size());
}

[[noreturn]] void raise(const std::string& file, uint64_t line, const std::string& what) {
    throw VcdImportError(file + ":" + std::to_string(line) + ": " + what, line);
}

// Reads a file in large pieces; `carry` bytes at the front of the buffer are
// kept from the previous read.
// A vector whose new elements are left as they are: buffers that are read
// into or written over at once need no zeroing first.
template <typename T> struct UninitAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitAllocator<U>; };
    UninitAllocator() = default;
    template <typename U> UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T> using Buffer = std::vector<T, UninitAllocator<T>>;

bool readMore(int fd, const std::string& name, Buffer<char>& buffer, size_t& used) {
    if (used == buffer.size())
        buffer.resize(buffer.size() * 2);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error("Cannot read " + name + ": " + std::strerror(errno));
        used += static_cast<size_t>(n);
        return n > 0;
    }
}

// Whitespace-separated tokens of the declarations, with line numbers. What
// is left in its buffer after $enddefinitions starts the value changes.
class Tokenizer {
public:
    Tokenizer(int fd, const std::string& name)
        : m_fd(fd)
        , m_name(name)
        , m_buffer(kHeaderBuffer) {}

    // False at the end of the input.
    bool next(const char*& token, size_t& length) {
        for (;;) {
            const char* buf = m_buffer.data();
            while (m_pos < m_end && isSpace(buf[m_pos])) {
                m_line += buf[m_pos] == '\n';
                ++m_pos;
            }
            if (m_pos < m_end) {
                size_t start = m_pos;
                while (m_pos < m_end && !isSpace(buf[m_pos]))
                    ++m_pos;
                if (m_pos < m_end || m_eof) {
                    token = m_buffer.data() + start;
                    length = m_pos - start;
                    return true;
                }
                m_pos = start;  // the token may go on in the next piece
            }
            if (m_eof)
                return false;
            fill();
        }
    }
    uint64_t line() const { return m_line; }
    uint64_t bytesRead() const { return m_read; }
    [[noreturn]] void fail(const std::string& what) const { raise(m_name, m_line, what); }
    [[noreturn]] void failAt(uint64_t line, const std::string& what) const {
        raise(m_name, line, what);
    }
    // The bytes read but not yet tokenized.
    Buffer<char> rest() const {
        return Buffer<char>(m_buffer.begin() + static_cast<ptrdiff_t>(m_pos),
                            m_buffer.begin() + static_cast<ptrdiff_t>(m_end));
    }
    bool atEof() const { return m_eof; }

private:
    void fill() {
        size_t keep = m_end - m_pos;
        if (keep && m_pos)
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, keep);
        m_pos = 0;
        m_end = keep;
        if (m_end == m_buffer.size() && m_buffer.size() >= kMaxToken)
            fail("a token longer than " + std::to_string(kMaxToken) + " bytes");
        const size_t before = m_end;
        m_eof = !readMore(m_fd, m_name, m_buffer, m_end);
        m_read += m_end - before;
    }

    int m_fd;
    std::string m_name;
    Buffer<char> m_buffer;
    size_t m_pos = 0, m_end = 0;
    bool m_eof = false;
    uint64_t m_line = 1;
    uint64_t m_read = 0;
};

enum class Kind : uint8_t { Bits, Real, Text };

struct Code {
    Kind kind = Kind::Bits;
    bool event = false;  // its values in $dumpvars and the like are no triggers
    uint32_t width = 1;
    uint32_t signal = 0;  // writer signal
};

bool equals(const char* token, size_t length, const char* word) {
    return std::strlen(word) == length && std::memcmp(token, word, length) == 0;
}

// Identifier codes: those of up to three printable characters index a table,
// longer ones a map. Read-only once the declarations are done, so that the
// parsing threads share it.
class CodeTable {
public:
    const Code* find(const char* s, size_t n) const {
        if (n <= 3 && isShort(s, n)) {
            const uint32_t k = key(s, n);
            return k < m_table.size() && m_table[k] ? &m_codes[m_table[k] - 1] : nullptr;
        }
        auto it = m_long.find(std::string(s, n));
        return it == m_long.end() ? nullptr : &m_codes[it->second];
    }
    uint32_t indexOf(const Code* c) const { return static_cast<uint32_t>(c - m_codes.data()); }
    size_t size() const { return m_codes.size(); }
    const Code& at(uint32_t i) const { return m_codes[i]; }
    void add(const std::string& code, const Code& c) {
        m_codes.push_back(c);
        if (code.size() <= 3 && isShort(code.data(), code.size())) {
            if (m_table.empty())
                m_table.assign(95u * 95u * 95u + 95u * 95u + 95u + 1, 0);
            m_table[key(code.data(), code.size())] = static_cast<uint32_t>(m_codes.size());
        } else {
            m_long[code] = static_cast<uint32_t>(m_codes.size() - 1);
        }
    }

private:
    static bool isShort(const char* s, size_t n) {
        bool ok = true;
        for (size_t i = 0; i < n; ++i)
            ok = ok && static_cast<unsigned char>(s[i]) > 32 &&
                 static_cast<unsigned char>(s[i]) < 127;
        return ok;
    }
    static uint32_t key(const char* s, size_t n) {
        uint32_t k = 0;
        for (size_t i = 0; i < n; ++i)
            k = k * 95 + static_cast<uint32_t>(static_cast<unsigned char>(s[i]) - 32);
        return k;
    }

    std::vector<Code> m_codes;
    std::vector<uint32_t> m_table;  // short code: index + 1 into m_codes
    std::unordered_map<std::string, uint32_t> m_long;
};

// ---------------------------------------------------------------------------
// Value changes. The section is cut at line ends into parts that are parsed
// independently (on as many threads as there are cores) into compact
// operations, then handed to the writer one part after the other, in file
// order: the result is the same whatever the number of threads.

struct Op {
    uint32_t code;  // index of the identifier code, or kTimeOp
    uint32_t at;    // offset of the value in Part::data, or index in Part::times
};
constexpr uint32_t kTimeOp = UINT32_MAX;

struct TimeMark {
    int64_t time;
    size_t offset;  // of the time token in the part, for messages
};

// Where a part ends in the middle of a command, the next part is parsed again
// from this state.
struct ParseState {
    bool inComment = false;
    bool inDump = false;  // between $dumpvars (or $dumpall, ...) and its $end
    std::string pending;  // a value still waiting for its identifier code
    size_t pendingOffset = 0;
    bool clean() const { return !inComment && !inDump && pending.empty(); }
    bool operator==(const ParseState& o) const {
        return inComment == o.inComment && inDump == o.inDump && pending == o.pending;
    }
};

struct Part {
    Buffer<char> text;
    uint64_t offset = 0;   // of the part in the file
    bool last = false;     // the end of the file
    bool tooLong = false;  // reading stopped at a token too long to take
    // Parse results.
    ParseState start;
    Buffer<Op> ops;
    Buffer<uint8_t> data;
    std::vector<TimeMark> times;
    uint64_t newlines = 0;
    bool failed = false;
    size_t errorOffset = 0;  // where in text
    std::string error;
    ParseState end;
    // The values sorted by identifier code, each code's in file order, with
    // their times: what goes to the writer, a signal at a time.
    struct Run {
        uint32_t code;
        uint32_t first;  // in runTimes
        uint32_t count;
        uint32_t offset;  // in runValues
    };
    std::vector<Run> runs;
    Buffer<int64_t> runTimes;  // kBeforeFirstMark before the part's first time
    Buffer<uint8_t> runValues;
    size_t backwards = SIZE_MAX;  // the first time earlier than the one before it
};

// The time of the values before a part's first time: the last time of the
// part before, known only when the parts before are applied.
constexpr int64_t kBeforeFirstMark = INT64_MIN;

struct ParseContext {
    const CodeTable& codes;
    int64_t scale;  // femtoseconds per VCD time unit
};

// The value in a logic variable of a real number: rounded to the nearest
// integer (halves away from zero) and its low `width` bits kept in two's
// complement, as when a real is assigned to a vector. Infinities and NaN have
// no such value.
bool realToCodes(double d, uint32_t width, uint8_t* codes) {
    if (!std::isfinite(d))
        return false;
    const double r = std::round(d);
    const bool negative = r < 0;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(r), &exponent);  // |r| = mantissa * 2^exponent
    const uint64_t m = static_cast<uint64_t>(std::ldexp(mantissa, 53));  // exact: 53 bits
    const int shift = exponent - 53;                                     // |r| = m * 2^shift
    // Bit i of |r|, least significant first (with shift < 0 the low -shift
    // bits of m are zero: r is whole).
    auto bit = [&](uint32_t i) -> bool {
        const int64_t k = static_cast<int64_t>(i) - shift;
        return k >= 0 && k < 64 && ((m >> k) & 1);
    };
    bool carry = true;  // two's complement: invert and add one
    for (uint32_t i = 0; i < width; ++i) {
        bool b = bit(i);
        if (negative) {
            const bool inv = !b;
            b = inv != carry;
            carry = inv && carry;
        }
        codes[width - 1 - i] = b ? Wdb::k1 : Wdb::k0;
    }
    return true;
}

// Line ends of a part, eight bytes at a time: a byte equal to '\n' is a zero
// byte of w ^ 0x0A..., whose top bit the sum below leaves clear.
uint64_t countNewlines(const char* p, const char* end) {
    uint64_t count = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t x = w ^ 0x0A0A0A0A0A0A0A0Aull;
        const uint64_t t = ((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x;
        // One bit per line end, summed across the bytes by a multiplication.
        count += (((~t & 0x8080808080808080ull) >> 7) * 0x0101010101010101ull) >> 56;
    }
    for (; p < end; ++p)
        count += *p == '\n';
    return count;
}

class Parser {
public:
    explicit Parser(const ParseContext& ctx)
        : m_ctx(ctx) {}

    void parse(Part& p) {
        // Every operation takes two bytes of text at least, and its separator:
        // the operations are written into room made for the most there can be.
        p.ops.resize(p.text.size() / 2 + 4);
        m_op = p.ops.data();
        struct Trim {
            Part& p;
            Op*& op;
            ~Trim() { p.ops.resize(static_cast<size_t>(op - p.ops.data())); }
        } trim{p, m_op};
        p.data.clear();
        p.times.clear();
        p.failed = false;
        p.error.clear();
        const char* const base = p.text.data();
        const char* const end = base + p.text.size();
        p.newlines = countNewlines(base, end);
        if (p.tooLong)
            return;
        m_part = &p;
        m_base = base;
        const char* pos = base;
        ParseState state = p.start;
        const char* t;
        size_t n;
        if (state.inComment && !skipComment(pos, end)) {
            p.end = state;
            return;
        }
        state.inComment = false;
        m_inDump = state.inDump;
        if (!state.pending.empty()) {
            if (!nextToken(pos, end, t, n)) {
                p.end = state;
                return;
            }
            if (!valueWithCode(state.pending.data(), state.pending.size(), t, n))
                return;
        }
        p.end = ParseState();
        const auto finish = [&] { p.end.inDump = m_inDump; };
        while (nextToken(pos, end, t, n)) {
            switch (t[0]) {
            case '#': {
                uint64_t v = 0;
                if (n < 2)
                    return fail(t, "time without digits");
                const uint64_t limit = static_cast<uint64_t>(INT64_MAX) / m_ctx.scale;
                for (size_t i = 1; i < n; ++i) {
                    const unsigned d = static_cast<unsigned>(t[i] - '0');
                    if (d > 9)
                        return fail(t, "bad time '" + quote(t, n) + "'");
                    if (v > (limit - d) / 10)
                        return fail(t, "time '" + quote(t, n) + "' out of range");
                    v = v * 10 + d;
                }
                *m_op++ = {kTimeOp, static_cast<uint32_t>(p.times.size())};
                p.times.push_back(
                    {static_cast<int64_t>(v) * m_ctx.scale, static_cast<size_t>(t - base)});
                break;
            }
            case '0':
            case '1':
            case 'x':
            case 'X':
            case 'z':
            case 'Z':
            case 'u':
            case 'U':
            case 'w':
            case 'W':
            case 'l':
            case 'L':
            case 'h':
            case 'H':
            case '-': {
                if (n < 2)
                    return fail(t, "value '" + quote(t, n) + "' without identifier code");
                const Code* c = m_ctx.codes.find(t + 1, n - 1);
                if (!c)
                    return fail(t, "unknown identifier code '" + quote(t + 1, n - 1) + "'");
                if (c->kind != Kind::Bits)
                    return fail(t, "logic value for a variable of another type");
                if (c->event && m_inDump)
                    break;  // the state of an event, not a trigger
                if (c->width == 1) {
                    *m_op++ = {m_ctx.codes.indexOf(c), static_cast<uint32_t>(p.data.size())};
                    p.data.push_back(Wdb::logicCode(t[0]));
                } else if (!bits(*c, t, t, 1)) {
                    return;
                }
                break;
            }
            case 'b':
            case 'B':
            case 'r':
            case 'R':
            case 's':
            case 'S': {
                const char* id;
                size_t idn;
                if (!nextToken(pos, end, id, idn)) {
                    if (p.last)
                        return fail(t, "value '" + quote(t, n) + "' without identifier code");
                    p.end.pending.assign(t, n);  // its code is in the next part
                    p.end.pendingOffset = static_cast<size_t>(t - base);
                    return finish();
                }
                if (!valueWithCode(t, n, id, idn))
                    return;
                break;
            }
            case '$':
                if (equals(t, n, "$dumpvars") || equals(t, n, "$dumpon") ||
                    equals(t, n, "$dumpoff") || equals(t, n, "$dumpall")) {
                    m_inDump = true;  // their values follow as ordinary changes
                    break;
                }
                if (equals(t, n, "$end")) {
                    m_inDump = false;
                    break;
                }
                if (equals(t, n, "$comment")) {
                    if (!skipComment(pos, end)) {
                        if (p.last)
                            return fail(t, "missing $end after $comment");
                        p.end.inComment = true;
                        return finish();
                    }
                    break;
                }
                return fail(t, "unexpected '" + quote(t, n) + "'");
            default:
                return fail(t, "unexpected '" + quote(t, n) + "'");
            }
        }
        finish();
    }

private:
    static bool nextToken(const char*& pos, const char* end, const char*& t, size_t& n) {
        while (pos < end && isSpace(*pos))
            ++pos;
        if (pos == end)
            return false;
        t = pos;
        // Long tokens (vector values) are passed eight bytes at a time while
        // none of them is a control character or a space (below 0x21).
        while (end - pos >= 8) {
            uint64_t w;
            std::memcpy(&w, pos, 8);
            if ((w - 0x2121212121212121ull) & ~w & 0x8080808080808080ull)
                break;
            pos += 8;
        }
        while (pos < end && !isSpace(*pos))
            ++pos;
        n = static_cast<size_t>(pos - t);
        return true;
    }
    // Past the $end of a comment; false when the part ends first.
    static bool skipComment(const char*& pos, const char* end) {
        const char* t;
        size_t n;
        while (nextToken(pos, end, t, n))
            if (equals(t, n, "$end"))
                return true;
        return false;
    }

    void fail(const char* where, const std::string& what) {
        // A value carried over from the part before is reported at its start.
        const bool carried = where < m_base || where > m_base + m_part->text.size();
        m_part->failed = true;
        m_part->errorOffset = carried ? 0 : static_cast<size_t>(where - m_base);
        m_part->error = what;
    }

    // "b0101 !", "r1.5 #", "shello $".
    bool valueWithCode(const char* t, size_t n, const char* id, size_t idn) {
        const Code* c = m_ctx.codes.find(id, idn);
        if (!c) {
            fail(id, "unknown identifier code '" + quote(id, idn) + "'");
            return false;
        }
        Part& p = *m_part;
        const char kind = static_cast<char>(t[0] | 0x20);
        if (c->event && m_inDump)
            return true;  // the state of an event, not a trigger
        if (kind == 'b') {
            if (c->kind != Kind::Bits) {
                fail(t, "vector value for a variable of another type");
                return false;
            }
            if (n < 2) {
                fail(t, "vector value without bits");
                return false;
            }
            return bits(*c, t, t + 1, n - 1);
        }
        if (kind == 's') {
            if (c->kind != Kind::Text) {
                fail(t, "string value for a variable of another type");
                return false;
            }
            *m_op++ = {m_ctx.codes.indexOf(c), static_cast<uint32_t>(p.data.size())};
            const uint32_t len = static_cast<uint32_t>(n - 1);
            p.data.insert(p.data.end(), reinterpret_cast<const uint8_t*>(&len),
                          reinterpret_cast<const uint8_t*>(&len) + 4);
            p.data.insert(p.data.end(), t + 1, t + n);
            return true;
        }
        // A real number: the common forms parsed in place, the rest (a sign
        // before the digits, hexadecimal, out of range) as strtod reads them.
        double d = 0;
        const std::from_chars_result quick = std::from_chars(t + 1, t + n, d);
        if (quick.ec != std::errc() || quick.ptr != t + n || n < 2) {
            m_number.assign(t + 1, n - 1);
            char* endp = nullptr;
            d = std::strtod(m_number.c_str(), &endp);
            if (m_number.empty() || *endp) {
                fail(t, "bad real value '" + quote(t + 1, n - 1) + "'");
                return false;
            }
        }
        if (c->kind == Kind::Text) {
            fail(t, "real value for a string variable");
            return false;
        }
        *m_op++ = {m_ctx.codes.indexOf(c), static_cast<uint32_t>(p.data.size())};
        if (c->kind == Kind::Real) {
            // As the writer takes them: the bits of the double, least significant first.
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            const size_t at = p.data.size();
            p.data.resize(at + 8);
            Wdb::putU64(p.data.data() + at, bits);
            return true;
        }
        m_codes.resize(c->width);
        if (!realToCodes(d, c->width, m_codes.data())) {
            --m_op;
            fail(t, "real value '" + quote(t + 1, n - 1) + "' does not fit the " +
                        std::to_string(c->width) + "-bit variable");
            return false;
        }
        pack(*c, m_codes.data());
        return true;
    }

    // Packs a vector value, extended on the left by the VCD rules.
    bool bits(const Code& c, const char* token, const char* bits, size_t n) {
        if (n > c.width) {
            // Leading zeros beyond the width are harmless; other bits are not.
            const size_t extra = n - c.width;
            for (size_t i = 0; i < extra; ++i)
                if (bits[i] != '0') {
                    fail(token, "vector value wider than its variable");
                    return false;
                }
            bits += extra;
            n = c.width;
        }
        m_codes.resize(c.width + 1);
        uint8_t* codes = m_codes.data();
        const uint8_t first = Wdb::logicCode(bits[0]);
        const uint8_t pad = first == Wdb::kX || first == Wdb::kZ ? first : Wdb::k0;
        const size_t fill = c.width - n;
        std::memset(codes, pad, fill);
        uint8_t bad = 0;
        size_t i = 0;
        // Values of 0 and 1, the most common, go eight characters at a time:
        // '0' and '1' are 0011000x, their codes 0000001x.
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, bits + i, 8);
            if ((w & 0xFEFEFEFEFEFEFEFEull) != 0x3030303030303030ull)
                break;
            const uint64_t eight = (w & 0x0101010101010101ull) + 0x0202020202020202ull;
            std::memcpy(codes + fill + i, &eight, 8);
        }
        for (; i < n; ++i) {
            const uint8_t code = Wdb::logicCode(bits[i]);
            bad |= code;
            codes[fill + i] = code;
        }
        if (bad > 15)
            for (size_t k = 0; k < n; ++k)
                if (Wdb::logicCode(bits[k]) > 8) {
                    fail(token, "bad bit '" + quote(bits + k, 1) + "' in vector value");
                    return false;
                }
        *m_op++ = {m_ctx.codes.indexOf(&c), static_cast<uint32_t>(m_part->data.size())};
        pack(c, codes);
        return true;
    }
    // One code per state to two per byte, leftmost state in the low nibble.
    void pack(const Code& c, const uint8_t* codes) {
        Buffer<uint8_t>& data = m_part->data;
        const size_t at = data.size();
        data.resize(at + (c.width + 1) / 2);
        uint8_t* out = data.data() + at;
        uint32_t i = 0;
        // Eight codes (a byte each, below 16) to four bytes at a time.
        for (; i + 8 <= c.width; i += 8) {
            uint64_t x;
            std::memcpy(&x, codes + i, 8);
            x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
            x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
            const uint32_t four = static_cast<uint32_t>(x | (x >> 16));
            std::memcpy(out + i / 2, &four, 4);
        }
        for (; i + 1 < c.width; i += 2)
            out[i / 2] = static_cast<uint8_t>(codes[i] | (codes[i + 1] << 4));
        if (c.width & 1)
            out[c.width / 2] = codes[c.width - 1];
    }

    const ParseContext& m_ctx;
    Part* m_part = nullptr;
    Op* m_op = nullptr;  // where the next operation goes
    const char* m_base = nullptr;
    std::vector<uint8_t> m_codes;
    std::string m_number;
    bool m_inDump = false;
};

// Sorts a parsed part's values by identifier code, each code's in file order,
// with their times (a counting sort over the codes the part touches). The
// writer then takes a signal's values at once, and appends do not jump from
// signal to signal: with thousands of signals nearly every jump waits for
// memory. The order depends on the part alone, so the result file does not
// depend on the number of threads.
class Sorter {
public:
    void sort(Part& p, size_t codes) {
        if (m_position.size() < codes) {
            m_position.assign(codes, 0);
            m_offset.assign(codes, 0);
        }
        p.runs.clear();
        p.backwards = SIZE_MAX;
        m_touched.clear();
        const Buffer<Op>& ops = p.ops;
        const size_t dataEnd = p.data.size();
        // Counts and bytes per code. A value's bytes reach the next value's
        // (values are in the data in the order of their operations).
        uint32_t values = 0;
        uint32_t pending = kTimeOp;
        uint32_t pendingAt = 0;
        for (const Op& op : ops) {
            if (op.code == kTimeOp)
                continue;
            if (pending != kTimeOp)
                m_offset[pending] += op.at - pendingAt;
            if (m_position[op.code]++ == 0)
                m_touched.push_back(op.code);
            pending = op.code;
            pendingAt = op.at;
            ++values;
        }
        if (pending != kTimeOp)
            m_offset[pending] += static_cast<uint32_t>(dataEnd - pendingAt);
        std::sort(m_touched.begin(), m_touched.end());
        uint32_t first = 0, offset = 0;
        for (uint32_t code : m_touched) {
            const uint32_t count = m_position[code], bytes = m_offset[code];
            p.runs.push_back({code, first, count, offset});
            m_position[code] = first;
            m_offset[code] = offset;
            first += count;
            offset += bytes;
        }
        p.runTimes.resize(values);
        p.runValues.resize(offset);
        int64_t* const times = p.runTimes.data();
        uint8_t* const out = p.runValues.data();
        const uint8_t* const data = p.data.data();
        int64_t time = kBeforeFirstMark;
        pending = kTimeOp;
        int64_t pendingTime = 0;
        const auto place = [&](uint32_t code, uint32_t at, uint32_t size, int64_t t) {
            times[m_position[code]++] = t;
            uint8_t* to = out + m_offset[code];
            if (size == 1)
                *to = data[at];
            else
                std::memcpy(to, data + at, size);
            m_offset[code] += size;
        };
        for (const Op& op : ops) {
            if (op.code == kTimeOp) {
                const int64_t t = p.times[op.at].time;
                if (t < time && p.backwards == SIZE_MAX)
                    p.backwards = op.at;
                time = t;
                continue;
            }
            if (pending != kTimeOp)
                place(pending, pendingAt, op.at - pendingAt, pendingTime);
            pending = op.code;
            pendingAt = op.at;
            pendingTime = time;
        }
        if (pending != kTimeOp)
            place(pending, pendingAt, static_cast<uint32_t>(dataEnd - pendingAt), pendingTime);
        for (uint32_t code : m_touched)
            m_position[code] = m_offset[code] = 0;
    }

private:
    std::vector<uint32_t> m_position;  // per code: count, then where its next value goes
    std::vector<uint32_t> m_offset;    // per code: bytes, then where its next value's go
    std::vector<uint32_t> m_touched;   // the codes of the part
};

// ---------------------------------------------------------------------------
// Declarations: scopes and variables are gathered into a tree first, so that
// a scope opened again adds to the first one, variables declared before any
// scope get one, and no two objects of a scope share a name.

struct PendingVar {
    std::string type;
    uint32_t size = 0;
    std::string code;
    std::string name;
    std::string range;
    uint64_t line = 0;
};

struct ScopeNode {
    std::string name, kind;
    std::vector<uint32_t> children;  // scope nodes
    std::vector<uint32_t> vars;      // indices of PendingVar
    std::unordered_map<std::string, uint32_t> childByName;
};

// Variables declared outside any scope go into a top scope of this name.
const char kRootScope[] = "root";

class Importer {
public:
    Importer(int fd, const std::string& name, WdbWriter& out, const VcdProgress& progress,
             uint64_t total, unsigned threads, const ImportHooks& hooks)
        : m_fd(fd)
        , m_name(name)
        , m_in(fd, name)
        , m_out(out)
        , m_progress(progress)
        , m_total(total)
        , m_threads(threads)
        , m_hooks(hooks) {
        m_out.setPrecision(0);  // without $timescale the unit is 1 fs
    }

    VcdImportResult run() {
        header();
        values();
        m_out.setLatestTime(m_time);
        VcdImportResult r;
        r.bytes = m_bytes;
        r.signals = m_signals;
        r.transitions = m_transitions;
        return r;
    }

private:
    std::string token() {
        const char* t;
        size_t n;
        if (!m_in.next(t, n))
            m_in.fail("unexpected end of file");
        return std::string(t, n);
    }
    // Tokens up to $end.
    std::vector<std::string> untilEnd(const char* what) {
        std::vector<std::string> list;
        const char* t;
        size_t n;
        const uint64_t start = m_in.line();
        for (;;) {
            if (!m_in.next(t, n))
                m_in.failAt(start, std::string("missing $end after ") + what);
            if (equals(t, n, "$end"))
                return list;
            list.emplace_back(t, n);
        }
    }

    void timescale(const std::vector<std::string>& words) {
        Vcd::Timescale timescale;
        std::string text, unit;
        switch (Vcd::parseTimescale(words, timescale, text, unit)) {
        case Vcd::TimescaleFault::Number:
            m_in.fail("bad $timescale '" + quote(text) + "': the number must be 1, 10 or 100");
        case Vcd::TimescaleFault::Unit:
            m_in.fail("bad $timescale '" + quote(text) + "': unknown unit '" + quote(unit) + "'");
        case Vcd::TimescaleFault::None:
            break;
        }
        m_precision = timescale.exponent;
        m_out.setPrecision(m_precision);
        m_scale = timescale.scale;
    }

    uint32_t childScope(uint32_t parent, const std::string& name, const std::string& kind) {
        ScopeNode& p = m_nodes[parent];
        auto it = p.childByName.find(name);
        if (it != p.childByName.end())
            return it->second;  // opened again: the same scope
        const uint32_t index = static_cast<uint32_t>(m_nodes.size());
        m_nodes[parent].childByName.emplace(name, index);
        m_nodes[parent].children.push_back(index);
        ScopeNode node;
        node.name = name;
        node.kind = kind;
        m_nodes.push_back(std::move(node));
        return index;
    }

    void header() {
        m_nodes.emplace_back();  // node 0: above the top scopes
        std::vector<uint32_t> open{0};
        for (;;) {
            std::string t = token();
            if (t == "$enddefinitions") {
                untilEnd("$enddefinitions");
                break;
            }
            if (t == "$date" || t == "$version" || t == "$comment") {
                untilEnd(t.c_str());
            } else if (t == "$timescale") {
                timescale(untilEnd("$timescale"));
            } else if (t == "$scope") {
                std::vector<std::string> w = untilEnd("$scope");
                if (w.size() != 2)
                    m_in.fail("$scope needs a kind and a name");
                open.push_back(childScope(open.back(), w[1], w[0]));
            } else if (t == "$upscope") {
                untilEnd("$upscope");
                if (open.size() == 1)
                    m_in.fail("$upscope without $scope");
                open.pop_back();
            } else if (t == "$var") {
                std::vector<std::string> w = untilEnd("$var");
                if (w.size() < 4)
                    m_in.fail("$var needs a type, a size, an identifier code and a name");
                // The name is every word after the code but a last one that is a
                // range: a name with blanks in it (a VHDL extended identifier,
                // a CR inside) stays one name.
                size_t nameEnd = w.size();
                if (w.size() > 4 && w.back().size() > 2 && w.back().front() == '[' &&
                    w.back().back() == ']')
                    --nameEnd;
                PendingVar v;
                v.type = w[0];
                v.code = w[2];
                v.name = w[3];
                for (size_t k = 4; k < nameEnd; ++k)
                    v.name += " " + w[k];
                v.line = m_in.line();
                checkType(v);
                char* endp = nullptr;
                errno = 0;
                const unsigned long long size = std::strtoull(w[1].c_str(), &endp, 10);
                // Strings and reals have no bits: some tools write size 0 for them.
                const bool sizeless = v.type == "string" || isReal(v.type);
                if (w[1].empty() || *endp || w[1][0] == '-' || errno == ERANGE ||
                    size > kMaxWidth || (size == 0 && !sizeless))
                    m_in.fail("bad size '" + quote(w[1]) + "' of $var " + quote(w[3]));
                v.size = static_cast<uint32_t>(size);
                if (nameEnd < w.size())
                    v.range = w.back();
                else if (v.name.size() > 1 && v.name.back() == ']' &&
                         v.name.find('[') != std::string::npos && v.name[0] != '\\') {
                    v.range = v.name.substr(v.name.find('['));  // "name[7:0]" written as one word
                    v.name.erase(v.name.find('['));
                }
                uint32_t scope = open.back();
                if (scope == 0)  // before any scope
                    scope = childScope(0, kRootScope, "module");
                m_nodes[scope].vars.push_back(static_cast<uint32_t>(m_vars.size()));
                m_vars.push_back(std::move(v));
            } else {
                m_in.fail("unexpected '" + quote(t) + "' in the declarations");
            }
        }
        declare();
    }

    static constexpr const char* kRealTypes[] = {"real", "realtime", "shortreal", "real_parameter"};
    static constexpr const char* kInts[] = {"integer", "int", "shortint", "longint", "byte"};
    static constexpr const char* kLogic[] = {
        "wire",   "reg",       "tri",   "tri0",    "tri1",    "triand",  "trior",
        "trireg", "wand",      "wor",   "supply0", "supply1", "uwire",   "logic",
        "bit",    "parameter", "event", "time",    "port",    "sparray", "enum"};

    static bool isReal(const std::string& type) {
        for (const char* r : kRealTypes)
            if (type == r)
                return true;
        return false;
    }

    void checkType(const PendingVar& v) const {
        bool known = v.type == "string" || isReal(v.type);
        for (const char* l : kLogic)
            known = known || v.type == l;
        for (const char* i : kInts)
            known = known || v.type == i;
        if (!known)
            m_in.fail("unknown variable type '" + quote(v.type) + "' of $var " + quote(v.name));
    }

    // "[7:0]" or "[3]"; false when it is neither or a bound does not fit.
    static bool parseRange(const std::string& text, long long& a, long long& b, bool& single) {
        if (text.size() < 3 || text.front() != '[' || text.back() != ']')
            return false;
        const char* p = text.c_str() + 1;
        char* endp = nullptr;
        errno = 0;
        a = std::strtoll(p, &endp, 10);
        if (endp == p || errno == ERANGE)
            return false;
        if (*endp == ']') {
            single = true;
            b = a;
            return endp + 1 == text.c_str() + text.size();
        }
        if (*endp != ':')
            return false;
        p = endp + 1;
        b = std::strtoll(p, &endp, 10);
        single = false;
        return endp != p && errno != ERANGE && *endp == ']' &&
               endp + 1 == text.c_str() + text.size();
    }

    WdbWriter::TypeId typeFor(const PendingVar& v, Kind& kind, bool& scalarName) {
        scalarName = false;
        if (isReal(v.type)) {
            kind = Kind::Real;
            return m_out.realType(v.type);
        }
        if (v.type == "string") {
            kind = Kind::Text;
            return m_out.stringType(v.type);
        }
        kind = Kind::Bits;
        for (const char* i : kInts)
            if (v.type == i && v.size <= 64)
                return m_out.integerType(static_cast<int>(v.size), v.type);
        int64_t left = static_cast<int64_t>(v.size) - 1, right = 0;
        long long a = 0, b = 0;
        bool single = false;
        if (!v.range.empty() && parseRange(v.range, a, b, single)) {
            if (single) {
                scalarName = v.size == 1;  // one bit of a vector: "name[3]"
            } else {
                // The distance of the bounds, without overflow.
                const uint64_t span = a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                            : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
                if (span < kMaxWidth && span + 1 == v.size) {
                    left = a;
                    right = b;
                }
            }
        }
        if (v.size == 1 && (v.range.empty() || scalarName))
            return m_out.logicType(v.type);
        return m_out.vectorType(left, right, v.type);
    }

    // A name not yet used in the scope: a variable whose name is taken (by
    // another variable or by a scope; "a/b" beside a scope "a" holding "b")
    // gets "~2", "~3", ... after its name.
    std::string uniqueName(uint32_t scope, const std::string& name,
                           std::unordered_map<std::string, uint32_t>& used) const {
        auto taken = [&](const std::string& n) {
            if (used.count(n) || m_nodes[scope].childByName.count(n))
                return true;
            // A name with slashes reads as a path into the child scopes.
            size_t start = 0, slash;
            uint32_t at = scope;
            while ((slash = n.find('/', start)) != std::string::npos) {
                auto it = m_nodes[at].childByName.find(n.substr(start, slash - start));
                if (it == m_nodes[at].childByName.end())
                    return false;
                at = it->second;
                start = slash + 1;
            }
            if (at == scope)
                return false;
            const std::string leaf = n.substr(start);
            if (m_nodes[at].childByName.count(leaf))
                return true;
            for (uint32_t v : m_nodes[at].vars)
                if (m_vars[v].name == leaf || (m_vars[v].name + m_vars[v].range) == leaf)
                    return true;
            return false;
        };
        if (!taken(name))
            return name;
        uint32_t& count = used[name];
        for (;;) {
            const std::string candidate = name + "~" + std::to_string(++count + 1);
            if (!taken(candidate))
                return candidate;
        }
    }

    // Declares the tree depth first, without recursion: hierarchies can be deep.
    void declare() {
        std::vector<std::pair<uint32_t, size_t>> walk;  // node, next child
        for (uint32_t top : m_nodes[0].children) {
            walk.push_back({top, 0});
            openScope(top);
            while (!walk.empty()) {
                auto& [node, next] = walk.back();
                if (next < m_nodes[node].children.size()) {
                    const uint32_t child = m_nodes[node].children[next++];
                    walk.push_back({child, 0});
                    openScope(child);
                } else {
                    m_out.endScope();
                    walk.pop_back();
                }
            }
        }
        m_out.prepare();
        for (uint32_t signal : m_events)
            m_out.keepRepeats(signal);
        if (m_hooks.declared)
            m_hooks.declared(m_out);
    }

    void openScope(uint32_t node) {
        const ScopeNode& s = m_nodes[node];
        m_out.beginScope(s.name, s.kind);
        std::unordered_map<std::string, uint32_t> used;
        for (uint32_t index : s.vars) {
            const PendingVar& v = m_vars[index];
            Kind kind;
            bool scalarName;
            WdbWriter::TypeId type = typeFor(v, kind, scalarName);
            const std::string name = uniqueName(node, scalarName ? v.name + v.range : v.name, used);
            used.emplace(name, 0);
            const uint32_t width = kind == Kind::Bits ? v.size : 0;
            const Code* existing = m_codes.find(v.code.data(), v.code.size());
            ++m_signals;
            if (existing) {
                if (existing->kind != kind || existing->width != width)
                    m_in.failAt(v.line, "identifier code '" + quote(v.code) +
                                            "' shared by variables of different sizes");
                m_out.addAlias(name, type, existing->signal);
                continue;
            }
            Code c;
            c.kind = kind;
            c.width = width;
            c.signal = m_out.addSignal(name, type);
            if (v.type == "event") {
                c.event = true;
                m_events.push_back(c.signal);
            }
            m_codes.add(v.code, c);
        }
    }

    // Reads the next part: up to the last line end of a piece of the file.
    bool readPart(Part& p) {
        if (m_readEof && m_carry.empty())
            return false;
        // A part is the file from its start up to the last line end (or other
        // space) in its first kChunkSize bytes, however the reads come, so
        // where parts are cut depends on the file alone, and so does the order
        // in which their values are appended. The part keeps its own buffer:
        // its room stays from part to part.
        size_t used = m_carry.size();
        size_t limit = kChunkSize;  // the bytes the part may hold; doubled for a long token
        p.text.resize(std::max(used, limit));
        std::copy(m_carry.begin(), m_carry.end(), p.text.begin());
        m_carry.clear();
        p.offset = m_readOffset;
        size_t cut = 0;
        for (;;) {
            while (!m_readEof && used < limit) {
                const size_t before = used;
                m_readEof = !readMore(m_fd, m_name, p.text, used);
                m_bytes += used - before;
            }
            const size_t end = std::min(used, limit);
            if (m_readEof && used <= limit) {
                cut = used;
                break;
            }
            const size_t from = end > kChunkSize / 2 ? end - kChunkSize / 2 : 0;
            const void* nl = ::memrchr(p.text.data() + from, '\n', end - from);
            if (nl) {
                cut = static_cast<size_t>(static_cast<const char*>(nl) - p.text.data()) + 1;
                break;
            }
            for (size_t i = end; i-- > from;)
                if (isSpace(p.text[i])) {
                    cut = i + 1;
                    break;
                }
            if (cut)
                break;
            if (end >= kMaxToken) {
                // Reported when the parts before are applied, on the line it is in.
                p.text.resize(used);
                p.tooLong = p.last = true;
                m_readEof = true;
                m_carry.clear();
                return true;
            }
            limit *= 2;
            if (p.text.size() < limit)
                p.text.resize(limit);
        }
        m_carry.assign(p.text.begin() + static_cast<ptrdiff_t>(cut),
                       p.text.begin() + static_cast<ptrdiff_t>(used));
        p.text.resize(cut);
        m_readOffset += cut;
        p.last = m_readEof && m_carry.empty();
        return true;
    }

    // The line of a byte of a part being applied.
    uint64_t lineOf(const Part& p, size_t offset) const {
        return m_line + static_cast<uint64_t>(std::count(
                            p.text.data(), p.text.data() + std::min(offset, p.text.size()), '\n'));
    }

    // Hands a parsed part to the writer.
    void apply(Part& p) {
        if (p.tooLong)
            raise(m_name,
                  m_line + static_cast<uint64_t>(std::count(p.text.begin(), p.text.end(), '\n')),
                  "a token longer than " + std::to_string(kMaxToken) + " bytes");
        if (!(m_state == p.start)) {
            // The part before ended in the middle of a command: parse again
            // from there (rare: a comment or a value split across lines).
            p.start = m_state;
            Parser(*m_ctx).parse(p);
            m_sorter.sort(p, m_codes.size());
        }
        if (!p.times.empty() && p.times.front().time < m_time)
            timeBackwards(p, 0);
        if (p.backwards != SIZE_MAX)
            timeBackwards(p, p.backwards);
        const int64_t before = m_time;
        if (!m_batch)
            m_batch = std::make_unique<WdbWriter::Batch>(m_out);
        for (const Part::Run& r : p.runs) {
            int64_t* t = p.runTimes.data() + r.first;
            for (uint32_t k = 0; k < r.count && t[k] == kBeforeFirstMark; ++k)
                t[k] = before;
            const Code& c = m_codes.at(r.code);
            const uint8_t* v = p.runValues.data() + r.offset;
            if (c.kind == Kind::Text) {
                for (uint32_t k = 0; k < r.count; ++k) {
                    uint32_t len;
                    std::memcpy(&len, v, 4);
                    m_out.appendText(c.signal, t[k],
                                     std::string(reinterpret_cast<const char*>(v) + 4, len));
                    v += 4 + len;
                }
            } else {
                m_runs.push_back({c.signal, r.count, t, v});
            }
            m_transitions += r.count;
            if (m_transitions >= m_batchEnd) {  // the writer's lock, once per many
                m_out.appendRuns(m_runs);
                m_runs.clear();
                m_batch.reset();
                m_batch = std::make_unique<WdbWriter::Batch>(m_out);
                m_batchEnd = m_transitions + kBatchTransitions;
            }
        }
        m_out.appendRuns(m_runs);
        m_runs.clear();
        if (!p.times.empty())
            m_time = p.times.back().time;
        if (p.failed)
            raise(m_name, lineOf(p, p.errorOffset), p.error);
        m_state = p.end;
        if (p.last && !m_state.clean())
            raise(m_name, lineOf(p, m_state.pendingOffset),
                  m_state.inComment
                      ? "missing $end after $comment"
                      : "value '" + quote(m_state.pending) + "' without identifier code");
        m_line += p.newlines;
        if (m_progress && p.offset + p.text.size() >= m_nextProgress) {
            m_progress(std::min(p.offset + p.text.size(), m_total), m_total);
            m_nextProgress = p.offset + p.text.size() + kProgressStep;
        }
        if (m_hooks
                .reached) {  // readers wait for the writer's lock: let them in until the next part
            m_batch.reset();
            m_hooks.reached(m_time);
        }
    }

    // Whether the values applied pass the time the caller needs.
    bool passedStop() const { return m_time > m_hooks.stopAfter; }

    [[noreturn]] void timeBackwards(const Part& p, size_t mark) {
        const TimeMark& m = p.times[mark];
        const char* t = p.text.data() + m.offset;
        size_t n = 0;
        while (m.offset + n < p.text.size() && !isSpace(t[n]))
            ++n;
        raise(m_name, lineOf(p, m.offset), "time '" + quote(t, n) + "' goes backwards");
    }

    void values() {
        ParseContext ctx{m_codes, m_scale};
        m_ctx = &ctx;
        m_line = m_in.line();
        m_carry = m_in.rest();
        m_readEof = m_in.atEof();
        m_bytes = m_in.bytesRead();
        m_readOffset = m_bytes - m_carry.size();
        m_nextProgress = kProgressStep;
        m_batch = std::make_unique<WdbWriter::Batch>(m_out);
        if (m_threads <= 1)
            valuesInOrder();
        else
            valuesInParallel();
        m_batch.reset();
        if (m_progress)
            m_progress(m_bytes, m_total);
    }

    void valuesInOrder() {
        Parser parser(*m_ctx);
        Part p;
        while (readPart(p)) {
            p.start = m_state;
            parser.parse(p);
            m_sorter.sort(p, m_codes.size());
            apply(p);
            if (passedStop())
                break;
        }
    }

    // Worker threads read parts in turn and parse them; this thread applies
    // them in file order. At most kInFlight parts wait, which bounds memory.
    void valuesInParallel() {
        struct Shared {
            Osk_Common::Mutex mutex;  // protects every field below
            std::condition_variable changed;
            std::deque<std::unique_ptr<Part>> done;  // by sequence, from `applied`
            std::vector<std::unique_ptr<Part>> spare;
            uint64_t nextRead = 0, applied = 0;
            bool end = false, stop = false;
            std::exception_ptr error;
        } sh;
        Osk_Common::Mutex readMutex;  // one worker reads the file at a time
        auto worker = [&] {
            Parser parser(*m_ctx);
            Sorter sorter;
            for (;;) {
                std::unique_ptr<Part> part;
                uint64_t seq;
                {
                    Osk_Common::UniqueLock lock(sh.mutex);
                    lock.wait(sh.changed, [&] {
                        return sh.stop || sh.end || sh.nextRead < sh.applied + kInFlight;
                    });
                    if (sh.stop || sh.end)
                        return;
                    if (!sh.spare.empty()) {
                        part = std::move(sh.spare.back());
                        sh.spare.pop_back();
                    }
                }
                if (!part)
                    part = std::make_unique<Part>();
                bool got;
                {
                    Osk_Common::LockGuard read(readMutex);
                    try {
                        got = readPart(*part);
                    } catch (...) {
                        Osk_Common::LockGuard lock(sh.mutex);
                        if (!sh.error)
                            sh.error = std::current_exception();
                        sh.end = true;
                        sh.changed.notify_all();
                        return;
                    }
                    Osk_Common::LockGuard lock(sh.mutex);
                    seq = sh.nextRead;
                    if (got)
                        ++sh.nextRead;
                    else
                        sh.end = true;
                }
                if (!got) {
                    sh.changed.notify_all();
                    return;
                }
                part->start = ParseState();
                parser.parse(*part);
                sorter.sort(*part, m_codes.size());
                Osk_Common::LockGuard lock(sh.mutex);
                const size_t slot = static_cast<size_t>(seq - sh.applied);
                if (sh.done.size() <= slot)
                    sh.done.resize(slot + 1);
                sh.done[slot] = std::move(part);
                sh.changed.notify_all();
            }
        };
        std::vector<std::thread> workers;
        struct Joiner {
            Shared& sh;
            std::vector<std::thread>& workers;
            ~Joiner() {
                {
                    Osk_Common::LockGuard lock(sh.mutex);
                    sh.stop = true;
                }
                sh.changed.notify_all();
                for (std::thread& t : workers)
                    t.join();
            }
        } joiner{sh, workers};
        for (unsigned i = 0; i < m_threads; ++i)
            workers.emplace_back(worker);
        for (;;) {
            std::unique_ptr<Part> part;
            {
                Osk_Common::UniqueLock lock(sh.mutex);
                lock.wait(sh.changed, [&] {
                    return (!sh.done.empty() && sh.done.front()) ||
                           (sh.end && sh.applied == sh.nextRead);
                });
                if (sh.done.empty() || !sh.done.front()) {
                    if (sh.error)
                        std::rethrow_exception(sh.error);
                    break;
                }
                part = std::move(sh.done.front());
                sh.done.pop_front();
                ++sh.applied;  // the slots of the parts after move down with it
            }
            apply(*part);
            if (passedStop())
                break;
            Osk_Common::LockGuard lock(sh.mutex);
            part->ops.clear();
            sh.spare.push_back(std::move(part));
            sh.changed.notify_all();
        }
    }

    int m_fd;
    std::string m_name;
    Tokenizer m_in;
    WdbWriter& m_out;
    std::unique_ptr<WdbWriter::Batch> m_batch;
    const VcdProgress& m_progress;
    uint64_t m_total;
    unsigned m_threads;
    const ImportHooks& m_hooks;
    int m_precision = 0;
    int64_t m_scale = 1;  // femtoseconds per VCD time unit
    int64_t m_time = 0;
    CodeTable m_codes;
    Sorter m_sorter;  // for parts parsed again
    std::vector<WdbWriter::Run> m_runs;
    uint64_t m_batchEnd = kBatchTransitions;
    std::vector<ScopeNode> m_nodes;
    std::vector<PendingVar> m_vars;
    std::vector<uint32_t> m_events;  // signals of event variables
    uint64_t m_signals = 0, m_transitions = 0;
    // Reading and applying the value changes.
    const ParseContext* m_ctx = nullptr;
    Buffer<char> m_carry;  // read after the last cut
    bool m_readEof = false;
    uint64_t m_readOffset = 0;  // of the next part in the file
    uint64_t m_bytes = 0;       // read so far
    uint64_t m_line = 1;        // of the start of the next part to apply
    uint64_t m_nextProgress = 0;
    ParseState m_state;  // at the end of the parts applied
};

}  // namespace

VcdImportResult importVcd(const std::string& vcdPath, const std::string& wdbPath,
                          const VcdProgress& progress, unsigned threads, const ImportHooks& hooks) {
    const FileDescriptor owner = FileDescriptor::openForReading(vcdPath);
    const int fd = owner.get();
    struct stat st;
    uint64_t total = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    WdbWriter out(wdbPath, true);
    Importer importer(fd, vcdPath, out, progress, total, threads, hooks);
    VcdImportResult result = importer.run();
    out.finish();
    return result;
}

}  // namespace Tolvan
