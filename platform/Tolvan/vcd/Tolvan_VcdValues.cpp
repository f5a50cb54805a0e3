/*
 * Runs the in-order step of the value changes. Each part is parsed from the state the applied
 * parts ended in, sorted into runs per code, and appended to the writer. apply must receive the
 * parts in file order, because it carries time, line and a cut command from one part to the next.
 * It parses a part again when its assumed start differs, and it raises a part's error only after
 * that part's earlier values are written. The writer's lock is held through a Batch that is
 * retaken every kBatchTransitions transitions.
 */
#include "vcd/Tolvan_VcdValues.h"

namespace Tolvan {
namespace Vcd {

namespace {
constexpr uint64_t kBatchTransitions = 65536;  // appended under one hold of the writer's lock
}  // namespace

ValueApplier::ValueApplier(const std::string& name, WdbWriter& out, const CodeTable& codes,
                           int64_t scale, uint64_t line)
    : m_name(name)
    , m_out(out)
    , m_ctx{codes, scale}
    , m_parser(m_ctx)
    , m_batchEnd(kBatchTransitions)
    , m_line(line) {
}

ValueApplier::~ValueApplier() = default;

void ValueApplier::parse(Part& p) {
    // The start is the state of the parts applied so far, which is right only when called in
    // order; apply parses again otherwise.
    p.start = m_state;
    m_parser.parse(p);
    m_sorter.sort(p, m_ctx.codes.size());
}

uint64_t ValueApplier::lineOf(const Part& p, size_t offset) const {
    // The count of newlines before the offset, clamped to the text, is added to the line where the
    // part starts.
    return m_line + static_cast<uint64_t>(std::count(
                        p.text.data(), p.text.data() + std::min(offset, p.text.size()), '\n'));
}

void ValueApplier::apply(Part& p) {
    if (p.tooLong)
        raise(m_name,
              m_line + static_cast<uint64_t>(std::count(p.text.begin(), p.text.end(), '\n')),
              "a token longer than " + std::to_string(kMaxToken) + " bytes");
    // The comparison ignores pendingOffset, so a pending value counts as the same state wherever
    // it sat.
    if (!(m_state == p.start)) {
        // The part before ended in the middle of a command: parse again
        // from there (rare: a comment or a value split across lines).
        parse(p);
    }
    // A part's first time earlier than the last applied time is reported at mark 0. A jump back
    // inside the part was already found by the Sorter.
    if (!p.times.empty() && p.times.front().time < m_time)
        timeBackwards(p, 0);
    if (p.backwards != SIZE_MAX)
        timeBackwards(p, p.backwards);
    if (!m_batch)
        m_batch = std::make_unique<WdbWriter::Batch>(m_out);
    const int64_t before = m_time;
    for (const Part::Run& r : p.runs) {
        int64_t* t = p.runTimes.data() + r.first;
        // A code's values are in file order, so those before the part's first time form a prefix.
        // Here they take the time the parts before ended at.
        for (uint32_t k = 0; k < r.count && t[k] == kBeforeFirstMark; ++k)
            t[k] = before;
        const Code& c = m_ctx.codes.at(r.code);
        const uint8_t* v = p.runValues.data() + r.offset;
        // Text values go one by one, each stored as a 4-byte length followed by its bytes. Other
        // values are kept as runs that point into the part's buffers.
        if (c.kind == Kind::Text) {
            for (uint32_t k = 0; k < r.count; ++k) {
                uint32_t len;
                std::memcpy(&len, v, 4);
                m_out.appendText(c.signal, t[k],
                                 std::string(reinterpret_cast<const char*>(v) + 4, len));
                v += 4 + len;
            }
        } else {
            m_runs.push_back({c.signal, r.count, t, v});
        }
        m_transitions += r.count;
        // After every 65536 transitions, the runs are flushed and the Batch is dropped and taken
        // again.
        if (m_transitions >= m_batchEnd) {  // the writer's lock, once per many
            m_out.appendRuns(m_runs);
            m_runs.clear();
            m_batch.reset();
            m_batch = std::make_unique<WdbWriter::Batch>(m_out);
            m_batchEnd = m_transitions + kBatchTransitions;
        }
    }
    // The runs still point into this part's buffers, so they must be flushed before the part is
    // reused.
    m_out.appendRuns(m_runs);
    m_runs.clear();
    if (!p.times.empty())
        m_time = p.times.back().time;
    // The error is raised only now, after the values that came before it have reached the writer.
    if (p.failed)
        raise(m_name, lineOf(p, p.errorOffset), p.error);
    m_state = p.end;
    if (p.last && !m_state.clean())
        raise(m_name, lineOf(p, m_state.pendingOffset),
              m_state.inComment ? "missing $end after $comment"
                                : "value '" + quote(m_state.pending) + "' without identifier code");
    // The line advances only for a part applied without error.
    m_line += p.newlines;
}

void ValueApplier::timeBackwards(const Part& p, size_t mark) const {
    const TimeMark& m = p.times[mark];
    const char* t = p.text.data() + m.offset;
    size_t n = 0;
    // The reported token runs from the time mark to the next space or the part's end.
    while (m.offset + n < p.text.size() && !isSpace(t[n]))
        ++n;
    raise(m_name, lineOf(p, m.offset), "time '" + quote(t, n) + "' goes backwards");
}

}  // namespace Vcd
}  // namespace Tolvan
