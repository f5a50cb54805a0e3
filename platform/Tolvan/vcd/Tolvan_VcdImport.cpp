#include <Tolvan/VcdImport.h>

#include <Osk_Common/ThreadSafety.h>
#include <Tolvan/WdbWriter.h>

#include "Tolvan_InputFile.h"
#include "Tolvan_OrderedPipeline.h"
#include "vcd/Tolvan_VcdDeclarations.h"
#include "vcd/Tolvan_VcdSyntax.h"
#include "vcd/Tolvan_VcdValues.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Tolvan {

using namespace Vcd;

namespace {

constexpr size_t kHeaderBuffer = 1u << 20;  // bytes read at a time for the declarations
// Bytes of value changes parsed as one part: at least kChunkSize, and
// kChunkPerCode a code up to kLargestChunk. The writer's cost for a signal in
// a part is mostly fixed (its stream, its block, their ends: waits for
// memory), so with thousands of signals a part holds a few values of each.
constexpr size_t kChunkSize = 1u << 19;
constexpr size_t kChunkPerCode = 256;
constexpr size_t kLargestChunk = 2u << 20;
// Bytes of parts read ahead of the writer, at most, in two parts or more.
constexpr size_t kInFlightBytes = 2u << 20;
constexpr uint64_t kProgressStep = 16u << 20;  // bytes between progress calls
constexpr int kWaitMs = 100;                   // a pipe's wait between calls of `waiting`

// Reads a file in large pieces; `used` bytes at the front of the buffer are
// kept from the previous read. A pipe with nothing in it is waited on a tenth
// of a second at a time, telling `waiting` (which may throw) in between: a
// writer that stalls cannot hold a cancel back.
bool readMore(int fd, const std::string& name, Buffer<char>& buffer, size_t& used,
              const std::function<void()>& waiting) {
    if (used == buffer.size())
        buffer.resize(buffer.size() * 2);
    for (;;) {
        if (waiting) {
            pollfd ready{fd, POLLIN, 0};
            const int n = ::poll(&ready, 1, kWaitMs);
            if (n == 0)
                waiting();
            if (n == 0 || (n < 0 && errno == EINTR))
                continue;
            // Data, the end, or an error that the read tells.
        }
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
    Tokenizer(int fd, const std::string& name, const std::function<void()>& waiting)
        : m_fd(fd)
        , m_name(name)
        , m_waiting(waiting)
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
        m_eof = !readMore(m_fd, m_name, m_buffer, m_end, m_waiting);
        m_read += m_end - before;
    }

    int m_fd;
    std::string m_name;
    const std::function<void()>& m_waiting;  // the import's hook
    Buffer<char> m_buffer;
    size_t m_pos = 0, m_end = 0;
    bool m_eof = false;
    uint64_t m_line = 1;
    uint64_t m_read = 0;
};

// A VCD in two phases: the declarations, read and declared to the writer
// (which is prepared at their end: its reader can be handed out), then the
// value changes, read in parts, parsed on `threads` threads and applied in
// file order by one ValueApplier.
class Importer {
public:
    Importer(int fd, const std::string& name, WdbWriter& out, const VcdProgress& progress,
             uint64_t total, unsigned threads, const ImportHooks& hooks)
        : m_fd(fd)
        , m_name(name)
        , m_in(fd, name, hooks.waiting)
        , m_out(out)
        , m_progress(progress)
        , m_total(total)
        , m_threads(threads)
        , m_hooks(hooks)
        , m_declarations(name) {}

    VcdImportResult run() {
        header();
        values();
        m_out.setLatestTime(m_values->time());
        VcdImportResult r;
        r.bytes = m_bytes;
        r.signals = m_declarations.signals();
        r.transitions = m_values->transitions();
        return r;
    }

    // The header phase: reads the declarations and declares them.
    void header() {
        for (;;) {
            std::string t = token();
            if (!Declarations::isDeclaration(t))
                m_declarations.unexpected(t, m_in.line());
            const std::vector<std::string> words = untilEnd(t.c_str());
            if (m_declarations.command(t, words, m_in.line()))
                break;
        }
        m_declarations.declare(m_out);
        if (m_hooks.declared)
            m_hooks.declared(m_out);
    }

    // The values phase: reads, parses and appends the value changes.
    void values() {
        // What the writer does not keep is read past, not parsed.
        m_declarations.codes().dropUnless(
            [this](uint32_t signal) { return m_out.keepsValuesOf(signal); });
        m_values = std::make_unique<ValueApplier>(m_name, m_out, m_declarations.codes(),
                                                  m_declarations.scale(), m_in.line());
        m_carry = m_in.rest();
        m_readEof = m_in.atEof();
        m_bytes = m_in.bytesRead();
        m_readOffset = m_bytes - m_carry.size();
        m_nextProgress = kProgressStep;
        m_chunkSize = std::min(std::max(kChunkSize, kChunkPerCode * m_declarations.codes().size()),
                               kLargestChunk);
        if (m_threads <= 1)
            valuesInOrder();
        else
            valuesInParallel();
        m_values->release();
        if (m_progress)
            m_progress(m_bytes, m_total);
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

    // Reads the next part: up to the last line end of a piece of the file.
    bool readPart(Part& p) {
        if (m_readEof && m_carry.empty())
            return false;
        // A part is the file from its start up to the last line end (or other
        // space) in its first `chunk` bytes, however the reads come, so where
        // parts are cut depends on the file alone, and so does the order in
        // which their values are appended. The first part is short: a viewer
        // shows it at once. The part keeps its own buffer: its room stays
        // from part to part.
        const size_t chunk = m_partsRead++ ? m_chunkSize : kChunkSize;
        size_t used = m_carry.size();
        size_t limit = chunk;  // the bytes the part may hold; doubled for a long token
        p.text.resize(std::max(used, limit));
        std::copy(m_carry.begin(), m_carry.end(), p.text.begin());
        m_carry.clear();
        p.offset = m_readOffset;
        size_t cut = 0;
        for (;;) {
            while (!m_readEof && used < limit) {
                const size_t before = used;
                m_readEof = !readMore(m_fd, m_name, p.text, used, m_hooks.waiting);
                m_bytes += used - before;
            }
            const size_t end = std::min(used, limit);
            if (m_readEof && used <= limit) {
                cut = used;
                break;
            }
            const size_t from = end > chunk / 2 ? end - chunk / 2 : 0;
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

    // The one in-order step: a parsed part goes to the writer.
    void apply(Part& p) {
        m_values->apply(p);
        if (m_progress && p.offset + p.text.size() >= m_nextProgress) {
            m_progress(std::min(p.offset + p.text.size(), m_total), m_total);
            m_nextProgress = p.offset + p.text.size() + kProgressStep;
        }
        if (m_hooks
                .reached) {  // readers wait for the writer's lock: let them in until the next part
            m_values->release();
            m_hooks.reached(m_values->time());
        }
    }

    // Whether the values applied pass the time the caller needs.
    bool passedStop() const { return m_values->time() > m_hooks.stopAfter; }

    void valuesInOrder() {
        Part p;
        while (readPart(p)) {
            m_values->parse(p);
            apply(p);
            if (passedStop())
                break;
        }
    }

    // Worker threads read parts in turn and parse them; this thread applies
    // them in file order. At most kInFlightBytes of parts wait, which bounds memory.
    void valuesInParallel() {
        OrderedPipeline<Part> parts(std::max<size_t>(2, kInFlightBytes / m_chunkSize));
        Osk_Common::Mutex readMutex;  // one worker reads the file at a time
        parts.start(m_threads, [&] {
            Parser parser(m_values->context());
            Sorter sorter;
            // What the parse makes and the sort uses up stays with the worker:
            // parts wait with their sorted values only.
            Buffer<Op> ops;
            Buffer<uint8_t> data;
            for (;;) {
                uint64_t place;
                std::unique_ptr<Part> part;
                {
                    Osk_Common::LockGuard read(readMutex);
                    if (!parts.claim(place, part))
                        return;
                    try {
                        if (!readPart(*part)) {
                            parts.end(place);
                            return;
                        }
                    } catch (...) {
                        parts.fail(place, std::current_exception());
                        return;
                    }
                }
                try {
                    part->start = ParseState();
                    part->ops.swap(ops);
                    part->data.swap(data);
                    parser.parse(*part);
                    sorter.sort(*part, m_values->codes());
                    part->ops.swap(ops);
                    part->data.swap(data);
                } catch (...) {
                    parts.fail(place, std::current_exception());
                    return;
                }
                parts.deliver(place, std::move(part));
            }
        });
        while (std::unique_ptr<Part> part = parts.take()) {
            apply(*part);
            if (passedStop())
                break;
            part->ops.clear();
            parts.giveBack(std::move(part));
        }
    }

    int m_fd;
    std::string m_name;
    Tokenizer m_in;
    WdbWriter& m_out;
    const VcdProgress& m_progress;
    uint64_t m_total;
    unsigned m_threads;
    const ImportHooks& m_hooks;
    Declarations m_declarations;
    std::unique_ptr<ValueApplier> m_values;
    // Reading the value changes.
    Buffer<char> m_carry;  // read after the last cut
    bool m_readEof = false;
    uint64_t m_readOffset = 0;  // of the next part in the file
    size_t m_chunkSize = kChunkSize;
    uint64_t m_partsRead = 0;
    uint64_t m_bytes = 0;  // read so far
    uint64_t m_nextProgress = 0;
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
