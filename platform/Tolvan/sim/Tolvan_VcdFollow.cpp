#include "sim/Tolvan_VcdFollow.h"

#include "engine/Tolvan_EngineControl.h"
#include "engine/Tolvan_EngineTime.h"

#include <Tolvan/WdbWriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Tolvan {
namespace Engine {

namespace {

constexpr size_t kReadChunk = 1 << 20;
// How often a growing file is looked at for more data.
constexpr auto kFilePoll = std::chrono::milliseconds(10);

bool isBlank(char c) {
    return Vcd::isSpace(c);
}

}  // namespace

VcdFollow::~VcdFollow() = default;

uint64_t VcdFollow::lineAt(size_t pos) const {
    // The line of the token at `pos`: the blanks before it are passed.
    while (pos < m_buf.size() && isBlank(m_buf[pos]))
        ++pos;
    return m_line + static_cast<uint64_t>(std::count(
                        m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

void VcdFollow::open(const std::string& vcdPath, std::chrono::milliseconds bound) {
    m_path = vcdPath;
    m_declarations = Vcd::Declarations(vcdPath);
    // The simulator may not have made its dump yet: it is waited for. Not
    // blocking: opening a named pipe would otherwise wait for its writer.
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        m_fd.reset(::open(vcdPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (m_fd)
            break;
        if (errno != ENOENT || std::chrono::steady_clock::now() >= end)
            throw std::runtime_error("cannot open " + vcdPath + ": " + std::strerror(errno));
        std::this_thread::sleep_for(kFilePoll);
    }
    struct stat st;
    m_fifo = ::fstat(m_fd.get(), &st) == 0 && S_ISFIFO(st.st_mode);
    for (;;) {
        const bool more = read();
        if (header())
            break;
        if (!more)
            Vcd::raise(m_path, lineAt(m_pos), "the dump ended before its $enddefinitions");
        if (std::chrono::steady_clock::now() >= end)
            throw std::runtime_error("no complete VCD header arrived in " + vcdPath + " within " +
                                     std::to_string(bound.count() / 1000) + " s");
        awaitData();
    }
}

void VcdFollow::declare(WdbWriter& live) {
    m_writer = &live;
    m_declarations.declare(live);
    m_values = std::make_unique<Vcd::ValueApplier>(m_path, live, m_declarations.codes(),
                                                   m_declarations.scale(), lineAt(m_pos));
    m_part = std::make_unique<Vcd::Part>();
    body();
}

void VcdFollow::awaitData() {
    if (m_fifo && m_gotData) {
        pollfd p = {m_fd.get(), POLLIN, 0};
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
        const ssize_t n = ::read(m_fd.get(), &m_buf[old], kReadChunk);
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

bool VcdFollow::header() {
    for (;;) {
        size_t pos = m_pos;
        std::string t;
        if (!token(pos, t))
            return false;
        if (!Vcd::Declarations::isDeclaration(t))
            m_declarations.unexpected(t, lineAt(m_pos));
        std::vector<std::string> w;
        if (!command(pos, w))
            return false;
        const bool done = m_declarations.command(t, w, lineAt(m_pos));
        m_pos = pos;
        if (done)
            return true;
    }
}

void VcdFollow::body() {
    // The complete lines, parsed and applied as one part of the import's; at
    // the end of the dump, all that is left.
    if (!m_values)
        return;
    size_t cut = m_buf.size();
    if (!m_atEnd) {
        const size_t nl = m_buf.rfind('\n');
        if (nl == std::string::npos || nl < m_pos)
            return;
        cut = nl + 1;
    }
    if (cut == m_pos && !m_atEnd)
        return;
    Vcd::Part& p = *m_part;
    p.text.assign(m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos),
                  m_buf.begin() + static_cast<std::ptrdiff_t>(cut));
    p.last = m_atEnd;
    struct Release {  // readers of the live result get their turn between parts
        Vcd::ValueApplier& values;
        ~Release() { values.release(); }
    } release{*m_values};
    m_values->parse(p);
    m_values->apply(p);
    m_pos = cut;
    m_time = m_values->time();
    m_writer->setLatestTime(m_time);
}

}  // namespace Engine
}  // namespace Tolvan
