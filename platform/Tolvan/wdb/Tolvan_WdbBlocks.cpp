#include "wdb/Tolvan_WdbBlocks.h"

#include <Tolvan/Value.h>

#include <zstd.h>

#include <cstring>
#include <memory>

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
    return info;
}

// Layout: the times as zig-zag deltas (the first one from 0), then the values:
// Bits, Real and Word as `stride` bytes each; Text as a length before each value.
void encodeBlock(const StreamDesc& stream, const DecodedBlock& block, std::string& out) {
    out.clear();
    int64_t prev = 0;
    for (int64_t t : block.times) {
        putVarint(out, zigzag(wrappingAdd(t, -prev)));
        prev = t;
    }
    if (stream.encoding == Encoding::Text) {
        for (size_t i = 0; i < block.size(); ++i) {
            putVarint(out, block.valueSize(i));
            out.append(reinterpret_cast<const char*>(block.valueData(i)), block.valueSize(i));
        }
        return;
    }
    out.append(reinterpret_cast<const char*>(block.data.data()), block.size() * block.stride);
}

void decodeBlock(const StreamDesc& stream, const uint8_t* data, size_t size, uint32_t count,
                 DecodedBlock& out) {
    ByteReader in(data, size);
    if (count > size)
        throw std::runtime_error("block count exceeds its size");
    out.times.resize(count);
    int64_t prev = 0;
    for (uint32_t i = 0; i < count; ++i) {
        prev = wrappingAdd(prev, in.s64());
        if (i && prev < out.times[i - 1])
            throw std::runtime_error("times out of order");
        out.times[i] = prev;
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
            std::string s = in.string();
            out.data.insert(out.data.end(), s.begin(), s.end());
            out.offsets[i + 1] = static_cast<uint32_t>(out.data.size());
        }
        if (in.remaining())
            throw std::runtime_error("trailing bytes in block");
        return;
    }
    default:
        throw std::runtime_error("unknown value encoding");
    }
    size_t bytes = static_cast<size_t>(count) * out.stride;
    if (in.remaining() != bytes)
        throw std::runtime_error("block size does not match its values");
    const uint8_t* p = in.bytes(bytes);
    out.data.assign(p, p + bytes);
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
    out.resize(ZSTD_compressBound(raw.size()));
    size_t n = ZSTD_compress2(ctx, &out[0], out.size(), raw.data(), raw.size());
    if (ZSTD_isError(n) || n >= raw.size()) {
        out = raw;  // incompressible: kept plain
        return;
    }
    out.resize(n);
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

uint64_t checksum(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace Wdb
}  // namespace Tolvan
