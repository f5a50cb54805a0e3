#pragma once
// The value changes of a VCD: text cut into parts at line ends is parsed into compact
// operations, sorted by variable, and applied to the writer part after part in file
// order. Shared by the import (which parses parts on many threads) and the followed
// VCD of a live run (which parses what the simulator has written so far).

#include "vcd/Tolvan_VcdSyntax.h"
#include "wdb/Tolvan_WdbBlocks.h"

#include <Tolvan/WdbWriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tolvan {
namespace Vcd {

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
inline bool realToCodes(double d, uint32_t width, uint8_t* codes) {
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
inline uint64_t countNewlines(const char* p, const char* end) {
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
                if ((c->event && m_inDump) || c->dropped)
                    break;  // the state of an event, not a trigger; a value not kept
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
            return c->dropped || bits(*c, t, t + 1, n - 1);
        }
        if (kind == 's') {
            if (c->kind != Kind::Text) {
                fail(t, "string value for a variable of another type");
                return false;
            }
            if (c->dropped)
                return true;
            *m_op++ = {m_ctx.codes.indexOf(c), static_cast<uint32_t>(p.data.size())};
            const uint32_t len = static_cast<uint32_t>(n - 1);
            p.data.insert(p.data.end(), reinterpret_cast<const uint8_t*>(&len),
                          reinterpret_cast<const uint8_t*>(&len) + 4);
            p.data.insert(p.data.end(), t + 1, t + n);
            return true;
        }
        if (c->dropped)
            return true;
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
        if (m_touched.size() * 16 < codes) {
            std::sort(m_touched.begin(), m_touched.end());
        } else {
            // Most codes are in the part (a mesh of small cells): a pass over
            // them all costs less than the sort.
            m_touched.clear();
            for (uint32_t code = 0; code < codes; ++code)
                if (m_position[code])
                    m_touched.push_back(code);
        }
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

// The in-order step of the values: parts, parsed or not, are handed over in file
// order and go to the writer; time, line and the state of a command cut by a part's
// end carry from one to the next. What is wrong in a part is raised when it is
// applied, after the values before it.
class ValueApplier {
public:
    // `line`: of the first part's start.
    ValueApplier(const std::string& name, WdbWriter& out, const CodeTable& codes, int64_t scale,
                 uint64_t line);
    ~ValueApplier();
    ValueApplier(const ValueApplier&) = delete;
    ValueApplier& operator=(const ValueApplier&) = delete;

    const ParseContext& context() const { return m_ctx; }
    size_t codes() const { return m_ctx.codes.size(); }
    // Parses a part that starts where the parts applied so far end.
    void parse(Part& p);
    // Appends a part's values. A part parsed from a clean start where the one before
    // ended in the middle of a command is parsed again first.
    void apply(Part& p);
    // Lets readers of the writer in: the writer's lock is held from the first apply on.
    void release() { m_batch.reset(); }

    int64_t time() const { return m_time; }  // the latest time applied
    uint64_t transitions() const { return m_transitions; }

private:
    uint64_t lineOf(const Part& p, size_t offset) const;
    [[noreturn]] void timeBackwards(const Part& p, size_t mark) const;

    std::string m_name;
    WdbWriter& m_out;
    ParseContext m_ctx;
    Parser m_parser;  // for parts parsed in order or again
    Sorter m_sorter;
    std::unique_ptr<WdbWriter::Batch> m_batch;
    std::vector<WdbWriter::Run> m_runs;
    uint64_t m_batchEnd;
    uint64_t m_transitions = 0;
    int64_t m_time = 0;
    uint64_t m_line;     // of the start of the next part to apply
    ParseState m_state;  // at the end of the parts applied
};

}  // namespace Vcd
}  // namespace Tolvan
