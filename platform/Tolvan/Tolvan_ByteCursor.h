#pragma once
// The importers' byte reader: a range of bytes read with every read checked against its
// end, faults reported with their byte in the file.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Tolvan {

// Where a cursor's faults go: an importer raises its own error, naming the file and the
// byte. Never returns.
class ByteFaults {
public:
    [[noreturn]] void fail(uint64_t offset, const std::string& what) const {
        raise(offset, what);
        std::abort();  // raise() throws
    }

    virtual ~ByteFaults() = default;

protected:
    // Throws the importer's error.
    virtual void raise(uint64_t offset, const std::string& what) const = 0;
};

// Reads a range of bytes. `origin` is the file offset of the range's first byte; bytes
// produced by decompression are not in the file, and carry the offset of their
// compressed source (`inFile` false). A reader of a stream refills the range as it goes
// (a subclass overriding refill()).
class ByteCursor {
public:
    ByteCursor(const ByteFaults& faults, const uint8_t* begin, const uint8_t* end, uint64_t origin,
               bool inFile)
        : m_faults(faults)
        , m_begin(begin)
        , m_p(begin)
        , m_end(end)
        , m_origin(origin)
        , m_inFile(inFile) {}
    virtual ~ByteCursor() = default;
    ByteCursor(const ByteCursor&) = default;
    ByteCursor& operator=(const ByteCursor&) = delete;

    // At the end of the range (of the stream, for a stream).
    bool atEnd() { return m_p >= m_end && !(m_stream && refill()); }
    size_t left() const { return static_cast<size_t>(m_end - m_p); }
    const uint8_t* here() const { return m_p; }
    // Of the next byte in the file.
    uint64_t offset() const {
        return m_inFile ? m_origin + static_cast<uint64_t>(m_p - m_begin) : m_origin;
    }

    // `what` names what is read, for "truncated <what>"; without it a read past the end
    // is "unexpected end of file".
    uint8_t byte(const char* what = nullptr) {
        if (m_p == m_end)
            more(what);
        return *m_p++;
    }
    void bytes(uint8_t* out, size_t n, const char* what = nullptr) {
        if (n > left() && !m_stream)
            truncated(what);
        while (n) {
            if (m_p == m_end)
                more(what);
            const size_t k = n < left() ? n : left();
            std::memcpy(out, m_p, k);
            m_p += k;
            out += k;
            n -= k;
        }
    }
    void skip(size_t n, const char* what = nullptr) {
        if (n > left() && !m_stream)
            truncated(what);
        while (n > left()) {
            n -= left();
            m_p = m_end;
            more(what);
        }
        m_p += n;
    }
    // Big-endian.
    uint64_t u64(const char* what) {
        uint8_t b[8];
        bytes(b, 8, what);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | b[i];
        return v;
    }
    // 7 bits a byte, least significant first.
    uint64_t varint(const char* what) {
        uint64_t v = 0;
        for (unsigned shift = 0;; shift += 7) {
            const uint8_t b = byte(what);
            if (shift < 64)
                v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
            if (shift > 63)
                fail(what);
        }
    }
    int64_t svarint(const char* what) {
        uint64_t v = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            b = byte(what);
            if (shift < 64)
                v |= static_cast<uint64_t>(b & 0x7F) << shift;
            else
                fail(what);
            shift += 7;
        } while (b & 0x80);
        if (shift < 64 && (b & 0x40))
            v |= ~uint64_t(0) << shift;
        return static_cast<int64_t>(v);
    }
    // Up to a NUL byte, which is passed; within the range.
    std::string text(const char* what) {
        const void* nul = std::memchr(m_p, 0, left());
        if (!nul)
            fail(what);
        const uint8_t* e = static_cast<const uint8_t*>(nul);
        std::string s(reinterpret_cast<const char*>(m_p), static_cast<size_t>(e - m_p));
        m_p = e + 1;
        return s;
    }

    [[noreturn]] void fail(const std::string& what) const { m_faults.fail(offset(), what); }
    [[noreturn]] void failAt(uint64_t offset, const std::string& what) const {
        m_faults.fail(offset, what);
    }

protected:
    // A reader of a stream: refill() sets the next window with window() once the range
    // is read.
    void streams() { m_stream = true; }
    // The bytes after the range; false at the end of the stream.
    virtual bool refill() { return false; }
    void window(const uint8_t* begin, const uint8_t* end) {
        m_origin = offset();
        m_begin = m_p = begin;
        m_end = end;
    }

private:
    // The range is read: the next window of a stream, or the fault.
    void more(const char* what) {
        if (!m_stream || !refill())
            truncated(what);
    }
    [[noreturn]] void truncated(const char* what) const {
        fail(what ? std::string("truncated ") + what : std::string("unexpected end of file"));
    }

    const ByteFaults& m_faults;
    const uint8_t* m_begin;
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint64_t m_origin;
    bool m_inFile;
    bool m_stream = false;
};

}  // namespace Tolvan
