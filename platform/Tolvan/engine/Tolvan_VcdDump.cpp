/*
 * Writes a VCD of the source by running its own Replay alongside the run. start() runs that replay
 * up to `now` to learn each stream's value in effect, then writes the header, the scope and
 * variable declarations, and a $dumpvars block. After that, advance() writes each new transition
 * under its time step. dumpOn, dumpOff and dumpAll write their VCD sections with current or
 * unknown values. m_last keeps the latest value of each stream even while nothing is written, so
 * later sections show current values.
 */
#include "engine/Tolvan_VcdDump.h"

#include "wdb/Tolvan_WdbBlocks.h"

#include <cstring>
#include <stdexcept>

namespace Tolvan {
namespace Engine {

namespace {

// Nine states to four: U X 0 1 Z W L H -.
constexpr char kVcdChars[16] = {'x', 'x', '0', '1', 'z', 'x', '0', '1',
                                'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};

// Writes the index in base 94 over the characters '!' to '~', least significant digit first. For
// example, 0 gives !, 93 gives ~, and 94 gives ! followed by ". Distinct indexes give distinct
// ids.
std::string identifier(uint32_t n) {
    std::string id;
    do {
        id.push_back(static_cast<char>('!' + n % 94));
        n /= 94;
    } while (n);
    return id;
}

// Leading zeros are skipped, but bit 0 is always written, so 0 gives "0" and 5 gives "101".
std::string binary64(uint64_t v) {
    std::string s;
    for (int i = 63; i >= 0; --i)
        if (!s.empty() || ((v >> i) & 1) || i == 0)
            s.push_back((v >> i) & 1 ? '1' : '0');
    return s;
}

}  // namespace

VcdDump::VcdDump(std::shared_ptr<const Wdb::DataSource> source)
    : m_source(std::move(source))
    , m_replay(m_source) {
    const size_t streams = m_source->design().streams.size();
    m_ids.assign(streams, std::string());
    m_last.assign(streams, std::string());
    m_hasLast.assign(streams, false);
    // m_unit = 10^precision source time units per VCD step. With precision 3 it is 1000, which
    // writeHeader() declares as 1 ps.
    int precision = m_source->design().precision;
    for (int i = 0; i < precision; ++i)
        m_unit *= 10;
}

VcdDump::~VcdDump() {
    close();
}

void VcdDump::setPath(const std::string& path) {
    if (m_file)
        throw std::runtime_error("the dump file " + m_path + " is already being written");
    m_path = path;
}

void VcdDump::start(int64_t now) {
    if (m_file)
        throw std::runtime_error("the variables of " + m_path + " are already being dumped");
    m_file = std::fopen(m_path.c_str(), "w");
    if (!m_file)
        throw std::runtime_error("cannot write the dump file " + m_path + ": " +
                                 std::strerror(errno));
    m_bytes = 0;
    m_on = true;
    // Reset so that the first time step of this file gets its own time line.
    m_timeWritten = -1;
    // The dump's replay is rewound and run up to `now` without writing, so $dumpvars shows the
    // values in effect at the start rather than the first values recorded.
    m_replay.reset();
    std::fill(m_hasLast.begin(), m_hasLast.end(), false);
    ReplayItem item;
    while (m_replay.next(now, item)) {
        m_last[item.stream].assign(reinterpret_cast<const char*>(item.data), item.size);
        m_hasLast[item.stream] = true;
    }
    writeHeader();
    writeTime(now);
    write("$dumpvars\n");
    writeValues(false);
    write("$end\n");
}

void VcdDump::writeHeader() {
    // The timescale is 1, 10 or 100 (precision % 3) of the unit chosen by precision / 3. For
    // example, precision 4 gives "10ps" and 0 gives "1fs".
    static const char* const kUnits[] = {"fs", "ps", "ns", "us", "ms", "s"};
    const int precision = m_source->design().precision;
    static const char* const kSteps[] = {"1", "10", "100"};
    std::string header = "$version\n  Tolvan replay engine\n$end\n$timescale\n  ";
    header += kSteps[precision % 3];
    header += kUnits[precision / 3 < 6 ? precision / 3 : 5];
    header += "\n$end\n";
    write(header);
    for (uint32_t top : m_source->design().topScopes)
        writeScope(top);
    write("$enddefinitions $end\n");
}

void VcdDump::writeScope(uint32_t scope) {
    const Wdb::ScopeDesc& s = m_source->design().scopes[scope];
    // A scope kind that matches none of these names is written as module.
    static const char* const kKinds[] = {"module", "task", "function", "begin", "fork"};
    const char* kind = "module";
    for (const char* k : kKinds)
        if (s.kind == k)
            kind = k;
    write(std::string("$scope ") + kind + " " + s.name + " $end\n");
    for (uint32_t var : s.signals)
        declareVar(var, m_source->design().vars[var].name);
    for (uint32_t child : s.scopes)
        writeScope(child);
    write("$upscope $end\n");
}

void VcdDump::declareVar(uint32_t var, const std::string& name) {
    const Wdb::Design& d = m_source->design();
    const Wdb::VarDesc& v = d.vars[var];
    if (v.stream == Wdb::kNone) {
        for (uint32_t child : v.children) {
            const std::string& childName = d.vars[child].name;
            // Compound variables are flattened into one $var per leaf. A child whose name starts
            // with '[' is appended directly, and any other child after a dot. For example, bus
            // with [3] gives bus[3], and rec with a gives rec.a.
            declareVar(child, name + (childName[0] == '[' ? childName : "." + childName));
        }
        return;
    }
    const Wdb::StreamDesc& stream = d.streams[v.stream];
    const Wdb::TypeDesc& type = d.types[v.type];
    std::string decl;
    switch (stream.encoding) {
    case Wdb::Encoding::Bits:
        decl = (type.classId == kIntTypeId ? "integer " : "wire ") + std::to_string(stream.width);
        break;
    case Wdb::Encoding::Real:
        decl = "real 64";
        break;
    case Wdb::Encoding::Word:
        decl = "integer 64";
        break;
    // Text streams return before an id is assigned, so every later value write skips them.
    case Wdb::Encoding::Text:
        return;
    }
    // An id is assigned on first declaration. A stream reached through several variables keeps
    // that one id, and each variable writes its own $var line sharing it.
    if (m_ids[v.stream].empty())
        m_ids[v.stream] = identifier(v.stream);
    std::string reference = name;
    if (type.classId == kArrayTypeId)
        reference += " [" + std::to_string(type.left) + ":" + std::to_string(type.right) + "]";
    write("$var " + decl + " " + m_ids[v.stream] + " " + reference + " $end\n");
}

void VcdDump::writeValue(uint32_t stream, const uint8_t* data, size_t size) {
    const Wdb::StreamDesc& s = m_source->design().streams[stream];
    const std::string& id = m_ids[stream];
    std::string text;
    switch (s.encoding) {
    case Wdb::Encoding::Bits:
        // Each bit is a nibble mapped through kVcdChars, and null data writes x for every bit. A
        // single bit uses the scalar form, without 'b' and the space.
        if (s.width == 1) {
            text.push_back(data ? kVcdChars[Wdb::nibbleAt(data, 0)] : 'x');
        } else {
            text.push_back('b');
            for (uint32_t i = 0; i < s.width; ++i)
                text.push_back(data ? kVcdChars[Wdb::nibbleAt(data, i)] : 'x');
            text.push_back(' ');
        }
        break;
    case Wdb::Encoding::Real: {
        // A missing or wrongly sized real is written as NaN. %.17g prints enough digits for the
        // same double to be read back.
        if (!data || size != 8) {
            text = "rNaN ";
            break;
        }
        const uint64_t bits = Wdb::getU64(data);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "r%.17g ", value);
        text = buffer;
        break;
    }
    case Wdb::Encoding::Word:
        // A missing word is written as a single x.
        text = data && size == 8 ? "b" + binary64(Wdb::getU64(data)) + " " : "bx ";
        break;
    case Wdb::Encoding::Text:
        return;
    }
    write(text + id + "\n");
}

// With `unknown`, every dumped stream is written as x (NaN for reals), as $dumpoff needs.
// Otherwise each stream gets its last value, or x when none has occurred yet.
void VcdDump::writeValues(bool unknown) {
    for (uint32_t s = 0; s < m_ids.size(); ++s) {
        if (m_ids[s].empty())
            continue;
        if (unknown || !m_hasLast[s]) {
            writeValue(s, nullptr, 0);
            continue;
        }
        writeValue(s, reinterpret_cast<const uint8_t*>(m_last[s].data()), m_last[s].size());
    }
}

void VcdDump::writeTime(int64_t time) {
    // Transitions in one step share one time line. For example, with m_unit 1000, times 2500 and
    // 2900 both fall in step 2, so only one #2 is written.
    const int64_t step = time / m_unit;
    if (step == m_timeWritten)
        return;
    m_timeWritten = step;
    write("#" + std::to_string(step) + "\n");
}

bool VcdDump::writing() const {
    // A limit of 0 or below means none; m_bytes counts every byte since start().
    return m_file && m_on && (m_limit <= 0 || m_bytes < m_limit);
}

void VcdDump::advance(int64_t now) {
    if (!m_file)
        return;
    ReplayItem item;
    // m_last is updated even while dumping is off or past the limit, so a later $dumpon or
    // $dumpall shows current values.
    while (m_replay.next(now, item)) {
        m_last[item.stream].assign(reinterpret_cast<const char*>(item.data), item.size);
        m_hasLast[item.stream] = true;
        if (!writing() || m_ids[item.stream].empty())
            continue;
        writeTime(item.time);
        writeValue(item.stream, item.data, item.size);
    }
}

void VcdDump::dumpOn(int64_t now) {
    if (!m_file)
        throw std::runtime_error("no variables are being dumped: use vcd dumpvars first");
    // Changes up to `now` are written first, so the $dumpon block comes after them.
    advance(now);
    if (m_on)
        return;
    m_on = true;
    writeTime(now);
    write("$dumpon\n");
    writeValues(false);
    write("$end\n");
}

void VcdDump::dumpOff(int64_t now) {
    if (!m_file)
        throw std::runtime_error("no variables are being dumped: use vcd dumpvars first");
    advance(now);
    if (!m_on)
        return;
    writeTime(now);
    write("$dumpoff\n");
    // The values are written as unknown first; m_on is turned off only afterwards, so advance()
    // writes nothing more.
    writeValues(true);
    write("$end\n");
    m_on = false;
}

void VcdDump::dumpAll(int64_t now) {
    if (!m_file)
        throw std::runtime_error("no variables are being dumped: use vcd dumpvars first");
    advance(now);
    // Nothing is written while dumping is off or past the byte limit.
    if (!writing())
        return;
    writeTime(now);
    write("$dumpall\n");
    writeValues(false);
    write("$end\n");
}

void VcdDump::flush() {
    if (m_file)
        std::fflush(m_file);
}

void VcdDump::write(const std::string& text) {
    if (!m_file)
        return;
    std::fwrite(text.data(), 1, text.size(), m_file);
    m_bytes += static_cast<int64_t>(text.size());
}

// Also called by the destructor; a second call does nothing.
void VcdDump::close() {
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
}

}  // namespace Engine
}  // namespace Tolvan
