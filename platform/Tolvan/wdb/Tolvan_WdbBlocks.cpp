#include "wdb/Tolvan_WdbBlocks.h"

#include <Tolvan/Value.h>

#define XXH_INLINE_ALL  // header only: the library needs no further link dependency
#include <xxhash.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

namespace Tolvan {
namespace Wdb {

const char kLogicChars[10] = "UX01ZWLH-";

namespace {

constexpr size_t kPlainLimit = 64;  // raw blocks up to this size are not compressed
constexpr int kZstdLevel = 3;

struct Tables {
    uint8_t codes[256];
    uint8_t summary[16];
    uint16_t pairs[256];
    Tables() {
        std::memset(codes, 0xFF, sizeof codes);
        for (uint8_t i = 0; i < 9; ++i) {
            char c = kLogicChars[i];
            codes[static_cast<unsigned char>(c)] = i;
            if (c >= 'A' && c <= 'Z')
                codes[static_cast<unsigned char>(c - 'A' + 'a')] = i;
        }
        static const uint8_t kSummary[9] = {
            SummaryUninitialized, SummaryUnknown,       SummaryKnown,
            SummaryKnown,         SummaryHighImpedance, SummaryWeak,
            SummaryWeak,          SummaryWeak,          SummaryDontCare};
        for (int i = 0; i < 16; ++i)
            summary[i] = i < 9 ? kSummary[i] : static_cast<uint8_t>(SummaryUnknown);
        for (int b = 0; b < 256; ++b)
            pairs[b] = static_cast<uint16_t>((1u << summary[b & 15]) | (1u << summary[b >> 4]));
    }
};
const Tables kTables;

const int kRank[7] = {0, 2, 1, 3, 4, 5, 6};  // precedence rank of each summary state

}  // namespace

const uint8_t (&kCharCodes)[256] = kTables.codes;
const uint8_t (&kCodeSummary)[16] = kTables.summary;
const uint16_t (&kByteSummaryMask)[256] = kTables.pairs;

int strongerSummary(int a, int b) {
    if (a < 0 || a > 6)
        return b;
    if (b < 0 || b > 6)
        return a;
    return kRank[a] >= kRank[b] ? a : b;
}

int summaryOfMask(unsigned mask) {
    static const int kOrder[6] = {6, 5, 4, 3, 1, 2};
    for (int s : kOrder)
        if (mask & (1u << s))
            return s;
    return SummaryNone;
}

long blockAtOrBefore(const BlockInfo* blocks, size_t count, int64_t t) {
    const BlockInfo* after =
        std::upper_bound(blocks, blocks + count, t,
                         [](int64_t time, const BlockInfo& info) { return time < info.first; });
    return static_cast<long>(after - blocks) - 1;
}

void putIndexEntry(const BlockInfo& info, uint8_t* out) {
    putU64(out, static_cast<uint64_t>(info.first));
    putU64(out + 8, static_cast<uint64_t>(info.last));
    putU64(out + 16, static_cast<uint64_t>(info.maxGap));
    putU64(out + 24, info.offset);
    putU32(out + 32, info.size);
    putU32(out + 36, info.rawSize);
    putU32(out + 40, info.count);
    out[44] = info.summaryMask;
    out[45] = out[46] = out[47] = 0;
    putU64(out + 48, info.checksum);
}

BlockInfo getIndexEntry(const uint8_t* in) {
    BlockInfo info;
    info.first = static_cast<int64_t>(getU64(in));
    info.last = static_cast<int64_t>(getU64(in + 8));
    info.maxGap = static_cast<int64_t>(getU64(in + 16));
    info.offset = getU64(in + 24);
    info.size = getU32(in + 32);
    info.rawSize = getU32(in + 36);
    info.count = getU32(in + 40);
    info.summaryMask = in[44];
    info.checksum = getU64(in + 48);
    return info;
}

namespace {

// The first byte of a raw block.
constexpr uint8_t kPackMask = 3;          // how logic states are packed:
constexpr uint8_t kPackNibble = 0;        //   a nibble per state, `stride` bytes per value
constexpr uint8_t kPackTwoBits = 1;       //   two bits per state: 0 1 X Z
constexpr uint8_t kPackOneBit = 2;        //   one bit per state: 0 1
constexpr uint8_t kSteadyTimes = 1 << 2;  // times at one constant step: the step once
constexpr uint8_t kScaledTimes = 1 << 3;  // steps in units of their common divisor
constexpr uint8_t kKnownFlags = kPackMask | kSteadyTimes | kScaledTimes;

// Two-bit codes of the states 0 1 X Z, and back.
const uint8_t kTwoBitOf[16] = {0xFF, 2,    0,    1,    3,    0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kCodeOfTwoBits[4] = {k0, k1, kX, kZ};

// Two packed nibbles (a byte of a value) in the packings: bit 0 set when both
// states are 0 or 1, bit 1 when both are 0, 1, X or Z (a missing high nibble
// of an odd width counts as 0); the one-bit and two-bit forms of the byte.
struct PackTables {
    uint8_t fits[256];
    uint8_t oneBit[256];
    uint8_t twoBits[256];
    uint32_t expandOne[256];  // 8 one-bit states to 4 bytes of nibbles
    uint16_t expandTwo[256];  // 4 two-bit states to 2 bytes of nibbles
    PackTables() {
        for (int b = 0; b < 256; ++b) {
            const uint8_t lo = b & 15, hi = static_cast<uint8_t>(b >> 4);
            const bool twoState = (lo == k0 || lo == k1) && (hi == k0 || hi == k1);
            const bool fourState = kTwoBitOf[lo] != 0xFF && kTwoBitOf[hi] != 0xFF;
            fits[b] = static_cast<uint8_t>((twoState ? 1 : 0) | (fourState ? 2 : 0));
            oneBit[b] = static_cast<uint8_t>((lo == k1) | ((hi == k1) << 1));
            twoBits[b] = static_cast<uint8_t>((kTwoBitOf[lo] & 3) | ((kTwoBitOf[hi] & 3) << 2));
            uint32_t one = 0;
            for (int k = 0; k < 8; ++k)
                one |= static_cast<uint32_t>(k0 + ((b >> k) & 1)) << (4 * k);
            expandOne[b] = one;
            uint16_t two = 0;
            for (int k = 0; k < 4; ++k)
                two = static_cast<uint16_t>(two | (kCodeOfTwoBits[(b >> (2 * k)) & 3] << (4 * k)));
            expandTwo[b] = two;
        }
    }
};
const PackTables kPack;

// The packing of a block: one bit per state when its values hold 0 and 1
// only, two bits for 0, 1, X and Z, else a nibble.
// True when every byte of `data` is `pattern` under `mask`, eight bytes at a time.
bool allBytesMatch(const uint8_t* data, size_t size, uint64_t mask, uint64_t pattern) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        if ((w & mask) != pattern)
            return false;
    }
    for (; i < size; ++i)
        if ((data[i] & mask & 0xFF) != (pattern & 0xFF))
            return false;
    return true;
}

uint8_t packingFor(const DecodedBlock& block, uint32_t width) {
    const size_t full = width / 2;
    unsigned fits = 3;
    const size_t n = block.size();
    // Values of 0 and 1 only, the most common, are seen a word at a time: the
    // codes of 0 and 1 are 001x; a single state is a byte 0000001x.
    if (width == 1 &&
        allBytesMatch(block.data.data(), n, 0xFEFEFEFEFEFEFEFEull, 0x0202020202020202ull))
        return kPackOneBit;
    if (width % 2 == 0 && allBytesMatch(block.data.data(), n * block.stride, 0xEEEEEEEEEEEEEEEEull,
                                        0x2222222222222222ull))
        return kPackOneBit;
    for (size_t i = 0; i < n && fits; ++i) {
        const uint8_t* v = block.valueData(i);
        for (size_t k = 0; k < full; ++k)
            fits &= kPack.fits[v[k]];
        if (width & 1)
            fits &= kPack.fits[(v[full] & 15) | (k0 << 4)];
    }
    return (fits & 1) ? kPackOneBit : (fits & 2) ? kPackTwoBits : kPackNibble;
}

// Appends a bit stream (LSB first) of a known length to `out`, four bytes
// at a time into room made for all of it.
class BitWriter {
public:
    BitWriter(std::string& out, uint64_t bits)
        : m_out(out)
        , m_at(out.size()) {
        out.resize(m_at + static_cast<size_t>((bits + 7) / 8));
        m_end = m_at + static_cast<size_t>((bits + 7) / 8);
    }
    void put(uint32_t value, unsigned bits) {  // at most 8 bits
        m_acc |= static_cast<uint64_t>(value) << m_used;
        m_used += bits;
        if (m_used >= 32) {
            for (int k = 0; k < 4; ++k)
                m_out[m_at + k] = static_cast<char>(m_acc >> (8 * k));
            m_at += 4;
            m_acc >>= 32;
            m_used -= 32;
        }
    }
    void finish() {
        for (; m_at < m_end; ++m_at, m_acc >>= 8)
            m_out[m_at] = static_cast<char>(m_acc & 0xFF);
    }

private:
    std::string& m_out;
    size_t m_at;
    size_t m_end = 0;
    uint64_t m_acc = 0;
    unsigned m_used = 0;
};

}  // namespace

uint64_t maxRawBlockSize(const StreamDesc& stream, uint32_t count) {
    const uint64_t n = count;
    const uint64_t head = 11 + 10 * n;  // flags, the unit of the steps and the times
    switch (stream.encoding) {
    case Encoding::Bits: {
        const uint64_t stride = (stream.width + 1) / 2;
        return head + std::min<uint64_t>(n * stride, kBlockBytes - 1 + stride);
    }
    case Encoding::Real:
    case Encoding::Word:
        return head + 8 * n;
    case Encoding::Text:
        return head + 10 * n + kBlockBytes - 1 + kMaxTextValue;
    }
    return 0;
}

namespace {

// Division by one unit for the whole block, by multiplication: with d = o *
// 2^k (o odd) and i the inverse of o modulo 2^64, d divides v exactly when
// the low k bits of v are 0 and (v >> k) * i is at most (2^64 - 1) / o, and
// that product is then v / d. A division instruction per step would cost
// more than the rest of the encoding.
struct ExactDivisor {
    explicit ExactDivisor(uint64_t d) {
        shift = static_cast<unsigned>(__builtin_ctzll(d));
        const uint64_t odd = d >> shift;
        inverse = odd;  // correct to 3 bits; each step doubles them
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - odd * inverse;
        limit = UINT64_MAX / odd;
        low = (uint64_t(1) << shift) - 1;
    }
    bool divides(uint64_t v) const { return (v & low) == 0 && (v >> shift) * inverse <= limit; }
    uint64_t quotient(uint64_t v) const { return (v >> shift) * inverse; }  // when it divides
    unsigned shift;
    uint64_t inverse, limit, low;
};

// The largest unit that divides every step of the block: clocked designs
// change on multiples of a period, so the steps shrink to a byte each.
// 1 when there is none to gain.
uint64_t stepUnit(const std::vector<int64_t>& times) {
    uint64_t unit = 0;
    ExactDivisor divisor(1);
    for (size_t i = 1; i < times.size(); ++i) {
        const uint64_t step = static_cast<uint64_t>(times[i]) - static_cast<uint64_t>(times[i - 1]);
        if (unit != 0 && divisor.divides(step))
            continue;
        unit = unit == 0 ? step : std::gcd(unit, step);
        if (unit == 1)
            return 1;
        if (unit != 0)
            divisor = ExactDivisor(unit);
    }
    return unit ? unit : 1;
}

}  // namespace

// Layout: a flags byte; the first time (zig-zag varint); with scaled times
// the unit of the steps (varint, at least 2); then the steps to the next
// times (varints, in that unit; one step only for times at a constant step);
// then the values: logic states packed by the flags, Real and Word 8 bytes
// each, Text a length before each value.
void encodeBlock(const StreamDesc& stream, const DecodedBlock& block, std::string& out,
                 bool packed) {
    out.clear();
    const size_t n = block.size();
    out.reserve(21 + 10 * n + block.data.size() + (block.stride ? 0 : 10 * n));
    uint8_t flags = 0;
    bool steady = n > 2;
    for (size_t i = 2; i < n && steady; ++i)
        steady = block.times[i] - block.times[i - 1] == block.times[1] - block.times[0];
    const uint64_t unit = steady || n < 3 ? 1 : stepUnit(block.times);
    if (steady)
        flags |= kSteadyTimes;
    if (unit > 1)
        flags |= kScaledTimes;
    if (stream.encoding == Encoding::Bits && packed)
        flags |= packingFor(block, stream.width);
    out.push_back(static_cast<char>(flags));
    if (n)
        putVarint(out, zigzag(block.times[0]));
    if (unit > 1)
        putVarint(out, unit);
    // The steps, written straight into room made for the longest.
    const size_t steps = steady ? std::min<size_t>(n, 2) : n;
    if (steps > 1) {
        const size_t at = out.size();
        out.resize(at + 10 * (steps - 1));
        char* w = &out[at];
        const ExactDivisor divisor(unit);
        for (size_t i = 1; i < steps; ++i) {
            uint64_t v = divisor.quotient(static_cast<uint64_t>(block.times[i]) -
                                          static_cast<uint64_t>(block.times[i - 1]));
            while (v >= 0x80) {
                *w++ = static_cast<char>((v & 0x7F) | 0x80);
                v >>= 7;
            }
            *w++ = static_cast<char>(v);
        }
        out.resize(static_cast<size_t>(w - out.data()));
    }
    switch (stream.encoding) {
    case Encoding::Text:
        for (size_t i = 0; i < n; ++i) {
            putVarint(out, block.valueSize(i));
            out.append(reinterpret_cast<const char*>(block.valueData(i)), block.valueSize(i));
        }
        return;
    case Encoding::Bits:
        break;
    default:
        out.append(reinterpret_cast<const char*>(block.data.data()), n * block.stride);
        return;
    }
    const uint8_t pack = flags & kPackMask;
    if (pack == kPackNibble) {
        out.append(reinterpret_cast<const char*>(block.data.data()), n * block.stride);
        return;
    }
    const uint8_t* p = block.data.data();
    // Whole values fill whole bytes: the states go in four or two bytes at a
    // time; a single state goes in eight values at a time.
    if (pack == kPackOneBit && stream.width % 8 == 0) {
        const size_t bytes = n * block.stride / 4;
        const size_t at = out.size();
        out.resize(at + bytes);
        for (size_t k = 0; k < bytes; ++k, p += 4)
            out[at + k] = static_cast<char>(kPack.oneBit[p[0]] | kPack.oneBit[p[1]] << 2 |
                                            kPack.oneBit[p[2]] << 4 | kPack.oneBit[p[3]] << 6);
        return;
    }
    if (pack == kPackTwoBits && stream.width % 4 == 0) {
        const size_t bytes = n * block.stride / 2;
        const size_t at = out.size();
        out.resize(at + bytes);
        for (size_t k = 0; k < bytes; ++k, p += 2)
            out[at + k] = static_cast<char>(kPack.twoBits[p[0]] | kPack.twoBits[p[1]] << 4);
        return;
    }
    if (pack == kPackOneBit && stream.width == 1) {
        const size_t at = out.size();
        out.resize(at + (n + 7) / 8);
        for (size_t i = 0; i < n; ++i)
            out[at + i / 8] = static_cast<char>(out[at + i / 8] | (p[i] & 1) << (i % 8));
        return;
    }
    BitWriter bits(out, static_cast<uint64_t>(n) * stream.width * (pack == kPackOneBit ? 1 : 2));
    const size_t full = stream.width / 2;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* v = block.valueData(i);
        if (pack == kPackOneBit) {
            for (size_t k = 0; k < full; ++k)
                bits.put(kPack.oneBit[v[k]], 2);
            if (stream.width & 1)
                bits.put(kPack.oneBit[v[full] & 15] & 1, 1);
        } else {
            for (size_t k = 0; k < full; ++k)
                bits.put(kPack.twoBits[v[k]], 4);
            if (stream.width & 1)
                bits.put(kPack.twoBits[v[full] & 15] & 3, 2);
        }
    }
    bits.finish();
}

void decodeBlock(const StreamDesc& stream, const uint8_t* data, size_t size, uint32_t count,
                 DecodedBlock& out) {
    ByteReader in(data, size);
    if (count > kBlockTransitions)
        throw std::runtime_error("block count out of range");
    const uint8_t flags = *in.bytes(1);
    if (flags & ~kKnownFlags)
        throw std::runtime_error("unknown block coding");
    const bool steady = (flags & kSteadyTimes) != 0;
    if (steady && (flags & kScaledTimes))
        throw std::runtime_error("unknown block coding");
    out.times.resize(count);
    uint64_t step = 0, unit = 1;
    for (uint32_t i = 0; i < count; ++i) {
        if (i == 0) {
            out.times[0] = in.s64();
            if (flags & kScaledTimes) {
                unit = in.varint();
                if (unit < 2)
                    throw std::runtime_error("bad unit of times");
            }
            continue;
        }
        if (!steady || i == 1) {
            step = in.varint();
            if (unit > 1) {
                if (step > static_cast<uint64_t>(INT64_MAX) / unit)
                    throw std::runtime_error("times out of range");
                step *= unit;
            }
        }
        const int64_t prev = out.times[i - 1];
        if (step > static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(prev))
            throw std::runtime_error("times out of range");
        out.times[i] = wrappingAdd(prev, static_cast<int64_t>(step));
    }
    out.offsets.clear();
    out.data.clear();
    switch (stream.encoding) {
    case Encoding::Bits:
        out.stride = (stream.width + 1) / 2;
        break;
    case Encoding::Real:
    case Encoding::Word:
        out.stride = 8;
        break;
    case Encoding::Text: {
        out.stride = 0;
        out.offsets.resize(static_cast<size_t>(count) + 1);
        out.offsets[0] = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t length = in.varint();
            if (length > in.remaining() || length > kMaxTextValue)
                throw std::runtime_error("text value out of range");
            const uint8_t* p = in.bytes(static_cast<size_t>(length));
            out.data.insert(out.data.end(), p, p + length);
            out.offsets[i + 1] = static_cast<uint32_t>(out.data.size());
        }
        if (in.remaining())
            throw std::runtime_error("trailing bytes in block");
        return;
    }
    default:
        throw std::runtime_error("unknown value encoding");
    }
    const uint8_t pack = stream.encoding == Encoding::Bits ? flags & kPackMask : kPackNibble;
    const size_t bytes = static_cast<size_t>(count) * out.stride;
    if (pack == kPackNibble) {
        if (in.remaining() != bytes)
            throw std::runtime_error("block size does not match its values");
        const uint8_t* p = in.bytes(bytes);
        out.data.assign(p, p + bytes);
        return;
    }
    if (pack != kPackOneBit && pack != kPackTwoBits)
        throw std::runtime_error("unknown block coding");
    const unsigned perState = pack == kPackOneBit ? 1 : 2;
    const uint64_t states = static_cast<uint64_t>(count) * stream.width;
    if (in.remaining() != (states * perState + 7) / 8)
        throw std::runtime_error("block size does not match its values");
    const uint8_t* p = in.bytes(in.remaining());
    out.data.assign(bytes, 0);
    uint8_t* d = out.data.data();
    const uint32_t width = stream.width;
    // Single bits (clocks, enables: the most common streams) are a byte each.
    if (width == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned code =
                perState == 1 ? (p[i >> 3] >> (i & 7)) & 1 : (p[i >> 2] >> (2 * (i & 3))) & 3;
            d[i] = perState == 1 ? static_cast<uint8_t>(k0 + code) : kCodeOfTwoBits[code];
        }
        return;
    }
    // Values that start on a byte of the packed form expand a byte at a time.
    if (perState == 1 && width % 8 == 0) {
        for (size_t k = 0; k < bytes / 4; ++k) {
            const uint32_t e = kPack.expandOne[p[k]];
            for (int j = 0; j < 4; ++j)
                d[4 * k + j] = static_cast<uint8_t>(e >> (8 * j));
        }
        return;
    }
    if (perState == 2 && width % 4 == 0) {
        for (size_t k = 0; k < bytes / 2; ++k) {
            const uint16_t e = kPack.expandTwo[p[k]];
            d[2 * k] = static_cast<uint8_t>(e);
            d[2 * k + 1] = static_cast<uint8_t>(e >> 8);
        }
        return;
    }
    uint64_t bit = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* v = d + static_cast<size_t>(i) * out.stride;
        if (perState == 1) {
            for (uint32_t k = 0; k < width; ++k, ++bit)
                setNibble(v, k, static_cast<uint8_t>(k0 + ((p[bit >> 3] >> (bit & 7)) & 1)));
        } else {
            for (uint32_t k = 0; k < width; ++k, bit += 2)
                setNibble(v, k, kCodeOfTwoBits[(p[bit >> 3] >> (bit & 7)) & 3]);
        }
    }
}

void compressBlock(const std::string& raw, std::string& out) {
    if (raw.size() <= kPlainLimit) {
        out = raw;
        return;
    }
    thread_local std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> holder(ZSTD_createCCtx(),
                                                                           ZSTD_freeCCtx);
    ZSTD_CCtx* ctx = holder.get();
    static thread_local bool configured = false;
    if (!configured) {
        configured = true;
        ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, kZstdLevel);
        ZSTD_CCtx_setParameter(ctx, ZSTD_c_contentSizeFlag, 0);
        ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 0);
        ZSTD_CCtx_setParameter(ctx, ZSTD_c_dictIDFlag, 0);
    }
    // Compressed into a buffer kept by the thread: a string of the bound would
    // be zeroed and allocated anew for every block.
    thread_local std::vector<char> buffer;
    const size_t bound = ZSTD_compressBound(raw.size());
    if (buffer.size() < bound)
        buffer.resize(bound);
    size_t n = ZSTD_compress2(ctx, buffer.data(), bound, raw.data(), raw.size());
    if (ZSTD_isError(n) || n >= raw.size()) {
        out = raw;  // incompressible: kept plain
        return;
    }
    out.assign(buffer.data(), n);
}

void uncompressBlock(const uint8_t* data, size_t size, size_t rawSize, std::string& out) {
    if (size == rawSize) {
        out.assign(reinterpret_cast<const char*>(data), size);
        return;
    }
    thread_local std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> holder(ZSTD_createDCtx(),
                                                                           ZSTD_freeDCtx);
    ZSTD_DCtx* ctx = holder.get();
    out.resize(rawSize);
    size_t n = ZSTD_decompressDCtx(ctx, rawSize ? &out[0] : nullptr, rawSize, data, size);
    if (ZSTD_isError(n) || n != rawSize)
        throw std::runtime_error("damaged compressed block");
}

namespace {
constexpr size_t kPieceBytes = 256u << 10;
constexpr uint64_t kMaxStringBytes = 16u << 20;
}  // namespace

struct PieceReader::Context {
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> stream{ZSTD_createDCtx(), ZSTD_freeDCtx};
    ZSTD_inBuffer in{};
    bool frameDone = false;
};

PieceReader::PieceReader(const uint8_t* data, size_t size, uint64_t rawSize)
    : m_context(std::make_unique<Context>())
    , m_window(kPieceBytes)
    , m_rawSize(rawSize) {
    if (!m_context->stream)
        throw std::bad_alloc();
    // The writer's frames need a few MiB of window; a frame asking more is not ours.
    ZSTD_DCtx_setParameter(m_context->stream.get(), ZSTD_d_windowLogMax, 24);
    m_context->in = ZSTD_inBuffer{data, size, 0};
}

PieceReader::~PieceReader() = default;

void PieceReader::fill() {
    Context& c = *m_context;
    m_pos = m_end = 0;
    while (m_end == 0) {
        if (c.frameDone || m_unpacked >= m_rawSize)
            throw std::runtime_error("unexpected end of data");
        ZSTD_outBuffer out{m_window.data(), m_window.size(), 0};
        const size_t ret = ZSTD_decompressStream(c.stream.get(), &out, &c.in);
        if (ZSTD_isError(ret))
            throw std::runtime_error("damaged compressed block");
        c.frameDone = ret == 0;
        m_unpacked += out.pos;
        if (m_unpacked > m_rawSize)
            throw std::runtime_error("damaged compressed block");
        m_end = out.pos;
        if (m_end == 0 && c.in.pos == c.in.size && !c.frameDone)
            throw std::runtime_error("unexpected end of data");
    }
}

void PieceReader::string(std::string& out) {
    const uint64_t n = varint();
    if (n > remaining() || n > kMaxStringBytes)
        throw std::runtime_error(n > remaining() ? "unexpected end of data" : "name too long");
    out.clear();
    out.reserve(static_cast<size_t>(n));
    for (size_t left = static_cast<size_t>(n); left;) {
        if (m_pos == m_end)
            fill();
        const size_t k = std::min(left, m_end - m_pos);
        out.append(reinterpret_cast<const char*>(m_window.data() + m_pos), k);
        m_pos += k;
        m_taken += k;
        left -= k;
    }
}

bool PieceReader::finished() {
    if (remaining() != 0 || m_pos != m_end)
        return false;
    // The frame must end here, with nothing more to unpack.
    Context& c = *m_context;
    while (!c.frameDone) {
        uint8_t extra;
        ZSTD_outBuffer out{&extra, 1, 0};
        const size_t ret = ZSTD_decompressStream(c.stream.get(), &out, &c.in);
        if (ZSTD_isError(ret) || out.pos != 0 || (ret != 0 && c.in.pos == c.in.size))
            return false;
        c.frameDone = ret == 0;
    }
    return c.in.pos == c.in.size;
}

uint64_t checksum(const uint8_t* data, size_t size) {
    return XXH3_64bits(data, size);
}

}  // namespace Wdb
}  // namespace Tolvan
