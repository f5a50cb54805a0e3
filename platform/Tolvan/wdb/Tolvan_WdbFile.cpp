/*
 * Opens a result file read-only through mmap, or wraps bytes the caller holds, and serves its
 * streams' block indexes and decoded blocks. load checks the fixed header, its checksum and
 * version, and the bounds of every section. It then checks the hierarchy and stream-table
 * checksums, parses the design and reads one StreamIndex per stream. A stream's block index is
 * read and checked only on first use, under m_indexMutex, then published through an atomic pointer
 * so later calls take no lock. block checks a block's checksum, uncompresses and decodes it,
 * compares its times with the index and keeps the result in m_cache.
 */
#include "wdb/Tolvan_WdbFile.h"

#include "wdb/Tolvan_WdbStore.h"

#include <Tolvan/Exceptions.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tolvan {
namespace Wdb {

namespace {

// Identify this source in the OpenException raised by refuse.
constexpr char kComponent[] = "Tolvan";
constexpr char kSourceFile[] = "Tolvan_WdbFile";
constexpr char kRevision[] = "$Revision: 1.0 $";
// The size given to m_cache when a FileSource is built.
constexpr size_t kCacheBytes = 64u << 20;
// A hierarchy of millions of signals takes a few hundred megabytes; more is damage.
constexpr uint64_t kMaxHierarchyBytes = 4ull << 30;
// The memory its design may take in the reader: as much as a file of its size
// can describe (a signal takes some tens of bytes in the file, its entry in the
// stream table and its blocks), at least enough for millions of signals.
constexpr uint64_t kMinDesignBytes = 512ull << 20;
// Example: a 100 MiB file may describe a design of up to 6400 MiB; a 1 MiB file gets the 512 MiB
// floor.
constexpr uint64_t kDesignBytesPerFileByte = 64;

// Every open-time failure leaves through here as an OpenException carrying the source line of its
// cause.
[[noreturn]] void refuse(const std::string& reason, int line) {
    throw Orvo::OpenException(kComponent, kSourceFile, kRevision, line, reason.c_str());
}

// Corrupt, Truncated and Foreign only choose the wording in open; Corrupt shares the wording of
// any other std::exception.
struct Corrupt : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Truncated : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Foreign : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fuzzing builds skip the checksums so that mutated files reach the deeper checks.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kVerifyChecksums = false;
#else
constexpr bool kVerifyChecksums = true;
#endif

// True when [offset, offset + size) lies within [0, limit]; subtracting instead of adding avoids
// wrap. Example: offset 10, size 5, limit 12 gives 5 <= 2, false.
bool inside(uint64_t offset, uint64_t size, uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

}  // namespace

FileSource::FileSource()
    : m_cache(kCacheBytes) {
}

FileSource::~FileSource() {
    // Only a mapping made by open is unmapped; memory given to fromBytes stays the caller's.
    if (m_mapped && m_data)
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
}

std::shared_ptr<FileSource> FileSource::open(const std::string& path) {
    std::shared_ptr<FileSource> source(new FileSource());
    source->m_path = path;
    // A FIFO or device would block open() or read() until someone writes: only
    // regular files are taken, checked before anything can wait.
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is taken.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            refuse("The file " + path + " does not exist", __LINE__);
        refuse("The file " + path + " cannot be read: " + std::strerror(errno), __LINE__);
    }
    if (!S_ISREG(st.st_mode))
        refuse("The file " + path + " is not a regular file", __LINE__);
    // O_NONBLOCK keeps this open from waiting should the path have become a FIFO since the stat;
    // O_CLOEXEC keeps the descriptor out of child processes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            refuse("The file " + path + " does not exist", __LINE__);
        refuse("The file " + path + " cannot be read: " + std::strerror(errno), __LINE__);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced since the first look
        ::close(fd);
        refuse("The file " + path + " is not a regular file", __LINE__);
    }
    // An empty file is not mapped; load then refuses it as too short before m_data is read.
    source->m_size = static_cast<size_t>(st.st_size);
    if (source->m_size) {
        // The mapping stays valid after the descriptor is closed below, and m_mapped tells the
        // destructor to unmap it.
        void* p = ::mmap(nullptr, source->m_size, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            refuse("The file " + path + " cannot be read: " + std::strerror(errno), __LINE__);
        }
        source->m_data = static_cast<const uint8_t*>(p);
        source->m_mapped = true;
    }
    ::close(fd);
    // Foreign and Truncated derive from std::runtime_error, so they are caught before the general
    // handler, which reports everything else, design parse errors included, as corruption.
    try {
        source->load();
    } catch (const Foreign& e) {
        refuse("The file " + path + " is not a simulation result file (" + e.what() + ")",
               __LINE__);
    } catch (const Truncated& e) {
        refuse("The file " + path + " is truncated (" + e.what() + ")", __LINE__);
    } catch (const std::exception& e) {
        refuse("The file " + path + " is corrupt (" + e.what() + ")", __LINE__);
    }
    return source;
}

// The caller's bytes are read in place, so they must stay valid as long as the source is used;
// every failure gets one message.
std::shared_ptr<FileSource> FileSource::fromBytes(const uint8_t* data, size_t size) {
    std::shared_ptr<FileSource> source(new FileSource());
    source->m_path = "<memory>";
    source->m_data = data;
    source->m_size = size;
    try {
        source->load();
    } catch (const std::exception& e) {
        refuse(std::string("The data are not a usable result: ") + e.what(), __LINE__);
    }
    return source;
}

void FileSource::load() {
    // The magic is checked first, so a file of another format is told apart from a damaged one.
    if (m_size < 8 || std::memcmp(m_data, kMagic, 8) != 0)
        throw Foreign(m_size < 8 ? "too short" : "unknown format");
    if (m_size < kHeaderSize)
        throw Truncated("incomplete header");
    const uint8_t* h = m_data;
    // The header checksum covers the first 152 bytes and is stored right after them.
    if (kVerifyChecksums && getU64(h + 152) != checksum(h, 152)) {
        // A header whose checksum and file size are both zero is reported as an unfinished write,
        // not as damage.
        if (getU64(h + 152) == 0 && getU64(h + 40) == 0)
            throw Truncated("the write did not complete");
        throw Corrupt("damaged header");
    }
    const uint32_t major = getU32(h + 8);
    const std::string versions =
        std::to_string(kOldestVersionMajor) + " to " + std::to_string(kVersionMajor);
    if (major < kOldestVersionMajor)
        throw Corrupt("made by an older version: format version " + std::to_string(major) +
                      "; this reader reads versions " + versions + ", import the simulation again");
    if (major > kVersionMajor)
        throw Corrupt("format version " + std::to_string(major) +
                      " is not supported; this reader reads versions " + versions);
    // The recorded header size must be at least what this reader decodes; a larger one is
    // accepted.
    if (getU32(h + 16) < kHeaderSize)
        throw Corrupt("bad header size");
    const uint64_t fileSize = getU64(h + 40);
    // The file may be longer than fileSize; sections are bounded by fileSize, so bytes past it are
    // never read.
    if (fileSize > m_size)
        throw Truncated(std::to_string(m_size) + " of " + std::to_string(fileSize) +
                        " bytes present");
    const int64_t precision = static_cast<int64_t>(getU64(h + 24));
    m_latest = static_cast<int64_t>(getU64(h + 32));
    m_dataOffset = getU64(h + 48);
    const uint64_t dataSize = getU64(h + 56);
    const uint64_t indexOffset = getU64(h + 64), indexSize = getU64(h + 72);
    const uint64_t hierOffset = getU64(h + 80), hierSize = getU64(h + 88);
    const uint64_t streamsOffset = getU64(h + 104), streamsSize = getU64(h + 112);
    // Every section must lie within fileSize before the checksums below touch its bytes.
    if (!inside(m_dataOffset, dataSize, fileSize) || !inside(indexOffset, indexSize, fileSize) ||
        !inside(hierOffset, hierSize, fileSize) || !inside(streamsOffset, streamsSize, fileSize))
        throw Corrupt("section outside the file");
    m_dataEnd = m_dataOffset + dataSize;
    if (kVerifyChecksums &&
        checksum(m_data + hierOffset, static_cast<size_t>(hierSize)) != getU64(h + 96))
        throw Corrupt("damaged hierarchy");
    if (kVerifyChecksums &&
        checksum(m_data + streamsOffset, static_cast<size_t>(streamsSize)) != getU64(h + 120))
        throw Corrupt("damaged stream table");
    // Version 3 compresses the hierarchy; the field was 0 (reserved) before.
    const uint64_t hierRawSize = getU64(h + 128);
    // The min before multiplying keeps the product from overflowing.
    const uint64_t designBytes =
        std::max(kMinDesignBytes, std::min<uint64_t>(m_size, UINT64_MAX / kDesignBytesPerFileByte) *
                                      kDesignBytesPerFileByte);
    if (hierRawSize == 0) {
        m_design.parse(m_data + hierOffset, static_cast<size_t>(hierSize), designBytes);
    } else {
        // A compressed hierarchy must unpack to strictly more than its packed size, expand at most
        // kMaxExpansion times and stay within kMaxHierarchyBytes.
        if (hierRawSize <= hierSize || hierRawSize > hierSize * kMaxExpansion ||
            hierRawSize > kMaxHierarchyBytes)
            throw Corrupt("bad size of the hierarchy");
        // Unpacked as it is parsed: a crafted frame is found before it is all unpacked.
        m_design.parseCompressed(m_data + hierOffset, static_cast<size_t>(hierSize), hierRawSize,
                                 designBytes);
    }
    // The precision in the header must agree with the one in the hierarchy.
    if (m_design.precision != precision)
        throw Corrupt("precision mismatch");
    const size_t n = m_design.streams.size();
    // Exactly one fixed-size entry per stream of the design.
    if (streamsSize != n * kStreamEntrySize)
        throw Corrupt("stream table does not match the hierarchy");
    m_streams.reset(new StreamIndex[n]);
    {
        // m_loaded is resized under the same mutex that index() holds while filling it.
        Osk_Common::LockGuard lock(m_indexMutex);
        m_loaded.resize(n);
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = m_data + streamsOffset + i * kStreamEntrySize;
        StreamIndex& s = m_streams[i];
        // Entry layout: index offset at 0, block count at 8, transition total at 16, index
        // checksum at 24.
        s.offset = getU64(e);
        s.blocks = getU32(e + 8);
        s.transitions = getU64(e + 16);
        s.checksum = getU64(e + 24);
        // inside() bounds the index within the file without overflow, which keeps the sum in the
        // next check from wrapping; the index must also sit within the index section.
        if (!inside(s.offset, static_cast<uint64_t>(s.blocks) * kIndexEntrySize, fileSize) ||
            s.offset < indexOffset ||
            s.offset + s.blocks * kIndexEntrySize > indexOffset + indexSize)
            throw Corrupt("stream index outside its section");
    }
}

// Read and checked on the first query of the stream; a damaged index throws.
const std::vector<BlockInfo>& FileSource::index(uint32_t stream) const {
    StreamIndex& s = m_streams[stream];
    // A list published earlier is returned without the lock; acquire pairs with the release store
    // below, so the whole list is visible.
    if (const std::vector<BlockInfo>* p = s.loaded.load(std::memory_order_acquire))
        return *p;
    Osk_Common::LockGuard lock(m_indexMutex);
    // Checked again under the lock, since another thread may have built the list while this one
    // waited.
    if (const std::vector<BlockInfo>* p = s.loaded.load(std::memory_order_acquire))
        return *p;
    auto list = std::make_unique<std::vector<BlockInfo>>();
    const uint8_t* p = m_data + s.offset;
    const size_t bytes = static_cast<size_t>(s.blocks) * kIndexEntrySize;
    // One checksum covers every entry of this stream's index.
    if (kVerifyChecksums && checksum(p, bytes) != s.checksum)
        reportDamage(m_path, m_design, stream, "damaged block index");
    const StreamDesc& desc = m_design.streams[stream];
    uint64_t total = 0;
    list->reserve(s.blocks);
    for (uint32_t b = 0; b < s.blocks; ++b) {
        BlockInfo info = getIndexEntry(p + static_cast<size_t>(b) * kIndexEntrySize);
        // Each entry needs 1 to kBlockTransitions transitions, ordered first and last times, a raw
        // size the stream allows, and either plain bytes (size equal to rawSize) or smaller
        // compressed ones within kMaxExpansion. Its bytes must lie in the data section, and its
        // first time must not precede the previous block's last; equal times are allowed.
        const bool good =
            info.count > 0 && info.count <= kBlockTransitions && info.first <= info.last &&
            info.maxGap >= 0 && info.rawSize <= maxRawBlockSize(desc, info.count) &&
            (info.size == info.rawSize ||
             (info.size < info.rawSize && info.rawSize <= info.size * kMaxExpansion)) &&
            info.offset >= m_dataOffset && inside(info.offset, info.size, m_dataEnd) &&
            (list->empty() || info.first >= list->back().last);
        if (!good)
            reportDamage(m_path, m_design, stream,
                         "bad entry " + std::to_string(b) + " of " + std::to_string(s.blocks) +
                             " in the block index");
        total += info.count;
        list->push_back(info);
    }
    // The block counts must sum to the stream table's transition total.
    if (total != s.transitions)
        reportDamage(m_path, m_design, stream, "block index does not add up");
    // m_loaded owns the list; the pointer is published only after that, so no reader sees a list
    // without an owner.
    m_loaded[stream] = std::move(list);
    s.loaded.store(m_loaded[stream].get(), std::memory_order_release);
    return *m_loaded[stream];
}

const BlockInfo* FileSource::blocks(uint32_t stream, size_t& count) const {
    // An unknown stream yields no blocks without touching any index.
    if (stream >= m_design.streams.size()) {
        count = 0;
        return nullptr;
    }
    const std::vector<BlockInfo>& list = index(stream);
    count = list.size();
    return list.data();
}

BlockPtr FileSource::block(uint32_t stream, size_t i) const {
    const uint64_t key = BlockCache::key(stream, i);
    // A cached block is returned before the index is read; the key combines stream and block
    // number.
    if (BlockPtr hit = m_cache.find(key))
        return hit;
    const std::vector<BlockInfo>& list = index(stream);
    // A block number past the end yields an empty block, which is not cached.
    if (i >= list.size())
        return std::make_shared<DecodedBlock>();
    const BlockInfo& info = list[i];
    const std::string where = "block " + std::to_string(i) + " of " + std::to_string(list.size());
    const uint8_t* bytes = m_data + info.offset;
    // The stored bytes are checked before uncompressing.
    if (kVerifyChecksums && checksum(bytes, info.size) != info.checksum)
        reportDamage(m_path, m_design, stream, "damaged " + where);
    auto decoded = std::make_shared<DecodedBlock>();
    try {
        std::string raw;
        uncompressBlock(bytes, info.size, info.rawSize, raw);
        decodeBlock(m_design.streams[stream], reinterpret_cast<const uint8_t*>(raw.data()),
                    raw.size(), info.count, *decoded);
        // The index checks require at least one transition, so front and back exist; a mismatch
        // means block and index disagree.
        if (decoded->times.front() != info.first || decoded->times.back() != info.last)
            throw std::runtime_error("times differ from the index");
    } catch (const std::runtime_error& e) {
        reportDamage(m_path, m_design, stream, where + ": " + e.what());
    }
    // Cached under its key so the next query of this block skips decoding.
    m_cache.insert(key, decoded);
    return decoded;
}

}  // namespace Wdb
}  // namespace Tolvan
