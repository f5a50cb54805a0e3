#include "wdb/Tolvan_WdbStore.h"

#include <Tolvan/Value.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Tolvan {
namespace Wdb {

namespace {

// Decoded blocks kept for the window's next repaint of growing data. Small: a
// repaint of the whole run decodes more than any cache holds and fills it
// with fresh pages at every paint (20 MB more memory and slower paints on a
// 1 GB import of 512-bit vectors at 64 MB), while a zoomed-in screen reads a
// block or two a row again, cheap to decode.
constexpr size_t kCacheBytes = 1u << 20;
// Sealed blocks waiting for the sealing threads: beyond this the producer waits.
constexpr size_t kSealingBytes = 8u << 20;
// Written blocks kept to be filled again: no allocation, no fresh pages. A
// mesh of small cells seals thousands of small blocks at about the same time:
// the bound is on their bytes, not their number.
constexpr size_t kSpareBytes = 2u << 20;
// Sleeping sealing threads are woken when this many blocks or bytes wait.
constexpr size_t kWakeBlocks = 16;
// Blocks of at least eight times this many values choose their form on a sample.
constexpr size_t kSampleValues = 16;
constexpr size_t kWakeBytes = 1u << 20;
// What the blocks being filled may take together, and the fewest transitions
// a block is cut at to keep to it.
constexpr size_t kOpenBlocksBytes = 32u << 20;
constexpr uint32_t kFewestBlockTransitions = 256;
// The index of a finished result is written in pieces of about this size.
constexpr size_t kIndexPiece = 1u << 20;
// The last bytes written to the file, kept to compare equal blocks with.
constexpr size_t kWrittenBytes = 1u << 20;
// Blocks sealed lately kept by their encoded bytes, at most this much.
constexpr size_t kRecentBytes = 8u << 20;

std::runtime_error ioError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void writeAll(int fd, const void* data, size_t size, uint64_t offset, const std::string& path) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ioError("Cannot write", path);
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

// The step from one time to a later one, at most INT64_MAX.
inline int64_t stepBetween(int64_t later, int64_t earlier) {
    return static_cast<int64_t>(
        std::min<uint64_t>(static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier),
                           static_cast<uint64_t>(INT64_MAX)));
}

unsigned maskOf(const StreamDesc& desc, const uint8_t* value) {
    return desc.encoding == Encoding::Bits ? summaryMaskOf(value, desc.width) : 1u << SummaryKnown;
}

}  // namespace

void Store::noteRecent(StreamData& s, const uint8_t* value, size_t size) {
    if (size <= sizeof s.recent) {
        std::memcpy(s.recent, value, size);
        s.recentSize = static_cast<uint8_t>(size);
    }
}

Store::Store(const std::string& path, bool spill)
    : m_path(path)
    , m_spill(spill && !path.empty())
    , m_cache(kCacheBytes) {
}

Store::~Store() {
    endBatch();
    stopSealing();
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_finished && !m_anonymous && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

uint32_t Store::internType(TypeDesc t) {
    std::string key;
    auto put = [&key](uint64_t v) { putVarint(key, v); };
    auto text = [&](const std::string& s) {
        put(s.size());
        key += s;
    };
    put(static_cast<uint64_t>(t.classId));
    text(t.name);
    put(zigzag(t.left));
    put(zigzag(t.right));
    put(t.element);
    put(zigzag(t.bitWidth));
    put(t.names.size());
    for (const std::string& n : t.names)
        text(n);
    put(t.fieldTypes.size());
    for (uint32_t f : t.fieldTypes)
        put(f);
    text(t.unit);
    put(t.isSigned);
    auto found = m_typeIndex.find(key);
    if (found != m_typeIndex.end())
        return found->second;
    m_design.types.push_back(std::move(t));
    const uint32_t index = static_cast<uint32_t>(m_design.types.size() - 1);
    m_typeIndex.emplace(std::move(key), index);
    return index;
}

void Store::prepare() {
    std::unique_lock<Osk_Common::SharedMutex> lock(m_mutex);
    m_design.validate();
    // Every stream fills a block in memory before it is sealed: with thousands
    // of streams (a mesh of small cells) full blocks of all of them would take
    // hundreds of megabytes. Blocks are cut shorter then, at one length for
    // every stream, so that streams of equal data still cut at the same
    // transitions and share their blocks.
    size_t perTransition = 0;
    for (const StreamDesc& d : m_design.streams)
        perTransition += sizeof(int64_t) + (d.encoding == Encoding::Bits   ? (d.width + 1) / 2
                                            : d.encoding == Encoding::Text ? 16
                                                                           : 8);
    m_blockTransitions = static_cast<uint32_t>(
        std::clamp<size_t>(kOpenBlocksBytes / std::max<size_t>(perTransition, 1),
                           kFewestBlockTransitions, kBlockTransitions));
    m_streams.resize(m_design.streams.size());
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (!m_streams[i].open)
            newOpenBlock(static_cast<uint32_t>(i));
    if (m_spill && m_fd < 0)
        openTemp();
}

void Store::openTemp() {
    std::string dir = ".";
    std::string base = m_path;
    size_t slash = m_path.rfind('/');
    if (slash != std::string::npos) {
        dir = slash ? m_path.substr(0, slash) : "/";
        base = m_path.substr(slash + 1);
    }
    m_tempDir = dir;
    m_tempBase = base;
    // A file without a name vanishes with the process, even after kill -9; it
    // gets its name in finish(). Where the file system cannot, a hidden name.
    int fd = ::access("/proc/self/fd", X_OK) == 0
                 ? ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644)
                 : -1;
    if (fd >= 0) {
        m_fd = fd;
        m_anonymous = true;
        m_tempPath = dir + "/(temporary file)";
    } else {
        std::string templ = dir + "/." + base + ".XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());
        if (fd < 0)
            throw ioError("Cannot create a temporary file in", dir);
        m_fd = fd;
        m_tempPath = name.data();
        ::fchmod(fd, 0644);
    }
    uint8_t zero[kHeaderSize] = {};
    writeAll(m_fd, zero, sizeof zero, 0, m_tempPath);  // no valid header until complete
    m_fileEnd = kHeaderSize;
}

// Gives the unnamed temporary file a hidden name beside the target.
std::string Store::nameTemp() {
    const std::string fdPath = "/proc/self/fd/" + std::to_string(m_fd);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            m_tempDir + "/." + m_tempBase + "." + std::to_string(random() % 1000000000u);
        if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            throw ioError("Cannot name the result in", m_tempDir);
    }
    throw ioError("Cannot name the result in", m_tempDir);
}

// A new block for the stream: a written one emptied, or one with room for the
// transitions of the block before, so that a busy stream fills it without
// growing it step by step.
void Store::newOpenBlock(uint32_t stream) {
    StreamData& s = m_streams[stream];
    const StreamDesc& desc = m_design.streams[stream];
    std::shared_ptr<DecodedBlock> open;
    if (!m_spare.empty()) {
        open = std::move(m_spare.back());
        m_spare.pop_back();
        m_spareBytes -= open->memoryBytes();
        open->times.clear();
        open->data.clear();
        open->offsets.clear();
    } else {
        open = std::make_shared<DecodedBlock>();
    }
    switch (desc.encoding) {
    case Encoding::Bits:
        open->stride = (desc.width + 1) / 2;
        break;
    case Encoding::Text:
        open->stride = 0;
        open->offsets.push_back(0);
        break;
    default:
        open->stride = 8;
    }
    if (s.sizeHint) {
        open->times.reserve(s.sizeHint);
        if (open->stride)
            open->data.reserve(std::min(s.sizeHint * open->stride, kBlockBytes + open->stride));
    }
    s.open = std::move(open);
}

void Store::appendBits(uint32_t stream, int64_t time, const uint8_t* codes, size_t n) {
    if (stream >= m_design.streams.size() || m_design.streams[stream].encoding != Encoding::Bits)
        throw std::invalid_argument("not a logic stream");
    const uint32_t width = m_design.streams[stream].width;
    uint8_t small[64];
    std::vector<uint8_t> big;
    uint8_t* packed = small;
    size_t bytes = (width + 1) / 2;
    if (bytes > sizeof small) {
        big.resize(bytes);
        packed = big.data();
    }
    std::memset(packed, 0, bytes);
    for (size_t i = 0; i < width; ++i)
        setNibble(packed, i, i < n ? static_cast<uint8_t>(codes[i] < 9 ? codes[i] : kX) : kX);
    auto lock = appendLock();
    appendLocked(stream, time, packed, bytes);
}

std::unique_lock<Osk_Common::SharedMutex> Store::appendLock() {
    if (m_batchThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return std::unique_lock<Osk_Common::SharedMutex>();  // the batch holds it
    return std::unique_lock<Osk_Common::SharedMutex>(m_mutex);
}

void Store::beginBatch() {
    if (m_batchThread.load() == std::this_thread::get_id())
        return;
    m_batchLock = std::unique_lock<Osk_Common::SharedMutex>(m_mutex);
    m_batchThread.store(std::this_thread::get_id());
}

void Store::endBatch() {
    if (m_batchThread.load() != std::this_thread::get_id())
        return;
    m_batchThread.store(std::thread::id());
    m_batchLock.unlock();
}

void Store::appendPacked(uint32_t stream, int64_t time, const uint8_t* packed) {
    if (stream >= m_design.streams.size() || m_design.streams[stream].encoding != Encoding::Bits)
        throw std::invalid_argument("not a logic stream");
    auto lock = appendLock();
    appendLocked(stream, time, packed, (m_design.streams[stream].width + 1) / 2);
}

void Store::keepRepeats(uint32_t stream) {
    auto lock = appendLock();
    if (stream >= m_streams.size())
        throw std::invalid_argument("no such stream");
    m_streams[stream].keepRepeats = true;
}

void Store::keepOnly(const std::vector<uint32_t>& streams) {
    auto lock = appendLock();
    if (m_streams.size() != m_design.streams.size())
        throw std::logic_error("the hierarchy is not prepared");
    m_dropped.assign(m_streams.size(), 1);
    for (uint32_t stream : streams) {
        if (stream >= m_dropped.size())
            throw std::invalid_argument("no such stream");
        m_dropped[stream] = 0;
    }
}

void Store::appendBytes(uint32_t stream, int64_t time, const void* data, size_t size) {
    if (stream >= m_design.streams.size())
        throw std::invalid_argument("no such stream");
    const StreamDesc& d = m_design.streams[stream];
    if (d.encoding == Encoding::Bits ? size != (d.width + 1) / 2
                                     : (d.encoding != Encoding::Text && size != 8))
        throw std::invalid_argument("value of the wrong size");
    if (size > kMaxTextValue)
        throw std::invalid_argument("text value longer than 16 MiB");
    auto lock = appendLock();
    appendLocked(stream, time, static_cast<const uint8_t*>(data), size);
}

namespace {

// Values of a few bytes (most signals) are compared without a call.
inline bool equalShort(const uint8_t* a, const uint8_t* b, size_t size) {
    uint8_t diff = 0;
    for (size_t i = 0; i < size; ++i)
        diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
    return diff == 0;
}

}  // namespace

void Store::appendLocked(uint32_t stream, int64_t time, const uint8_t* value, size_t size) {
    if (m_finished)
        throw std::logic_error("the result is already written");
    if (m_streams.size() != m_design.streams.size())
        throw std::logic_error("the hierarchy is not prepared");
    if (!keeps(stream))
        return;
    StreamData& s = m_streams[stream];
    const StreamDesc& desc = m_design.streams[stream];
    DecodedBlock& b = *s.open;
    const size_t n = b.size();
    if (s.hasLast && time <= s.infos.back().last) {
        if (time < s.infos.back().last)
            throw std::invalid_argument("transition times must not decrease");
        if (n == 0)
            return;  // cannot happen: a block is sealed only before a later time
        replaceLast(s, desc, value, size);
        return;
    }
    if (s.hasLast && !s.keepRepeats) {
        bool same;
        if (size <= sizeof s.recent)
            same = s.recentSize == size && equalShort(s.recent, value, size);
        else if (n)
            same = b.valueSize(n - 1) == size && std::memcmp(b.valueData(n - 1), value, size) == 0;
        else
            same = s.last.size() == size && std::memcmp(s.last.data(), value, size) == 0;
        if (same)
            return;
    }
    if (n >= m_blockTransitions || b.data.size() >= kBlockBytes)
        sealLocked(stream);
    DecodedBlock& o = *s.open;
    if (o.size() == 0) {
        BlockInfo info;
        info.first = info.last = time;
        s.infos.push_back(info);
    }
    BlockInfo& info = s.infos.back();
    if (o.size())
        info.maxGap = std::max(info.maxGap, stepBetween(time, info.last));
    info.last = time;
    info.count = static_cast<uint32_t>(o.size() + 1);
    info.summaryMask = static_cast<uint8_t>(info.summaryMask | maskOf(desc, value));
    if (o.times.size() == o.times.capacity()) {
        // Grown by doubling, but never beyond the block: the room past its
        // end would stay unused in every stream.
        const size_t room =
            std::min<size_t>(std::max<size_t>(2 * o.times.size(), 16), m_blockTransitions);
        o.times.reserve(room);
        if (o.stride)
            o.data.reserve(std::min(room * o.stride, kBlockBytes + o.stride));
    }
    o.times.push_back(time);
    // Most values are a byte or two: a range insert costs more than they do.
    if (size <= 4) {
        for (size_t k = 0; k < size; ++k)
            o.data.push_back(value[k]);
    } else {
        const size_t at = o.data.size();
        o.data.resize(at + size);
        std::memcpy(o.data.data() + at, value, size);
    }
    if (!o.stride)
        o.offsets.push_back(static_cast<uint32_t>(o.data.size()));
    s.hasLast = true;
    noteRecent(s, value, size);
    if (time > m_latest.load(std::memory_order_relaxed))
        m_latest.store(time, std::memory_order_release);
}

void Store::checkRun(uint32_t stream) const {
    if (stream >= m_design.streams.size() || m_design.streams[stream].encoding == Encoding::Text)
        throw std::invalid_argument("not a stream of fixed-size values");
    if (m_finished)
        throw std::logic_error("the result is already written");
    if (m_streams.size() != m_design.streams.size())
        throw std::logic_error("the hierarchy is not prepared");
}

void Store::appendRun(uint32_t stream, const int64_t* times, const uint8_t* values, size_t count) {
    auto lock = appendLock();
    checkRun(stream);
    appendRunLocked(stream, times, values, count);
}

void Store::appendRuns(const Run* runs, size_t count) {
    auto lock = appendLock();
    for (size_t i = 0; i < count; ++i)
        checkRun(runs[i].signal);
    if (!m_dropped.empty()) {  // only some streams are kept: their runs
        m_keptRuns.clear();
        for (size_t i = 0; i < count; ++i)
            if (keeps(runs[i].signal))
                m_keptRuns.push_back(runs[i]);
        runs = m_keptRuns.data();
        count = m_keptRuns.size();
    }
    // With thousands of streams each run starts with waits for memory: its
    // stream, its open block, the ends of the block's vectors. They are
    // fetched a few runs ahead, each step from what the step before fetched.
    const auto stream = [&](size_t i) -> StreamData& { return m_streams[runs[i].signal]; };
    for (size_t i = 0; i < count && i < 8; ++i)
        __builtin_prefetch(&stream(i));
    for (size_t i = 0; i < count; ++i) {
        if (i + 8 < count)
            __builtin_prefetch(&stream(i + 8));
        if (i + 4 < count) {
            const StreamData& s = stream(i + 4);
            __builtin_prefetch(s.open.get());
            if (!s.infos.empty())
                __builtin_prefetch(&s.infos.back());
        }
        if (i + 2 < count) {
            const DecodedBlock& o = *stream(i + 2).open;
            __builtin_prefetch(o.times.data() + o.times.size(), 1);
            __builtin_prefetch(o.data.data() + o.data.size(), 1);
        }
        appendRunLocked(runs[i].signal, runs[i].times, runs[i].values, runs[i].count);
    }
}

void Store::appendRunLocked(uint32_t stream, const int64_t* times, const uint8_t* values,
                            size_t count) {
    if (!keeps(stream))
        return;
    const StreamDesc& desc = m_design.streams[stream];
    const size_t size = desc.encoding == Encoding::Bits ? (desc.width + 1) / 2 : 8;
    const bool bits = desc.encoding == Encoding::Bits;
    StreamData& s = m_streams[stream];
    size_t i = 0;
    while (i < count) {
        DecodedBlock& o = *s.open;
        const size_t n = o.size();
        // A new block, a full one and a time not after the last take the
        // general path, one value at a time.
        if (n == 0 || n >= m_blockTransitions || o.data.size() >= kBlockBytes ||
            times[i] <= s.infos.back().last) {
            appendLocked(stream, times[i], values + i * size, size);
            ++i;
            continue;
        }
        // The open block has room: values go in until it is full, a time
        // does not increase or the run ends.
        const size_t room = std::min<size_t>(m_blockTransitions - n,
                                             (kBlockBytes - o.data.size() + size - 1) / size);
        const size_t want = n + std::min(room, count - i);
        if (o.times.capacity() < want)
            o.times.reserve(std::min<size_t>(
                std::max<size_t>(std::max<size_t>(2 * o.times.capacity(), 16), want),
                m_blockTransitions));
        // Room for the values too, so that the last one stays where it is.
        const size_t wantBytes = std::min(o.times.capacity() * size, kBlockBytes + size);
        if (o.data.capacity() < wantBytes)
            o.data.reserve(wantBytes);
        BlockInfo& info = s.infos.back();
        int64_t last = info.last;
        int64_t gap = info.maxGap;
        unsigned mask = info.summaryMask;
        const bool remembered = size <= sizeof s.recent;
        const uint8_t* recent = remembered ? s.recent : o.valueData(n - 1);
        size_t added = 0;
        if (bits && size <= 8 && !s.keepRepeats) {
            // Values of up to sixteen states, most signals of a mesh: compared
            // as the word they fit in, summarized a byte at a time.
            const auto word = [size](const uint8_t* p) {
                uint64_t w = 0;
                for (size_t k = 0; k < size; ++k)
                    w |= static_cast<uint64_t>(p[k]) << (8 * k);
                return w;
            };
            uint64_t previous = word(recent);
            const size_t full = desc.width / 2;
            const bool odd = desc.width & 1;
            // Written in place: the reserves above leave room for all of it.
            const size_t take = std::min(room, count - i);
            o.times.resize(n + take);
            o.data.resize((n + take) * size);
            int64_t* const firstTime = o.times.data() + n;
            int64_t* tp = firstTime;
            uint8_t* dp = o.data.data() + n * size;
            for (const size_t end = i + take; i < end; ++i) {
                const int64_t t = times[i];
                const uint64_t v = word(values + i * size);
                if (t <= last)
                    break;
                if (v == previous)
                    continue;
                gap = std::max(gap, stepBetween(t, last));
                last = t;
                for (size_t k = 0; k < full; ++k)
                    mask |= kByteSummaryMask[(v >> (8 * k)) & 0xFF];
                if (odd)
                    mask |= 1u << summaryOfCode(static_cast<uint8_t>(v >> (8 * full)));
                *tp++ = t;
                for (size_t k = 0; k < size; ++k)
                    *dp++ = static_cast<uint8_t>(v >> (8 * k));
                previous = v;
                recent = values + i * size;
            }
            added = static_cast<size_t>(tp - firstTime);
            o.times.resize(n + added);
            o.data.resize((n + added) * size);
        }
        for (; i < count && added < room; ++i) {
            const int64_t t = times[i];
            const uint8_t* v = values + i * size;
            if (t <= last)
                break;
            if (!s.keepRepeats &&
                (remembered ? equalShort(recent, v, size) : std::memcmp(recent, v, size) == 0))
                continue;  // the same value: no transition
            gap = std::max(gap, stepBetween(t, last));
            last = t;
            mask |= bits ? summaryMaskOf(v, desc.width) : 1u << SummaryKnown;
            o.times.push_back(t);
            if (size <= 4) {
                for (size_t k = 0; k < size; ++k)
                    o.data.push_back(v[k]);
            } else {
                o.data.insert(o.data.end(), v, v + size);
            }
            recent = v;
            ++added;
        }
        info.last = last;
        info.maxGap = gap;
        info.summaryMask = static_cast<uint8_t>(mask);
        info.count = static_cast<uint32_t>(o.size());
        if (remembered && recent != s.recent)
            noteRecent(s, recent, size);
        if (last > m_latest.load(std::memory_order_relaxed))
            m_latest.store(last, std::memory_order_release);
    }
}

// A second value at the time of the last transition (of the open block) replaces it.
void Store::replaceLast(StreamData& s, const StreamDesc& desc, const uint8_t* value, size_t size) {
    DecodedBlock& b = *s.open;
    const size_t n = b.size();
    if (b.stride) {
        std::memcpy(b.data.data() + (n - 1) * b.stride, value, size);
    } else {
        b.data.resize(b.offsets[n - 1]);
        b.data.insert(b.data.end(), value, value + size);
        b.offsets[n] = static_cast<uint32_t>(b.data.size());
    }
    BlockInfo& info = s.infos.back();
    info.summaryMask = static_cast<uint8_t>(info.summaryMask | maskOf(desc, value));
    noteRecent(s, value, size);  // also when it vanishes: the value before is the same
    if (s.keepRepeats)
        return;
    // The same value as the one before: the transition vanishes.
    const bool sealedBefore = s.infos.size() > 1;
    if (n >= 2 ? b.valueSize(n - 2) == size && std::memcmp(b.valueData(n - 2), value, size) == 0
               : sealedBefore && s.last.size() == size &&
                     std::memcmp(s.last.data(), value, size) == 0) {
        b.times.pop_back();
        if (b.stride)
            b.data.resize((n - 1) * b.stride);
        else {
            b.data.resize(b.offsets[n - 1]);
            b.offsets.pop_back();
        }
        if (n == 1) {
            s.infos.pop_back();  // the open block is empty again
            return;
        }
        info.count = static_cast<uint32_t>(b.size());
        info.last = b.times.back();
    }
}

void Store::sealLocked(uint32_t stream, bool reopen) {
    StreamData& s = m_streams[stream];
    if (!s.open || s.open->size() == 0)
        return;
    const DecodedBlock& b = *s.open;
    const size_t n = b.size();
    s.last.assign(reinterpret_cast<const char*>(b.valueData(n - 1)), b.valueSize(n - 1));
    s.sizeHint = n;
    auto job = std::make_shared<SealJob>();
    job->stream = stream;
    job->desc = m_design.streams[stream];
    job->block = s.open;
    job->bytes = b.memoryBytes();
    s.sealing.push_back(s.open);
    if (reopen)
        newOpenBlock(stream);
    else
        s.open.reset();
    if (m_sealThreads.empty()) {
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < threads; ++i)
            m_sealThreads.emplace_back([this] { sealThread(); });
    }
    m_sealedBytes += job->bytes;
    m_sealed.push_back(job);
    bool wake;
    {
        Osk_Common::LockGuard lock(m_sealMutex);
        m_queuedBytes += job->bytes;
        m_sealQueue.push_back(std::move(job));
        // Sleeping sealing threads are woken for a batch of blocks, not for
        // each one: thousands of small blocks would cost a wake-up each. A
        // caller that waits for a block wakes them itself.
        wake =
            m_sealWaiting > 0 && (m_sealQueue.size() >= kWakeBlocks || m_queuedBytes >= kWakeBytes);
    }
    if (wake)
        m_sealWork.notify_one();
    collectLocked(false);
}

namespace {

// Which forms of a block of logic values to compress: packed, at a nibble a
// state, or both to keep the smaller.
enum class Forms { Packed, Nibbles, Both };

// Decided on the first values of the block: a form that compresses them at
// least a tenth smaller than the other is taken; closer, both are tried.
Forms formsOnASample(const StreamDesc& desc, const DecodedBlock& block, size_t values) {
    DecodedBlock sample;
    sample.stride = block.stride;
    sample.times.assign(block.times.begin(), block.times.begin() + static_cast<ptrdiff_t>(values));
    sample.data.assign(block.data.begin(),
                       block.data.begin() + static_cast<ptrdiff_t>(values * block.stride));
    std::string raw, packed, nibbles;
    encodeBlock(desc, sample, raw);
    compressBlock(raw, packed);
    encodeBlock(desc, sample, raw, false);
    compressBlock(raw, nibbles);
    if (10 * nibbles.size() < 9 * packed.size())
        return Forms::Nibbles;
    if (10 * packed.size() < 9 * nibbles.size())
        return Forms::Packed;
    return Forms::Both;
}

}  // namespace

void Store::sealBlock(SealJob& job) {
    const StreamDesc& desc = job.desc;
    const DecodedBlock& block = *job.block;
    std::string raw;
    encodeBlock(desc, block, raw);
    // Signals with the same data (ports and the nets they connect) seal
    // equal blocks at the same transitions: each is compressed once. Equal
    // encoded bytes of one kind of stream are one block, so the result is
    // the same as compressing it again.
    const uint64_t key = checksum(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()) ^
                         (uint64_t(desc.width) << 8 | uint64_t(desc.encoding));
    {
        Osk_Common::LockGuard lock(m_recentMutex);
        auto found = m_recent.find(key);
        if (found != m_recent.end()) {
            const Recent& r = found->second;
            const char* at = m_ring.get() + r.offset;
            if (r.encodedSize == raw.size() && r.width == desc.width &&
                r.encoding == desc.encoding && std::memcmp(at, raw.data(), raw.size()) == 0) {
                job.packed.assign(at + r.encodedSize, r.packedSize);
                job.rawSize = r.rawSize;
                job.checksum = r.checksum;
                return;
            }
        }
    }
    sealFresh(job, raw);
    Osk_Common::LockGuard lock(m_recentMutex);
    rememberLocked(key, raw, job);
}

// Keeps a sealed block in a ring of a fixed size (no allocation per block),
// overwriting the oldest.
void Store::rememberLocked(uint64_t key, const std::string& raw, const SealJob& job) {
    const size_t size = raw.size() + job.packed.size();
    if (size > kRecentBytes / 16 || m_recent.count(key))
        return;
    if (!m_ring)
        m_ring.reset(new char[kRecentBytes]);  // not cleared: pages are taken as it fills
    if (m_ringHead + size > kRecentBytes)
        m_ringHead = 0;
    while (!m_recentOrder.empty()) {
        const Recent& oldest = m_recentOrder.front();
        const size_t end = oldest.offset + oldest.encodedSize + oldest.packedSize;
        if (oldest.offset >= m_ringHead + size || end <= m_ringHead)
            break;
        auto it = m_recent.find(oldest.key);
        if (it != m_recent.end() && it->second.offset == oldest.offset)
            m_recent.erase(it);
        m_recentOrder.pop_front();
    }
    std::memcpy(m_ring.get() + m_ringHead, raw.data(), raw.size());
    std::memcpy(m_ring.get() + m_ringHead + raw.size(), job.packed.data(), job.packed.size());
    const Recent r{key,
                   m_ringHead,
                   static_cast<uint32_t>(raw.size()),
                   static_cast<uint32_t>(job.packed.size()),
                   job.rawSize,
                   job.checksum,
                   job.desc.width,
                   job.desc.encoding};
    m_recent.emplace(key, r);
    m_recentOrder.push_back(r);
    m_ringHead += size;
}

void Store::sealFresh(SealJob& job, const std::string& raw) {
    const StreamDesc& desc = job.desc;
    const DecodedBlock& block = *job.block;
    size_t rawSize = raw.size();
    Forms forms = Forms::Packed;
    if (desc.encoding == Encoding::Bits && desc.width >= 8 && (raw[0] & 3) != 0) {
        // Packed states hide the byte-aligned repeats of shifting values from the
        // compressor: the nibble form, when it compresses smaller, wins. Values
        // narrower than a byte pack whole into one, where nothing is hidden.
        // The nibble form is four times the bytes to compress: a big block
        // decides on its first eighth which form to compress.
        const size_t n = block.size();
        forms = n >= 8 * kSampleValues ? formsOnASample(desc, block, n / 8) : Forms::Both;
    }
    if (forms != Forms::Nibbles)
        compressBlock(raw, job.packed);
    if (forms != Forms::Packed) {
        std::string nibbleRaw, nibblePacked;
        encodeBlock(desc, block, nibbleRaw, false);
        compressBlock(nibbleRaw, nibblePacked);
        if (forms == Forms::Nibbles || nibblePacked.size() < job.packed.size()) {
            rawSize = nibbleRaw.size();
            job.packed.swap(nibblePacked);
        }
    }
    job.rawSize = static_cast<uint32_t>(rawSize);
    job.checksum = checksum(reinterpret_cast<const uint8_t*>(job.packed.data()), job.packed.size());
}

void Store::sealThread() {
    for (;;) {
        std::shared_ptr<SealJob> job;
        {
            Osk_Common::UniqueLock lock(m_sealMutex);
            ++m_sealWaiting;
            lock.wait(m_sealWork, [&]() OSK_REQUIRES(m_sealMutex) {
                return m_sealStop || !m_sealQueue.empty();
            });
            --m_sealWaiting;
            if (m_sealStop)
                return;
            job = std::move(m_sealQueue.front());
            m_sealQueue.pop_front();
            m_queuedBytes -= job->bytes;
        }
        runSealJob(*job);
    }
}

void Store::runSealJob(SealJob& job) {
    try {
        sealBlock(job);
    } catch (...) {
        job.error = std::current_exception();
    }
    {
        Osk_Common::LockGuard lock(m_sealMutex);
        job.done = true;
    }
    m_sealDone.notify_all();
}

void Store::collectLocked(bool all) {
    while (!m_sealed.empty()) {
        std::shared_ptr<SealJob> job = m_sealed.front();
        for (;;) {
            std::shared_ptr<SealJob> help;
            {
                Osk_Common::UniqueLock lock(m_sealMutex);
                if (job->done)
                    break;
                if (!all && m_sealedBytes <= kSealingBytes)
                    return;
                m_sealWork.notify_all();  // blocks may wait for a batch to fill
                // Rather than sleep until the sealing threads catch up, this
                // thread seals a waiting block too: no core idles and no
                // wake-up per block.
                if (m_sealQueue.empty()) {
                    lock.wait(m_sealDone, [&]() OSK_REQUIRES(m_sealMutex) { return job->done; });
                    break;
                }
                help = std::move(m_sealQueue.front());
                m_sealQueue.pop_front();
                m_queuedBytes -= help->bytes;
            }
            runSealJob(*help);
        }
        m_sealed.pop_front();
        m_sealedBytes -= job->bytes;
        if (job->error)
            std::rethrow_exception(job->error);
        writeSealed(*job);
    }
}

void Store::writeSealed(SealJob& job) {
    StreamData& s = m_streams[job.stream];
    BlockInfo& info = s.infos[s.written];
    info.rawSize = job.rawSize;
    info.size = static_cast<uint32_t>(job.packed.size());
    info.checksum = job.checksum;
    if (m_spill) {
        info.offset = placeBlock(job.packed.data(), job.packed.size(), job.checksum);
    } else {
        info.offset = s.compressed.size();
        s.compressed.push_back(std::move(job.packed));
    }
    s.sealing.pop_front();
    ++s.written;
    // No reader holds the block: it is filled again.
    if (job.block.use_count() == 1 && job.block->data.capacity() <= 2 * kBlockBytes &&
        m_spareBytes + job.block->memoryBytes() <= kSpareBytes) {
        m_spareBytes += job.block->memoryBytes();
        m_spare.push_back(std::move(job.block));
    }
}

uint64_t Store::placeBlock(const char* bytes, size_t size, uint64_t sum) {
    auto found = m_placed.find(sum);
    if (found != m_placed.end() && found->second.size == size &&
        sameAsWritten(bytes, size, found->second.offset))
        return found->second.offset;
    const uint64_t offset = m_fileEnd;
    writeAll(m_fd, bytes, size, m_fileEnd, m_tempPath);
    keepWritten(bytes, size, offset);
    m_fileEnd += size;
    if (found == m_placed.end())
        m_placed.emplace(sum, Placed{offset, static_cast<uint32_t>(size)});
    return offset;
}

// The ring holds the file's last kWrittenBytes bytes at their offsets modulo
// its size: a block equal to a recent one (a mesh seals thousands of equal
// blocks, cell after cell) is compared there, without a read.
void Store::keepWritten(const char* bytes, size_t size, uint64_t offset) {
    if (!m_written)
        m_written.reset(new char[kWrittenBytes]);  // not cleared: pages are taken as it fills
    if (size > kWrittenBytes)
        return;
    const size_t at = static_cast<size_t>(offset % kWrittenBytes);
    const size_t first = std::min(size, kWrittenBytes - at);
    std::memcpy(m_written.get() + at, bytes, first);
    std::memcpy(m_written.get(), bytes + first, size - first);
}

bool Store::sameAsWritten(const char* bytes, size_t size, uint64_t offset) const {
    // The same checksum is not yet the same bytes: they are compared.
    if (m_written && size <= kWrittenBytes && offset + kWrittenBytes >= m_fileEnd) {
        const size_t at = static_cast<size_t>(offset % kWrittenBytes);
        const size_t first = std::min(size, kWrittenBytes - at);
        return std::memcmp(m_written.get() + at, bytes, first) == 0 &&
               std::memcmp(m_written.get(), bytes + first, size - first) == 0;
    }
    thread_local std::string earlier;
    earlier.resize(size);
    return ::pread(m_fd, &earlier[0], size, static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(size) &&
           std::memcmp(earlier.data(), bytes, size) == 0;
}

void Store::stopSealing() {
    {
        Osk_Common::LockGuard lock(m_sealMutex);
        m_sealStop = true;
    }
    m_sealWork.notify_all();
    for (std::thread& t : m_sealThreads)
        t.join();
    m_sealThreads.clear();
    Osk_Common::LockGuard lock(m_sealMutex);
    m_sealStop = false;  // sealing starts again with the next block
}

void Store::setLatestTime(int64_t time) {
    auto lock = appendLock();
    if (time > m_latest.load(std::memory_order_relaxed))
        m_latest.store(time, std::memory_order_release);
}

void Store::clearData() {
    auto lock = appendLock();
    if (m_finished)
        throw std::logic_error("the result is already written");
    // Blocks on their way through the sealing threads are written first, then dropped
    // with the rest.
    collectLocked(true);
    for (uint32_t i = 0; i < m_streams.size(); ++i) {
        StreamData& s = m_streams[i];
        s.infos.clear();
        s.compressed.clear();
        s.last.clear();
        s.hasLast = false;
        s.recentSize = 0;
        s.sealing.clear();
        s.written = 0;
        newOpenBlock(i);
    }
    // Block numbers start again: decoded blocks of the old data must not be found.
    m_cache.clear();
    m_placed.clear();
    if (m_fd >= 0) {
        m_fileEnd = kHeaderSize;
        if (::ftruncate(m_fd, static_cast<off_t>(kHeaderSize)) != 0)
            throw ioError("Cannot truncate", m_tempPath);
    }
    m_latest.store(0, std::memory_order_release);
}

int64_t Store::latestTime() const {
    return m_latest.load(std::memory_order_acquire);
}

const BlockInfo* Store::blocks(uint32_t stream, size_t& count) const {
    if (stream >= m_streams.size()) {
        count = 0;
        return nullptr;
    }
    count = m_streams[stream].infos.size();
    return m_streams[stream].infos.data();
}

BlockPtr Store::block(uint32_t stream, size_t i) const {
    const StreamData& s = m_streams[stream];
    if (i + 1 == s.infos.size() && s.open && s.open->size())
        return s.open;
    if (i >= s.written && i - s.written < s.sealing.size())
        return s.sealing[i - s.written];  // not written yet
    const uint64_t key = BlockCache::key(stream, i);
    if (BlockPtr hit = m_cache.find(key))
        return hit;
    auto decoded = std::make_shared<DecodedBlock>();
    const BlockInfo& info = s.infos[i];
    std::string raw;
    try {
        if (m_spill) {
            std::string bytes(info.size, '\0');
            if (::pread(m_fd, &bytes[0], info.size, static_cast<off_t>(info.offset)) !=
                static_cast<ssize_t>(info.size))
                throw std::runtime_error("short read");
            uncompressBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            info.rawSize, raw);
        } else {
            const std::string& bytes = s.compressed[static_cast<size_t>(info.offset)];
            uncompressBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            info.rawSize, raw);
        }
        decodeBlock(m_design.streams[stream], reinterpret_cast<const uint8_t*>(raw.data()),
                    raw.size(), info.count, *decoded);
    } catch (const std::runtime_error& e) {
        reportDamage(m_path, m_design, stream,
                     "block " + std::to_string(i) + " of the temporary file: " + e.what());
    }
    m_cache.insert(key, decoded);
    return decoded;
}

size_t Store::memoryBytes() const {
    std::shared_lock<Osk_Common::SharedMutex> lock(m_mutex);
    size_t total = 0;
    for (const StreamData& s : m_streams) {
        total += sizeof(s) + s.infos.capacity() * sizeof(BlockInfo) + s.last.capacity();
        for (const std::string& c : s.compressed)
            total += c.capacity();
        for (const BlockPtr& b : s.sealing)
            total += b->memoryBytes();
        if (s.open)
            total += s.open->memoryBytes();
    }
    return total;
}

namespace {

bool sameBlocks(const std::vector<BlockInfo>& a, const std::vector<BlockInfo>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const BlockInfo& x, const BlockInfo& y) {
               return x.offset == y.offset && x.size == y.size && x.rawSize == y.rawSize &&
                      x.count == y.count && x.first == y.first && x.last == y.last &&
                      x.maxGap == y.maxGap && x.summaryMask == y.summaryMask &&
                      x.checksum == y.checksum;
           });
}

}  // namespace

void Store::finish() {
    endBatch();
    std::unique_lock<Osk_Common::SharedMutex> lock(m_mutex);
    if (m_finished)
        throw std::logic_error("the result is already written");
    if (m_path.empty())
        throw std::logic_error("no file to write");
    if (m_streams.size() != m_design.streams.size()) {
        lock.unlock();
        prepare();
        lock.lock();
    }
    if (m_fd < 0)
        openTemp();
    const uint64_t dataOffset = kHeaderSize;
    // The open blocks are sealed and none opened after them: thousands of
    // streams would take fresh memory for nothing. When the result cannot be
    // written, appends may go on: the streams get open blocks again.
    struct Reopen {
        Store& store;
        bool done = false;
        ~Reopen() {
            if (done)
                return;
            try {
                for (uint32_t i = 0; i < store.m_streams.size(); ++i)
                    if (!store.m_streams[i].open)
                        store.newOpenBlock(i);
            } catch (...) {
            }
        }
    } reopen{*this};
    for (uint32_t i = 0; i < m_streams.size(); ++i)
        sealLocked(i, false);
    collectLocked(true);
    stopSealing();
    // Blocks kept in memory go to the file now; their index entries get file
    // offsets. Spilled ones are there: their entries are used as they are.
    std::vector<std::vector<BlockInfo>> copies(m_spill ? 0 : m_streams.size());
    const auto entriesOf = [&](uint32_t i) -> std::vector<BlockInfo>& {
        return m_spill ? m_streams[i].infos : copies[i];
    };
    for (uint32_t i = 0; i < copies.size(); ++i) {
        const StreamData& s = m_streams[i];
        copies[i] = s.infos;
        for (size_t b = 0; b < s.infos.size(); ++b) {
            const std::string& bytes = s.compressed[b];
            copies[i][b].offset = placeBlock(bytes.data(), bytes.size(), copies[i][b].checksum);
        }
    }
    // Streams whose blocks are all shared are one stream in the file: their
    // signals carry the same data.
    std::vector<uint32_t> streamOf(m_streams.size());
    std::vector<uint32_t> kept;
    {
        std::unordered_map<uint64_t, std::vector<uint32_t>> byContent;
        for (uint32_t i = 0; i < m_streams.size(); ++i) {
            const StreamDesc& desc = m_design.streams[i];
            uint64_t key = (static_cast<uint64_t>(desc.encoding) << 32) ^ desc.width;
            for (const BlockInfo& b : entriesOf(i))
                key = key * 0x9E3779B97F4A7C15ull ^ b.offset ^ b.checksum;
            auto& same = byContent[key];
            auto match = std::find_if(same.begin(), same.end(), [&](uint32_t k) {
                const StreamDesc& other = m_design.streams[kept[k]];
                return other.encoding == desc.encoding && other.width == desc.width &&
                       sameBlocks(entriesOf(kept[k]), entriesOf(i));
            });
            if (match != same.end()) {
                streamOf[i] = *match;
                continue;
            }
            streamOf[i] = static_cast<uint32_t>(kept.size());
            same.push_back(streamOf[i]);
            kept.push_back(i);
        }
    }
    const uint64_t dataSize = m_fileEnd - dataOffset;
    // Index: the entries of each stream in turn.
    const uint64_t indexOffset = m_fileEnd;
    std::string streamTable(kept.size() * kStreamEntrySize, '\0');
    // Written a piece at a time: the index of a long run of thousands of
    // streams is tens of megabytes.
    std::vector<uint8_t> index;
    uint64_t indexAt = indexOffset;  // of index[0] in the file
    for (size_t k = 0; k < kept.size(); ++k) {
        const std::vector<BlockInfo>& list = entriesOf(kept[k]);
        if (!index.empty() && index.size() + list.size() * kIndexEntrySize > kIndexPiece) {
            writeAll(m_fd, index.data(), index.size(), indexAt, m_tempPath);
            indexAt += index.size();
            index.clear();
        }
        size_t at = index.size();
        index.resize(at + list.size() * kIndexEntrySize);
        const size_t first = at;
        uint64_t transitions = 0;
        for (const BlockInfo& b : list) {
            putIndexEntry(b, index.data() + at);
            at += kIndexEntrySize;
            transitions += b.count;
        }
        uint8_t* e = reinterpret_cast<uint8_t*>(&streamTable[k * kStreamEntrySize]);
        putU64(e, indexAt + first);
        putU32(e + 8, static_cast<uint32_t>(list.size()));
        putU32(e + 12, 0);
        putU64(e + 16, transitions);
        putU64(e + 24, checksum(index.data() + first, list.size() * kIndexEntrySize));
    }
    writeAll(m_fd, index.data(), index.size(), indexAt, m_tempPath);
    m_fileEnd = indexAt + index.size();
    const uint64_t indexSize = m_fileEnd - indexOffset;
    const uint64_t streamsOffset = m_fileEnd;
    writeAll(m_fd, streamTable.data(), streamTable.size(), m_fileEnd, m_tempPath);
    m_fileEnd += streamTable.size();
    // The hierarchy is names mostly: compressed, it takes a fraction.
    Design written = m_design;
    written.streams.clear();
    for (uint32_t i : kept)
        written.streams.push_back(m_design.streams[i]);
    for (VarDesc& v : written.vars)
        if (v.stream != kNone)
            v.stream = streamOf[v.stream];
    std::string plainHierarchy, hierarchy;
    written.serialize(plainHierarchy);
    compressBlock(plainHierarchy, hierarchy);
    const uint64_t hierarchyRawSize =
        hierarchy.size() < plainHierarchy.size() ? plainHierarchy.size() : 0;
    const uint64_t hierarchyOffset = m_fileEnd;
    writeAll(m_fd, hierarchy.data(), hierarchy.size(), m_fileEnd, m_tempPath);
    m_fileEnd += hierarchy.size();

    const int64_t latest = m_latest.load();
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kMagic, 8);
    putU32(header + 8, kVersionMajor);
    putU32(header + 12, kVersionMinor);
    putU32(header + 16, static_cast<uint32_t>(kHeaderSize));
    putU32(header + 20, 0);
    putU64(header + 24, static_cast<uint64_t>(static_cast<int64_t>(m_design.precision)));
    putU64(header + 32, static_cast<uint64_t>(latest));
    putU64(header + 40, m_fileEnd);
    putU64(header + 48, dataOffset);
    putU64(header + 56, dataSize);
    putU64(header + 64, indexOffset);
    putU64(header + 72, indexSize);
    putU64(header + 80, hierarchyOffset);
    putU64(header + 88, hierarchy.size());
    putU64(header + 96,
           checksum(reinterpret_cast<const uint8_t*>(hierarchy.data()), hierarchy.size()));
    putU64(header + 104, streamsOffset);
    putU64(header + 112, streamTable.size());
    putU64(header + 120,
           checksum(reinterpret_cast<const uint8_t*>(streamTable.data()), streamTable.size()));
    putU64(header + 128, hierarchyRawSize);
    putU64(header + 152, checksum(header, 152));
    writeAll(m_fd, header, sizeof header, 0, m_tempPath);
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION  // fuzzing writes thousands of files
    if (::fsync(m_fd) != 0)
        throw ioError("Cannot write", m_tempPath);
#endif
    if (m_anonymous) {
        // link() cannot replace the target: a hidden name first, then the rename.
        m_tempPath = nameTemp();
        m_anonymous = false;
    }
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        throw ioError("Cannot rename the result to", m_path);
    m_finished = true;
    reopen.done = true;
    m_spill = true;  // the blocks are read back from the file from now on
    for (uint32_t i = 0; i < m_streams.size(); ++i) {
        if (!copies.empty())
            m_streams[i].infos = std::move(copies[i]);
        m_streams[i].compressed.clear();
    }
}

}  // namespace Wdb
}  // namespace Tolvan
