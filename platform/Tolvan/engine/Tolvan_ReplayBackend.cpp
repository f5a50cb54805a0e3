/*
 * Replays a recorded design into the live result. open() picks a data source by name: the sample
 * design written to a scratch file, a result file opened directly, or a VCD imported to a scratch
 * file. declare() copies the source's scopes, types and variables into the live writer and records
 * which live signal each source stream feeds. advance() drains the replay up to a capped limit and
 * appends each transition by its stream's encoding. It adapts the span of one step so that a call
 * appends near kStepTransitions. restart() rewinds the replay and clears the live data.
 */
#include "engine/Tolvan_ReplayBackend.h"

#include "wdb/Tolvan_WdbBlocks.h"
#include "wdb/Tolvan_WdbFile.h"

#include <Tolvan/SampleData.h>
#include <Tolvan/VcdImport.h>
#include <Tolvan/WdbWriter.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unistd.h>

namespace Tolvan {
namespace Engine {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Transitions appended per step: between steps the engine hears breaks and calls.
constexpr size_t kStepTransitions = 65536;

// A unique scratch path in `dir` for the source of the replay.
std::string scratchPath(const fs::path& dir, const std::string& stem) {
    // The process id and a shared atomic counter keep names apart, both across processes using the
    // same folder and across calls in one process. For example, stem "sample", pid 123 and counter
    // 0 give ".sample_source_123_0.wdb".
    static std::atomic<unsigned> counter{0};
    return (dir / ("." + stem + "_source_" + std::to_string(::getpid()) + "_" +
                   std::to_string(counter.fetch_add(1)) + ".wdb"))
        .string();
}

// Opens a finished scratch file and removes its name: the mapping keeps the data.
std::shared_ptr<Wdb::FileSource> openScratch(const std::string& path) {
    std::shared_ptr<Wdb::FileSource> source;
    try {
        source = Wdb::FileSource::open(path);
    } catch (...) {
        // The scratch file is removed on failure as well, then the exception is rethrown
        // unchanged.
        std::remove(path.c_str());
        throw;
    }
    std::remove(path.c_str());
    return source;
}

// Declares the source's hierarchy in the live writer; map[source stream] is
// the live signal that receives the stream's data.
class HierarchyCopy {
public:
    // m_types caches the live type id per source type index, with kNone meaning not yet declared.
    // m_map starts all kNone so that unmapped streams can be told apart.
    HierarchyCopy(const Wdb::Design& design, WdbWriter& writer, std::vector<uint32_t>& map)
        : m_design(design)
        , m_writer(writer)
        , m_map(map)
        , m_types(design.types.size(), Wdb::kNone) {
        m_map.assign(design.streams.size(), Wdb::kNone);
    }

    void copy() {
        m_writer.setPrecision(m_design.precision);
        for (uint32_t top : m_design.topScopes)
            scope(top);
    }

private:
    // Each source type is declared once, with element and field types declared first because the
    // writer needs their ids. An array whose element is a logic type becomes one vector type
    // rather than an array of logic. An unknown class id throws std::runtime_error.
    uint32_t type(uint32_t index) {
        if (m_types[index] != Wdb::kNone)
            return m_types[index];
        const Wdb::TypeDesc& t = m_design.types[index];
        uint32_t id = 0;
        switch (t.classId) {
        case kLogicTypeId:
            id = m_writer.logicType(t.name);
            break;
        case kArrayTypeId:
            if (m_design.types[t.element].classId == kLogicTypeId)
                id = m_writer.vectorType(t.left, t.right, t.name, t.isSigned);
            else
                id = m_writer.arrayType(type(t.element), t.left, t.right, t.name);
            break;
        case kRecordTypeId: {
            std::vector<WdbWriter::TypeId> fields;
            for (uint32_t f : t.fieldTypes)
                fields.push_back(type(f));
            id = m_writer.recordType(t.name, t.names, fields);
            break;
        }
        case kIntTypeId:
            id = m_writer.integerType(t.bitWidth, t.name);
            break;
        case kFloatTypeId:
            id = m_writer.realType(t.name);
            break;
        case kStringTypeId:
            id = m_writer.stringType(t.name);
            break;
        case kEnumTypeId:
            id = m_writer.enumType(t.name, t.names);
            break;
        case kPhysicalTypeId:
            id = m_writer.physicalType(t.name, t.unit);
            break;
        case kNullTypeId:
            id = m_writer.nullType(t.name);
            break;
        default:
            throw std::runtime_error("the design has a type of unknown class");
        }
        m_types[index] = id;
        return id;
    }

    // Collects leaf streams depth first: a variable with a stream is a leaf, otherwise its
    // children are walked in order. A record or array therefore yields its leaves in declaration
    // order.
    void leaves(uint32_t var, std::vector<uint32_t>& out) const {
        const Wdb::VarDesc& v = m_design.vars[var];
        if (v.stream != Wdb::kNone) {
            out.push_back(v.stream);
            return;
        }
        for (uint32_t child : v.children)
            leaves(child, out);
    }

    void scope(uint32_t index) {
        const Wdb::ScopeDesc& s = m_design.scopes[index];
        m_writer.beginScope(s.name, s.kind);
        for (uint32_t var : s.signals) {
            const Wdb::VarDesc& v = m_design.vars[var];
            std::vector<uint32_t> streams;
            leaves(var, streams);
            const uint32_t t = type(v.type);
            // A variable whose first leaf stream already feeds a live signal is declared as an
            // alias of that signal instead of as new storage.
            if (!streams.empty() && m_map[streams[0]] != Wdb::kNone) {
                m_writer.addAlias(v.name, t, m_map[streams[0]]);
                continue;
            }
            // Leaf k maps to first + k. For example, three leaves with first 10 map to 10, 11 and
            // 12. Streams that were already mapped keep their earlier signal.
            const uint32_t first = m_writer.addSignal(v.name, t);
            for (size_t k = 0; k < streams.size(); ++k)
                if (m_map[streams[k]] == Wdb::kNone)
                    m_map[streams[k]] = first + static_cast<uint32_t>(k);
        }
        for (uint32_t child : s.scopes)
            scope(child);
        m_writer.endScope();
    }

    const Wdb::Design& m_design;
    WdbWriter& m_writer;
    std::vector<uint32_t>& m_map;
    std::vector<uint32_t> m_types;  // source type to live type
};

// The last time with data in the source: its latest time, or the last transition.
int64_t endTimeOf(const Wdb::DataSource& source) {
    // Starts from the source's latest time and takes the later of it and each stream's last block
    // end.
    int64_t end = source.latestTime();
    for (uint32_t s = 0; s < source.design().streams.size(); ++s) {
        size_t count = 0;
        const Wdb::BlockInfo* blocks = source.blocks(s, count);
        if (count)
            end = std::max(end, blocks[count - 1].last);
    }
    return end;
}

}  // namespace

std::unique_ptr<ReplayBackend>
ReplayBackend::open(const std::string& design, const std::string& scratchDir, std::string& stem) {
    const fs::path designPath(design);
    std::shared_ptr<const Wdb::DataSource> source;
    if (design == "sample") {
        stem = "sample";
        const std::string scratch = scratchPath(scratchDir, stem);
        {
            WdbWriter sample(scratch, false);
            writeSampleData(sample);
            sample.finish();
        }
        source = openScratch(scratch);
    } else if (designPath.extension() == ".wdb") {
        // A result file is opened directly and left in place; no scratch copy is made.
        stem = designPath.stem().string();
        source = Wdb::FileSource::open(design);
    } else if (designPath.extension() == ".vcd") {
        stem = designPath.stem().string();
        const std::string scratch = scratchPath(scratchDir, stem);
        importVcd(design, scratch);
        source = openScratch(scratch);
    } else {
        return nullptr;
    }
    return std::make_unique<ReplayBackend>(std::move(source));
}

// m_source is declared first, so it is set before m_record and m_vcd read it. Each of them gets
// its own replay over the shared source, so appending and dumping keep separate positions.
ReplayBackend::ReplayBackend(std::shared_ptr<const Wdb::DataSource> source)
    : m_source(std::move(source))
    , m_record(m_source)
    , m_vcd(m_source)
    , m_endTime(endTimeOf(*m_source)) {
}

int ReplayBackend::precision() const {
    return m_source->design().precision;
}

void ReplayBackend::declare(WdbWriter& live) {
    // Fills m_streamMap, which advance() reads for every item; declare() must therefore run before
    // the first advance.
    HierarchyCopy(m_source->design(), live, m_streamMap).copy();
}

void ReplayBackend::restart(WdbWriter& live) {
    // m_stepSpan is kept, so the span adapted in the earlier run still applies.
    m_now = 0;
    m_record.reset();
    live.clearData();
}

int64_t ReplayBackend::advance(int64_t limit, WdbWriter& live) {
    // One call spans a stretch of simulated time sized to hold about
    // kStepTransitions: between calls the engine hears breaks and calls.
    if (m_now < limit && limit - m_now > m_stepSpan)
        limit = m_now + m_stepSpan;
    const auto& streams = m_source->design().streams;
    // drain() delivers items stream by stream, not in global time order. Each signal still
    // receives its own transitions in time order.
    const size_t appended = m_record.drain(limit, [&](const ReplayItem& item) {
        const uint32_t signal = m_streamMap[item.stream];
        if (signal == Wdb::kNone)
            return;
        switch (streams[item.stream].encoding) {
        case Wdb::Encoding::Bits:
            live.appendPackedLogic(signal, item.time, item.data);
            break;
        case Wdb::Encoding::Real: {
            // A real is stored as the raw 64-bit pattern of a double; memcpy turns it back into
            // the double.
            const uint64_t bits = Wdb::getU64(item.data);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            live.appendReal(signal, item.time, value);
            break;
        }
        case Wdb::Encoding::Word:
            // A word is passed on as a signed value, so a pattern above INT64_MAX becomes
            // negative.
            live.appendPhysical(signal, item.time, static_cast<int64_t>(Wdb::getU64(item.data)));
            break;
        case Wdb::Encoding::Text:
            live.appendText(signal, item.time,
                            std::string(reinterpret_cast<const char*>(item.data), item.size));
            break;
        }
    });
    // The span halves when a call appended more than 4 × 65536 = 262144 transitions, and doubles
    // below 65536 / 4 = 16384. For example, a span of 1000000 that yields 300000 transitions
    // becomes 500000. The > 1 bound keeps the span positive, and the kMax / 4 bound keeps doubling
    // from overflowing.
    if (appended > 4 * kStepTransitions && m_stepSpan > 1)
        m_stepSpan /= 2;
    else if (appended < kStepTransitions / 4 && m_stepSpan < kMax / 4)
        m_stepSpan *= 2;
    // The returned time is the capped limit, so the caller learns how far this step reached.
    // atEnd() compares m_now with m_endTime.
    m_now = limit;
    return limit;
}

}  // namespace Engine
}  // namespace Tolvan
