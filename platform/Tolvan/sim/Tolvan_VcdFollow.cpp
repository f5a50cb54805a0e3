#include "sim/Tolvan_VcdFollow.h"

#include "engine/Tolvan_EngineTime.h"
#include "vcd/Tolvan_VcdSyntax.h"

#include <Tolvan/WdbWriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Tolvan {
namespace Sim {

using Engine::formatTime;

namespace {

constexpr size_t kReadChunk = 1 << 20;
// How often a growing file is looked at for more data.
constexpr auto kFilePoll = std::chrono::milliseconds(10);

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr const char* kRealTypes[] = {"real", "realtime", "shortreal", "real_parameter"};
constexpr const char* kInts[] = {"integer", "int", "shortint", "longint", "byte"};

bool oneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

}  // namespace

VcdFollow::~VcdFollow() {
    if (m_fd >= 0)
        ::close(m_fd);
}

[[noreturn]] void VcdFollow::fail(const std::string& what) const {
    // The line of the token at fault: the blanks before it are passed.
    size_t at = m_pos;
    while (at < m_buf.size() && isBlank(m_buf[at]))
        ++at;
    const uint64_t line =
        m_line + static_cast<uint64_t>(std::count(
                     m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    throw std::runtime_error(m_path + ":" + std::to_string(line) + ": " + what);
}

void VcdFollow::open(const std::string& vcdPath, std::chrono::milliseconds bound) {
    m_path = vcdPath;
    // The simulator may not have made its dump yet: it is waited for. Not
    // blocking: opening a named pipe would otherwise wait for its writer.
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        m_fd = ::open(vcdPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0)
            break;
        if (errno != ENOENT || std::chrono::steady_clock::now() >= end)
            throw std::runtime_error("cannot open " + vcdPath + ": " + std::strerror(errno));
        std::this_thread::sleep_for(kFilePoll);
    }
    struct stat st;
    m_fifo = ::fstat(m_fd, &st) == 0 && S_ISFIFO(st.st_mode);
    for (;;) {
        const bool more = read();
        if (header())
            break;
        if (!more)
            fail("the dump ended before its $enddefinitions");
        if (std::chrono::steady_clock::now() >= end)
            throw std::runtime_error("no complete VCD header arrived in " + vcdPath + " within " +
                                     std::to_string(bound.count() / 1000) + " s");
        awaitData();
    }
}

void VcdFollow::declare(WdbWriter& live) {
    m_writer = &live;
    declare();
    body();
}

void VcdFollow::awaitData() {
    if (m_fifo && m_gotData) {
        pollfd p = {m_fd, POLLIN, 0};
        ::poll(&p, 1, 20);
        return;
    }
    std::this_thread::sleep_for(kFilePoll);  // a file tells nobody that it grew
}

void VcdFollow::pump() {
    if (m_ended)
        return;
    try {
        const bool more = read();
        body();
        if (more)
            return;
        m_output.print("The followed dump has ended at " + formatTime(m_time) + "\n");
    } catch (const std::exception& e) {
        m_output.printError("ERROR: " + std::string(e.what()) + "; what was read is kept\n");
    }
    m_ended = true;
}

int64_t VcdFollow::advance(int64_t, WdbWriter&) {
    pump();
    return m_time;
}

void VcdFollow::end(WdbWriter&) {
    pump();  // what is there by now
    m_ended = true;
}

bool VcdFollow::read() {
    if (m_atEnd)
        return false;
    if (m_pos > 0 && m_pos * 2 >= m_buf.size()) {
        m_line += static_cast<uint64_t>(
            std::count(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos), '\n'));
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    size_t total = 0;
    for (;;) {
        const size_t old = m_buf.size();
        m_buf.resize(old + kReadChunk);
        const ssize_t n = ::read(m_fd, &m_buf[old], kReadChunk);
        m_buf.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) {
            total += static_cast<size_t>(n);
            m_gotData = true;
            if (total >= 8 * kReadChunk)
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        if (n < 0)
            throw std::runtime_error("cannot read " + m_path + ": " + std::strerror(errno));
        // The end of what is there. A named pipe has ended once its writer
        // has closed it (before that, no writer has come yet); a file may grow.
        if (m_fifo && m_gotData) {
            m_atEnd = true;
            return false;
        }
        return true;
    }
}

bool VcdFollow::token(size_t& pos, std::string& out) const {
    size_t p = pos;
    while (p < m_buf.size() && isBlank(m_buf[p]))
        ++p;
    size_t e = p;
    while (e < m_buf.size() && !isBlank(m_buf[e]))
        ++e;
    // A token is complete once a blank follows it, or at the end of the dump.
    if (e == p || (e == m_buf.size() && !m_atEnd))
        return false;
    out.assign(m_buf, p, e - p);
    pos = e;
    return true;
}

bool VcdFollow::command(size_t& pos, std::vector<std::string>& words) const {
    words.clear();
    std::string w;
    while (token(pos, w)) {
        if (w == "$end")
            return true;
        words.push_back(w);
    }
    return false;
}

void VcdFollow::timescale(const std::vector<std::string>& words) {
    Vcd::Timescale timescale;
    std::string text, unit;
    if (Vcd::parseTimescale(words, timescale, text, unit) != Vcd::TimescaleFault::None)
        fail("bad $timescale '" + text + "'");
    m_precision = timescale.exponent;
    m_scale = timescale.scale;
}

bool VcdFollow::header() {
    for (;;) {
        size_t pos = m_pos;
        std::string t;
        if (!token(pos, t))
            return false;
        std::vector<std::string> w;
        if (t == "$enddefinitions") {
            if (!command(pos, w))
                return false;
            m_pos = pos;
            return true;
        }
        if (!command(pos, w))
            return false;
        if (t == "$scope") {
            if (w.size() != 2)
                fail("$scope needs a kind and a name");
            m_events.emplace_back(1, w[0] + " " + w[1]);
            ++m_scopes;
        } else if (t == "$upscope") {
            if (m_scopes == 0)
                fail("$upscope without $scope");
            --m_scopes;
            m_events.emplace_back(-1, std::string());
        } else if (t == "$var") {
            if (w.size() < 4 || w.size() > 5)
                fail("$var needs a type, a size, an identifier code and a name");
            if (m_scopes == 0)
                fail("$var outside any $scope");
            Var v;
            v.type = w[0];
            char* endp = nullptr;
            const unsigned long size = std::strtoul(w[1].c_str(), &endp, 10);
            if (w[1].empty() || *endp || size == 0 || size > (1u << 24))
                fail("bad size '" + w[1] + "' of $var " + w[3]);
            v.size = static_cast<uint32_t>(size);
            v.code = w[2];
            v.name = w[3];
            if (w.size() == 5)
                v.range = w[4];
            else if (v.name.size() > 1 && v.name.back() == ']' &&
                     v.name.find('[') != std::string::npos && v.name[0] != '\\') {
                v.range = v.name.substr(v.name.find('['));
                v.name.erase(v.name.find('['));
            }
            m_events.emplace_back(0, std::to_string(m_vars.size()));
            m_vars.push_back(std::move(v));
        } else if (t == "$timescale") {
            timescale(w);
        } else if (t != "$date" && t != "$version" && t != "$comment") {
            fail("unexpected '" + t + "' in the declarations");
        }
        m_pos = pos;
    }
}

void VcdFollow::declare() {
    WdbWriter& out = *m_writer;
    out.setPrecision(m_precision);
    for (const auto& e : m_events) {
        if (e.first == 1) {
            const size_t sp = e.second.find(' ');
            out.beginScope(e.second.substr(sp + 1), e.second.substr(0, sp));
            continue;
        }
        if (e.first == -1) {
            out.endScope();
            continue;
        }
        const Var& v = m_vars[std::strtoul(e.second.c_str(), nullptr, 10)];
        Code c;
        WdbWriter::TypeId type;
        std::string name = v.name;
        bool real = false;
        for (const char* r : kRealTypes)
            real = real || v.type == r;
        bool integer = false;
        for (const char* i : kInts)
            integer = integer || v.type == i;
        if (real) {
            c.kind = Kind::Real;
            type = out.realType(v.type);
        } else if (v.type == "string") {
            c.kind = Kind::Text;
            type = out.stringType(v.type);
        } else if (integer && v.size <= 64) {
            c.width = v.size;
            type = out.integerType(static_cast<int>(v.size), v.type);
        } else {
            c.width = v.size;
            int64_t left = v.size - 1, right = 0;
            bool scalarName = false;
            long a = 0, b = 0;
            char tail = 0;
            if (!v.range.empty()) {
                if (std::sscanf(v.range.c_str(), "[%ld:%ld%c", &a, &b, &tail) == 3 && tail == ']') {
                    if (static_cast<uint64_t>(a > b ? a - b : b - a) + 1 == v.size) {
                        left = a;
                        right = b;
                    }
                } else if (std::sscanf(v.range.c_str(), "[%ld%c", &a, &tail) == 2 && tail == ']' &&
                           v.size == 1) {
                    scalarName = true;
                }
            }
            if (scalarName)
                name += v.range;
            if (v.size == 1 && (v.range.empty() || scalarName))
                type = out.logicType(v.type);
            else
                type = out.vectorType(left, right, v.type);
        }
        auto existing = m_codes.find(v.code);
        if (existing != m_codes.end()) {
            if (existing->second.kind != c.kind || existing->second.width != c.width)
                fail("identifier code '" + v.code + "' shared by variables of different sizes");
            out.addAlias(name, type, existing->second.signal);
            continue;
        }
        c.signal = out.addSignal(name, type);
        m_codes.emplace(v.code, c);
    }
    out.prepare();
    m_declared = true;
}

void VcdFollow::value(const std::string& code, const char* text, size_t n, char kind) {
    auto it = m_codes.find(code);
    if (it == m_codes.end())
        fail("unknown identifier code '" + code + "'");
    const Code& c = it->second;
    switch (c.kind) {
    case Kind::Bits:
        if (kind == 's')
            fail("a string value for a vector variable");
        if (kind == 'r') {
            const std::string number(text, n);
            m_writer->appendNumber(
                c.signal, m_time,
                static_cast<uint64_t>(static_cast<int64_t>(std::strtod(number.c_str(), nullptr))));
            return;
        }
        if (n > c.width) {
            // Leading zeros beyond the width are harmless; other bits are not.
            for (size_t i = 0; i < n - c.width; ++i)
                if (text[i] != '0')
                    fail("vector value wider than its variable");
            text += n - c.width;
            n = c.width;
        }
        if (n == 0)
            fail("vector value without bits");
        m_writer->appendLogic(c.signal, m_time, text, n);
        return;
    case Kind::Real: {
        if (kind != 'r')
            fail("a bit value for a real variable");
        const std::string number(text, n);
        char* end = nullptr;
        const double d = std::strtod(number.c_str(), &end);
        if (number.empty() || *end)
            fail("bad real value '" + number + "'");
        m_writer->appendReal(c.signal, m_time, d);
        return;
    }
    case Kind::Text:
        m_writer->appendText(c.signal, m_time, std::string(text, n));
        return;
    }
}

void VcdFollow::body() {
    std::string t, code;
    for (;;) {
        size_t pos = m_pos;
        if (!token(pos, t))
            break;
        const char c = t[0];
        if (c == '#') {
            char* end = nullptr;
            const long long units = std::strtoll(t.c_str() + 1, &end, 10);
            if (t.size() < 2 || *end || units < 0)
                fail("bad time '" + t + "'");
            const int64_t time = static_cast<int64_t>(units) * m_scale;
            if (time < m_time)
                fail("time goes back to " + t);
            m_time = time;
            m_writer->setLatestTime(m_time);
        } else if (c == '$') {
            if (t == "$comment") {
                std::vector<std::string> words;
                if (!command(pos, words))
                    break;
            }
            // $dumpvars, $dumpall, $dumpon, $dumpoff and their $end carry no data of their own.
        } else if (c == 'b' || c == 'B' || c == 'r' || c == 'R' || c == 's' || c == 'S') {
            if (!token(pos, code))
                break;
            const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            value(code, t.data() + 1, t.size() - 1, kind);
        } else if (oneOf(std::string(1, c), {"0", "1", "x", "X", "z", "Z", "u", "U", "w", "W", "l",
                                             "L", "h", "H", "-"})) {
            value(t.substr(1), t.data(), 1, 'b');
        } else {
            fail("unexpected '" + t + "'");
        }
        m_pos = pos;
    }
}

}  // namespace Sim
}  // namespace Tolvan
