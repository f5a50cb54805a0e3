#pragma once
// Time-ordered blocks of transitions: their summaries, their decoded form, and
// the byte encoding that is compressed into the file.

#include "wdb/Tolvan_WdbDesign.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tolvan {
namespace Wdb {

// Nine-state logic codes: one nibble per state.
constexpr uint8_t kU = 0, kX = 1, k0 = 2, k1 = 3, kZ = 4, kW = 5, kL = 6, kH = 7, kDash = 8;
extern const char kLogicChars[10];         // "UX01ZWLH-"
extern const uint8_t (&kCharCodes)[256];   // state character ('x', 'X', ...) to code; 0xFF: none
extern const uint8_t (&kCodeSummary)[16];  // code to summary state (SummaryKnown, ...)
extern const uint16_t (&kByteSummaryMask)[256];  // two packed codes to (1 << summary) bits
// The code of a state character; 0xFF when it is none.
inline uint8_t logicCode(char c) {
    return kCharCodes[static_cast<unsigned char>(c)];
}
// The summary state of one code.
inline int summaryOfCode(uint8_t code) {
    return kCodeSummary[code & 15];
}
// (1 << summary state) bits of `width` packed codes.
inline unsigned summaryMaskOf(const uint8_t* packed, size_t width) {
    // Values of 0 and 1 only, the most common, go sixteen states at a time
    // (the codes of 0 and 1 are 001x).
    const size_t bytes = width / 2;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, packed + i, 8);
        if ((word & 0xEEEEEEEEEEEEEEEEull) != 0x2222222222222222ull)
            break;
    }
    unsigned mask = i ? 1u << kCodeSummary[k0] : 0u;
    for (; i < bytes; ++i)
        mask |= kByteSummaryMask[packed[i]];
    if (width & 1)
        mask |= 1u << summaryOfCode(packed[width / 2] & 15);
    return mask;
}
// Precedence of summary states, weakest first: 2 (known) < 1 ('-') < 3 (Z) <
// 4 (W, L, H) < 5 (X) < 6 (U). The stronger of two states.
int strongerSummary(int a, int b);
// The strongest summary state set in a mask of (1 << state) bits.
int summaryOfMask(unsigned mask);

// What the index knows of one block without decoding it.
struct BlockInfo {
    int64_t first = 0;    // time of the first transition
    int64_t last = 0;     // time of the last transition
    int64_t maxGap = 0;   // largest distance between two successive transitions inside
    uint64_t offset = 0;  // of the compressed bytes in the file (or store)
    uint32_t size = 0;    // compressed size; equal to rawSize when stored plain
    uint32_t rawSize = 0;
    uint32_t count = 0;       // transitions
    uint8_t summaryMask = 0;  // (1 << summary state) of every value inside
    uint64_t checksum = 0;    // of the compressed bytes
};

// The last of `count` blocks in time order whose first time is at or before
// t; -1 when t lies before all.
long blockAtOrBefore(const BlockInfo* blocks, size_t count, int64_t t);

constexpr size_t kIndexEntrySize = 56;
// A block holds at most this many transitions.
constexpr uint32_t kBlockTransitions = 4096;
// A block is sealed when its values take this many bytes (in memory: a nibble per state).
constexpr size_t kBlockBytes = 64 * 1024;
// The longest text value a stream takes.
constexpr size_t kMaxTextValue = 16u << 20;
// The largest raw size a block of `count` transitions of the stream can have,
// and the largest a compressed block of `size` bytes can expand to: anything
// above is damage (and would make a small file allocate and decode gigabytes).
uint64_t maxRawBlockSize(const StreamDesc& stream, uint32_t count);
constexpr uint64_t kMaxExpansion = 32768;  // zstd: at most 128 KiB from a 4-byte block
void putIndexEntry(const BlockInfo& info, uint8_t* out);
BlockInfo getIndexEntry(const uint8_t* in);

// The transitions of one block, ready for queries.
struct DecodedBlock {
    std::vector<int64_t> times;
    std::vector<uint8_t> data;      // values: `stride` bytes each, or Text bytes
    std::vector<uint32_t> offsets;  // Text: value i is data[offsets[i], offsets[i + 1])
    uint32_t stride = 0;            // Bits: (width + 1) / 2; Real, Word: 8; Text: 0

    size_t size() const { return times.size(); }
    const uint8_t* valueData(size_t i) const {
        return stride ? data.data() + i * stride : data.data() + offsets[i];
    }
    size_t valueSize(size_t i) const { return stride ? stride : offsets[i + 1] - offsets[i]; }
    size_t memoryBytes() const {
        return times.capacity() * 8 + data.capacity() + offsets.capacity() * 4 + sizeof(*this);
    }
};

inline uint8_t nibbleAt(const uint8_t* packed, size_t i) {
    return (i & 1) ? static_cast<uint8_t>(packed[i >> 1] >> 4)
                   : static_cast<uint8_t>(packed[i >> 1] & 0x0F);
}
inline void setNibble(uint8_t* packed, size_t i, uint8_t code) {
    uint8_t& b = packed[i >> 1];
    b = (i & 1) ? static_cast<uint8_t>((b & 0x0F) | (code << 4))
                : static_cast<uint8_t>((b & 0xF0) | code);
}

// Raw (uncompressed) block bytes; decode throws std::runtime_error when the
// bytes do not hold `count` values of the stream. Logic values are packed by
// the states the block holds: one bit per state for 0 and 1 only, two for 0,
// 1, X and Z, else a nibble.
// `packed` false keeps logic values at a nibble per state.
void encodeBlock(const StreamDesc& stream, const DecodedBlock& block, std::string& out,
                 bool packed = true);
void decodeBlock(const StreamDesc& stream, const uint8_t* data, size_t size, uint32_t count,
                 DecodedBlock& out);
// Compresses raw bytes; small blocks stay plain (the result is then the input).
void compressBlock(const std::string& raw, std::string& out);
void uncompressBlock(const uint8_t* data, size_t size, size_t rawSize, std::string& out);

// True when later - earlier < r, for later >= earlier, without overflow.
inline bool closerThan(int64_t later, int64_t earlier, int64_t r) {
    return r > 0 &&
           static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier) < static_cast<uint64_t>(r);
}
inline int64_t wrappingAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Variable-length integers.
inline void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
inline uint64_t zigzag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
inline int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Numbers read from a source of bytes whose `Input::byte()` throws at its end:
// varints (7 bits a byte, least significant first), 32-bit ones and zig-zag
// signed ones. Every failure throws std::runtime_error.
template <class Input> class NumberReader {
public:
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = static_cast<Input*>(this)->byte();
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        throw std::runtime_error("bad number");
    }
    uint32_t u32() {
        uint64_t v = varint();
        if (v > 0xFFFFFFFFu)
            throw std::runtime_error("number out of range");
        return static_cast<uint32_t>(v);
    }
    int64_t s64() { return unzigzag(varint()); }
};

// Reads a byte range with bounds checks; every failure throws std::runtime_error.
class ByteReader : public NumberReader<ByteReader> {
public:
    ByteReader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size) {}
    uint8_t byte() {
        if (m_pos >= m_size)
            throw std::runtime_error("unexpected end of data");
        return m_data[m_pos++];
    }
    const uint8_t* bytes(size_t n) {
        if (n > m_size - m_pos)
            throw std::runtime_error("unexpected end of data");
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    std::string string() {
        std::string s;
        string(s);
        return s;
    }
    // Into a string of the caller's: no temporary to move.
    void string(std::string& out) {
        uint64_t n = varint();
        if (n > m_size - m_pos)
            throw std::runtime_error("unexpected end of data");
        out.assign(reinterpret_cast<const char*>(bytes(static_cast<size_t>(n))),
                   static_cast<size_t>(n));
    }
    size_t remaining() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Reads a zstd frame as ByteReader reads bytes, unpacking it a piece at a time
// as it is read: a parser meets damage or the end of what it wants where they
// lie, before the rest is unpacked. `rawSize` is what the frame must unpack to.
class PieceReader : public NumberReader<PieceReader> {
public:
    PieceReader(const uint8_t* data, size_t size, uint64_t rawSize);
    ~PieceReader();
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    uint8_t byte() {
        if (m_pos == m_end)
            fill();
        ++m_taken;
        return m_window[m_pos++];
    }
    // Strings of at most 16 MiB: names, not data.
    void string(std::string& out);
    // Bytes of the frame not read yet.
    uint64_t remaining() const { return m_rawSize - m_taken; }
    // True when the frame unpacks to exactly the bytes read: none left over.
    bool finished();

private:
    void fill();  // unpacks the next piece; throws at the end of the data

    struct Context;
    std::unique_ptr<Context> m_context;
    std::vector<uint8_t> m_window;  // the piece unpacked last
    size_t m_pos = 0, m_end = 0;
    uint64_t m_rawSize;
    uint64_t m_taken = 0;     // bytes read
    uint64_t m_unpacked = 0;  // bytes unpacked
};

inline void putU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t getU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}
inline void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t getU32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
// XXH3, 64 bits: guards the header, hierarchy, indexes and blocks against damage.
uint64_t checksum(const uint8_t* data, size_t size);

}  // namespace Wdb
}  // namespace Tolvan
