#include <Tolvan/VcdImport.h>

#include <Tolvan/WdbWriter.h>

#include "wdb/Tolvan_WdbBlocks.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Tolvan {

namespace {

constexpr size_t kBufferSize = 4u << 20;       // bytes read at a time
constexpr uint64_t kProgressStep = 16u << 20;  // bytes between progress calls
constexpr size_t kMaxToken = 64u << 20;

struct SpaceTable {
    bool space[256] = {};
    SpaceTable() {
        for (unsigned char c : {' ', '\n', '\t', '\r', '\f', '\v'})
            space[c] = true;
    }
};
const SpaceTable kSpace;

// Whitespace-separated tokens of a file read in chunks, with line numbers.
class Tokenizer {
public:
    Tokenizer(int fd, const std::string& name)
        : m_fd(fd)
        , m_name(name)
        , m_buffer(kBufferSize) {}

    // False at the end of the input.
    bool next(const char*& token, size_t& length) {
        for (;;) {
            const char* buf = m_buffer.data();
            while (m_pos < m_end) {
                unsigned char c = static_cast<unsigned char>(buf[m_pos]);
                if (!kSpace.space[c])
                    break;
                m_line += c == '\n';
                ++m_pos;
            }
            if (m_pos < m_end) {
                size_t start = m_pos;
                while (m_pos < m_end && !kSpace.space[static_cast<unsigned char>(buf[m_pos])])
                    ++m_pos;
                if (m_pos < m_end || m_eof) {
                    token = m_buffer.data() + start;
                    length = m_pos - start;
                    return true;
                }
                m_pos = start;  // the token may go on in the next chunk
            }
            if (m_eof)
                return false;
            fill();
        }
    }
    uint64_t line() const { return m_line; }
    uint64_t bytesRead() const { return m_read; }
    [[noreturn]] void fail(const std::string& what) const { failAt(m_line, what); }
    [[noreturn]] void failAt(uint64_t line, const std::string& what) const {
        throw VcdImportError(m_name + ":" + std::to_string(line) + ": " + what, line);
    }

private:
    void fill() {
        size_t keep = m_end - m_pos;
        if (keep && m_pos)
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, keep);
        m_pos = 0;
        m_end = keep;
        if (m_end == m_buffer.size()) {
            if (m_buffer.size() >= kMaxToken)
                fail("a token longer than " + std::to_string(kMaxToken) + " bytes");
            m_buffer.resize(m_buffer.size() * 2);
        }
        for (;;) {
            ssize_t n = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error("Cannot read " + m_name + ": " + std::strerror(errno));
            if (n == 0)
                m_eof = true;
            m_end += static_cast<size_t>(n);
            m_read += static_cast<uint64_t>(n);
            return;
        }
    }

    int m_fd;
    std::string m_name;
    std::vector<char> m_buffer;
    size_t m_pos = 0, m_end = 0;
    bool m_eof = false;
    uint64_t m_line = 1;
    uint64_t m_read = 0;
};

enum class Kind { Bits, Real, Text };

struct Code {
    Kind kind = Kind::Bits;
    uint32_t width = 1;
    uint32_t signal = 0;  // writer signal
};

struct PendingVar {
    std::string scopePath;
    std::string type;
    uint32_t size;
    std::string code;
    std::string name;
    std::string range;
    uint64_t line = 0;
};

bool equals(const char* token, size_t length, const char* word) {
    return std::strlen(word) == length && std::memcmp(token, word, length) == 0;
}

class Importer {
public:
    Importer(Tokenizer& in, WdbWriter& out, const VcdProgress& progress, uint64_t total)
        : m_in(in)
        , m_out(out)
        , m_progress(progress)
        , m_total(total) {
        m_out.setPrecision(0);  // without $timescale the unit is 1 fs
    }

    VcdImportResult run() {
        header();
        values();
        m_out.setLatestTime(m_time);
        VcdImportResult r;
        r.bytes = m_in.bytesRead();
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
        std::string text;
        for (const std::string& w : words)
            text += w;
        size_t digits = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        const std::string number = text.substr(0, digits), unit = text.substr(digits);
        int magnitude;
        if (number == "1")
            magnitude = 0;
        else if (number == "10")
            magnitude = 1;
        else if (number == "100")
            magnitude = 2;
        else
            m_in.fail("bad $timescale '" + text + "': the number must be 1, 10 or 100");
        static const struct {
            const char* unit;
            int exponent;
        } kUnits[] = {{"fs", 0}, {"ps", 3}, {"ns", 6}, {"us", 9}, {"ms", 12}, {"s", 15}};
        for (const auto& u : kUnits)
            if (unit == u.unit) {
                m_precision = u.exponent + magnitude;
                m_out.setPrecision(m_precision);
                m_scale = 1;
                for (int i = 0; i < m_precision; ++i)
                    m_scale *= 10;
                return;
            }
        m_in.fail("bad $timescale '" + text + "': unknown unit '" + unit + "'");
    }

    void header() {
        std::vector<std::string> scopes;
        std::vector<PendingVar> vars;
        std::vector<std::pair<int, std::string>>
            events;  // +1 scope (kind, name), -1 upscope, 0 var index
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
                events.emplace_back(1, w[0] + " " + w[1]);
                scopes.push_back(w[1]);
            } else if (t == "$upscope") {
                untilEnd("$upscope");
                if (scopes.empty())
                    m_in.fail("$upscope without $scope");
                scopes.pop_back();
                events.emplace_back(-1, std::string());
            } else if (t == "$var") {
                std::vector<std::string> w = untilEnd("$var");
                if (w.size() < 4 || w.size() > 5)
                    m_in.fail("$var needs a type, a size, an identifier code and a name");
                if (scopes.empty())
                    m_in.fail("$var outside any $scope");
                PendingVar v;
                v.type = w[0];
                char* endp = nullptr;
                unsigned long size = std::strtoul(w[1].c_str(), &endp, 10);
                if (w[1].empty() || *endp || size == 0 || size > (1u << 24))
                    m_in.fail("bad size '" + w[1] + "' of $var " + w[3]);
                v.size = static_cast<uint32_t>(size);
                v.code = w[2];
                v.name = w[3];
                if (w.size() == 5)
                    v.range = w[4];
                else if (v.name.size() > 1 && v.name.back() == ']' &&
                         v.name.find('[') != std::string::npos && v.name[0] != '\\') {
                    v.range = v.name.substr(v.name.find('['));  // "name[7:0]" written as one word
                    v.name.erase(v.name.find('['));
                }
                v.line = m_in.line();
                checkType(v);
                events.emplace_back(0, std::to_string(vars.size()));
                vars.push_back(std::move(v));
            } else {
                m_in.fail("unexpected '" + t + "' in the declarations");
            }
        }
        declare(events, vars);
    }

    static constexpr const char* kRealTypes[] = {"real", "realtime", "shortreal", "real_parameter"};
    static constexpr const char* kInts[] = {"integer", "int", "shortint", "longint", "byte"};
    static constexpr const char* kLogic[] = {
        "wire",   "reg",       "tri",   "tri0",    "tri1",    "triand",  "trior",
        "trireg", "wand",      "wor",   "supply0", "supply1", "uwire",   "logic",
        "bit",    "parameter", "event", "time",    "port",    "sparray", "enum"};

    void checkType(const PendingVar& v) const {
        bool known = v.type == "string";
        for (const char* l : kLogic)
            known = known || v.type == l;
        for (const char* i : kInts)
            known = known || v.type == i;
        for (const char* r : kRealTypes)
            known = known || v.type == r;
        if (!known)
            m_in.fail("unknown variable type '" + v.type + "' of $var " + v.name);
    }

    WdbWriter::TypeId typeFor(const PendingVar& v, Kind& kind, bool& scalarName) {
        scalarName = false;
        for (const char* r : kRealTypes)
            if (v.type == r) {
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
        int64_t left = v.size - 1, right = 0;
        if (!v.range.empty()) {
            long a = 0, b = 0;
            char tail = 0;
            if (std::sscanf(v.range.c_str(), "[%ld:%ld%c", &a, &b, &tail) == 3 && tail == ']') {
                if (static_cast<uint64_t>(a > b ? a - b : b - a) + 1 == v.size) {
                    left = a;
                    right = b;
                }
            } else if (std::sscanf(v.range.c_str(), "[%ld%c", &a, &tail) == 2 && tail == ']' &&
                       v.size == 1) {
                scalarName = true;  // one bit of a vector: "name[3]"
            }
        }
        if (v.size == 1 && (v.range.empty() || scalarName))
            return m_out.logicType(v.type);
        return m_out.vectorType(left, right, v.type);
    }

    void declare(const std::vector<std::pair<int, std::string>>& events,
                 const std::vector<PendingVar>& vars) {
        for (const auto& e : events) {
            if (e.first == 1) {
                size_t sp = e.second.find(' ');
                m_out.beginScope(e.second.substr(sp + 1), e.second.substr(0, sp));
                continue;
            }
            if (e.first == -1) {
                m_out.endScope();
                continue;
            }
            const PendingVar& v = vars[std::strtoul(e.second.c_str(), nullptr, 10)];
            Kind kind;
            bool scalarName;
            WdbWriter::TypeId type = typeFor(v, kind, scalarName);
            std::string name = scalarName ? v.name + v.range : v.name;
            uint32_t width = kind == Kind::Bits ? v.size : 0;
            Code* existing = findCode(v.code.data(), v.code.size());
            ++m_signals;
            if (existing) {
                if (existing->kind != kind || existing->width != width)
                    m_in.failAt(v.line, "identifier code '" + v.code +
                                            "' shared by variables of different sizes");
                m_out.addAlias(name, type, existing->signal);
                continue;
            }
            Code c;
            c.kind = kind;
            c.width = width;
            c.signal = m_out.addSignal(name, type);
            addCode(v.code, c);
        }
        m_out.prepare();  // scopes left open at $enddefinitions end here
    }

    // Identifier codes of up to three characters index a table; longer ones a map.
    static uint32_t shortKey(const char* s, size_t n) {
        uint32_t k = 0;
        for (size_t i = 0; i < n; ++i)
            k = k * 95 + static_cast<uint32_t>(static_cast<unsigned char>(s[i]) - 32);
        return k;
    }
    Code* findCode(const char* s, size_t n) {
        if (n <= 3) {
            uint32_t k = shortKey(s, n);
            bool ok = true;
            for (size_t i = 0; i < n; ++i)
                ok = ok && static_cast<unsigned char>(s[i]) > 32 &&
                     static_cast<unsigned char>(s[i]) < 127;
            if (ok && k < m_table.size() && m_table[k] != 0)
                return &m_codes[m_table[k] - 1];
            if (ok)
                return nullptr;
        }
        auto it = m_long.find(std::string(s, n));
        return it == m_long.end() ? nullptr : &m_codes[it->second];
    }
    void addCode(const std::string& code, const Code& c) {
        m_codes.push_back(c);
        bool ok = code.size() <= 3;
        for (char ch : code)
            ok = ok && static_cast<unsigned char>(ch) > 32 && static_cast<unsigned char>(ch) < 127;
        if (ok) {
            if (m_table.empty())
                m_table.assign(95u * 95u * 95u + 95u * 95u + 95u + 1, 0);
            m_table[shortKey(code.data(), code.size())] = static_cast<uint32_t>(m_codes.size());
        } else {
            m_long[code] = static_cast<uint32_t>(m_codes.size() - 1);
        }
    }
    Code& code(const char* s, size_t n) {
        Code* c = findCode(s, n);
        if (!c)
            m_in.fail("unknown identifier code '" + std::string(s, n) + "'");
        return *c;
    }

    void values() {
        m_batch = std::make_unique<WdbWriter::Batch>(m_out);
        const char* t;
        size_t n;
        uint64_t nextProgress = kProgressStep;
        while (m_in.next(t, n)) {
            if (m_progress && m_in.bytesRead() >= nextProgress) {
                m_progress(m_in.bytesRead(), m_total);
                nextProgress = m_in.bytesRead() + kProgressStep;
            }
            switch (t[0]) {
            case '#': {
                uint64_t v = 0;
                if (n < 2)
                    m_in.fail("time without digits");
                for (size_t i = 1; i < n; ++i) {
                    unsigned d = static_cast<unsigned>(t[i] - '0');
                    if (d > 9)
                        m_in.fail("bad time '" + std::string(t, n) + "'");
                    if (v > (static_cast<uint64_t>(INT64_MAX) / m_scale - d) / 10)
                        m_in.fail("time '" + std::string(t, n) + "' out of range");
                    v = v * 10 + d;
                }
                int64_t time = static_cast<int64_t>(v) * m_scale;
                if (time < m_time)
                    m_in.fail("time '" + std::string(t, n) + "' goes backwards");
                m_time = time;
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
                    m_in.fail("value '" + std::string(t, n) + "' without identifier code");
                Code& c = code(t + 1, n - 1);
                if (c.kind != Kind::Bits)
                    m_in.fail("logic value for a variable of another type");
                if (c.width == 1) {
                    const uint8_t packed = Wdb::logicCode(t[0]);
                    m_out.appendPackedLogic(c.signal, m_time, &packed);
                } else {
                    appendBits(c, t, 1);  // a scalar value for a vector: extended
                }
                count();
                break;
            }
            case 'b':
            case 'B': {
                const char* bits = t + 1;
                const size_t nbits = n - 1;
                std::string& saved = m_saved;  // the next token may reuse the buffer
                saved.assign(bits, nbits);
                const char* id;
                size_t idn;
                if (!m_in.next(id, idn))
                    m_in.fail("vector value without identifier code");
                Code& c = code(id, idn);
                if (c.kind != Kind::Bits)
                    m_in.fail("vector value for a variable of another type");
                if (saved.empty())
                    m_in.fail("vector value without bits");
                appendBits(c, saved.data(), saved.size());
                count();
                break;
            }
            case 'r':
            case 'R': {
                std::string number(t + 1, n - 1);
                const char* id;
                size_t idn;
                if (!m_in.next(id, idn))
                    m_in.fail("real value without identifier code");
                Code& c = code(id, idn);
                char* endp = nullptr;
                double d = std::strtod(number.c_str(), &endp);
                if (number.empty() || *endp)
                    m_in.fail("bad real value '" + number + "'");
                if (c.kind == Kind::Real)
                    m_out.appendReal(c.signal, m_time, d);
                else if (c.kind == Kind::Bits)
                    m_out.appendNumber(c.signal, m_time,
                                       static_cast<uint64_t>(static_cast<int64_t>(d)));
                else
                    m_in.fail("real value for a string variable");
                count();
                break;
            }
            case 's':
            case 'S': {
                std::string text(t + 1, n - 1);
                const char* id;
                size_t idn;
                if (!m_in.next(id, idn))
                    m_in.fail("string value without identifier code");
                Code& c = code(id, idn);
                if (c.kind != Kind::Text)
                    m_in.fail("string value for a variable of another type");
                m_out.appendText(c.signal, m_time, text);
                count();
                break;
            }
            case '$':
                if (equals(t, n, "$dumpvars") || equals(t, n, "$dumpon") ||
                    equals(t, n, "$dumpoff") || equals(t, n, "$dumpall") || equals(t, n, "$end"))
                    break;  // their values follow as ordinary changes
                if (equals(t, n, "$comment")) {
                    untilEnd("$comment");
                    break;
                }
                m_in.fail("unexpected '" + std::string(t, n) + "'");
            default:
                m_in.fail("unexpected '" + std::string(t, n) + "'");
            }
        }
        m_batch.reset();
        if (m_progress)
            m_progress(m_in.bytesRead(), m_total);
    }

    // Packs a vector value, extended on the left by the VCD rules.
    void appendBits(const Code& c, const char* bits, size_t n) {
        if (n > c.width) {
            // Leading zeros beyond the width are harmless; other bits are not.
            size_t extra = n - c.width;
            for (size_t i = 0; i < extra; ++i)
                if (bits[i] != '0')
                    m_in.fail("vector value wider than its variable");
            bits += extra;
            n = c.width;
        }
        if (m_packed.size() < c.width + 1)
            m_packed.resize(c.width + 1);
        uint8_t* codes = m_packed.data();  // one code per state first, packed in place after
        const uint8_t first = Wdb::logicCode(bits[0]);
        const uint8_t pad = first == Wdb::kX || first == Wdb::kZ ? first : Wdb::k0;
        const size_t fill = c.width - n;
        std::memset(codes, pad, fill);
        uint8_t bad = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t code = Wdb::logicCode(bits[i]);
            bad |= code;
            codes[fill + i] = code;
        }
        if (bad > 15)
            for (size_t i = 0; i < n; ++i)
                if (Wdb::logicCode(bits[i]) > 8)
                    m_in.fail("bad bit '" + std::string(1, bits[i]) + "' in vector value");
        codes[c.width] = 0;
        for (size_t i = 0; i < c.width; i += 2)
            codes[i / 2] = static_cast<uint8_t>(codes[i] | (codes[i + 1] << 4));
        m_out.appendPackedLogic(c.signal, m_time, codes);
    }

    // Counts a value change; the writer's lock is taken once per many.
    void count() {
        if (++m_transitions % 65536 == 0) {
            m_batch.reset();
            m_batch = std::make_unique<WdbWriter::Batch>(m_out);
        }
    }

    Tokenizer& m_in;
    WdbWriter& m_out;
    std::unique_ptr<WdbWriter::Batch> m_batch;
    std::vector<uint8_t> m_packed;
    std::string m_saved;
    const VcdProgress& m_progress;
    uint64_t m_total;
    int m_precision = 0;
    int64_t m_scale = 1;  // femtoseconds per VCD time unit
    int64_t m_time = 0;
    std::vector<Code> m_codes;
    std::vector<uint32_t> m_table;  // short code: index + 1 into m_codes
    std::unordered_map<std::string, uint32_t> m_long;
    uint64_t m_signals = 0, m_transitions = 0;
};

}  // namespace

VcdImportResult importVcd(const std::string& vcdPath, const std::string& wdbPath,
                          const VcdProgress& progress) {
    int fd = ::open(vcdPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Cannot open " + vcdPath + ": " + std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    uint64_t total = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    Tokenizer in(fd, vcdPath);
    WdbWriter out(wdbPath, true);
    Importer importer(in, out, progress, total);
    VcdImportResult result = importer.run();
    out.finish();
    return result;
}

}  // namespace Tolvan
