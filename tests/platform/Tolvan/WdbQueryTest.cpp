// Window queries against a reference model: random streams read at random
// resolutions must give exactly what a brute-force grouping of their decoded
// transitions gives.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/Value.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace Tolvan;

namespace {

// One decoded transition, kept in a form that lets the reference grouping and the reader's output
// be compared by value. When box is set, the sample stands for a grouped run and carries only its
// time and summary.
struct Sample {
    int64_t time;
    bool box;
    int summary;
    std::string text;  // value: its states, leftmost first
    bool operator==(const Sample& o) const {
        return time == o.time && box == o.box && summary == o.summary && text == o.text;
    }
};

std::ostream& operator<<(std::ostream& os, const Sample& s) {
    return os << s.time << (s.box ? " box " : " ") << s.summary << " " << s.text;
}

// Sets one bit for each category of state found in the string, so "01" gives only the SummaryKnown
// bit and "0X" adds the SummaryUnknown bit. Any character not listed falls into
// SummaryUninitialized.
unsigned maskOf(const std::string& states) {
    unsigned mask = 0;
    for (char c : states) {
        switch (c) {
        case '0':
        case '1':
            mask |= 1u << SummaryKnown;
            break;
        case '-':
            mask |= 1u << 1;
            break;
        case 'Z':
            mask |= 1u << SummaryHighImpedance;
            break;
        case 'W':
        case 'L':
        case 'H':
            mask |= 1u << 4;
            break;
        case 'X':
            mask |= 1u << SummaryUnknown;
            break;
        default:
            mask |= 1u << SummaryUninitialized;
        }
    }
    return mask;
}

// Returns the first set bit in the fixed order 6, 5, 4, 3, 1, 2, so bit 2 wins only when none of
// the others is present. An empty mask gives SummaryKnown.
int strongest(unsigned mask) {
    for (int s : {6, 5, 4, 3, 1, 2})
        if (mask & (1u << s))
            return s;
    return SummaryKnown;
}

// For Logic values the summary is recomputed from their single character with the same helpers the
// reference uses, so both sides agree on it. Other non-box values keep the reader's summary and
// string.
std::vector<Sample> samplesOf(const std::vector<Transition>& out) {
    std::vector<Sample> list;
    for (const Transition& t : out) {
        const Value& v = t.value;
        if (v.getKind() == Value::Box)
            list.push_back({t.time, true, v.getSummaryState(), std::string()});
        else if (v.getKind() == Value::Logic)
            list.push_back({t.time, false, strongest(maskOf(std::string(1, v.getLogic()))),
                            std::string(1, v.getLogic())});
        else
            list.push_back({t.time, false, v.getSummaryState(), v.getString()});
    }
    return list;
}

// The documented grouping, written plainly: from the transition in effect at
// start to the last before end, runs of transitions closer than r become a box
// at the run's first time (the strongest state inside) and the run's last
// value. A run is cut where it enters a new stretch of r (counted from start)
// with states other than the run's.
std::vector<Sample> reference(const std::vector<Sample>& all, int64_t start, int64_t end,
                              int64_t r) {
    // from ends as the index of the last sample at or before start, or 0 when every sample is
    // later.
    size_t from = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].time <= start)
            from = i;
    std::vector<Sample> seq;
    for (size_t i = from; i < all.size(); ++i) {
        // The sample in effect at start is kept even when start is not below end. Any later sample
        // at or past end stops the sequence.
        if (all[i].time >= end && !(i == from && all[i].time <= start))
            break;
        seq.push_back(all[i]);
    }
    // A resolution of 0 asks for the transitions ungrouped.
    if (r <= 0)
        return seq;
    // Stretches are r-wide buckets counted from start. A sample in effect before start gets a
    // bucket of its own, -1.
    auto stretch = [&](int64_t t) { return t < start ? -1 : (t - start) / r; };
    std::vector<Sample> out;
    size_t runFirst = 0, runLast = 0;
    unsigned runMask = 0;
    // A run of two or more samples becomes a box at its first time followed by its last sample. A
    // lone sample is emitted as it is.
    auto flush = [&] {
        if (runLast > runFirst) {
            out.push_back({seq[runFirst].time, true, strongest(runMask), std::string()});
            out.push_back(seq[runLast]);
        } else {
            out.push_back(seq[runFirst]);
        }
    };
    for (size_t i = 0; i < seq.size(); ++i) {
        const unsigned mask = maskOf(seq[i].text);
        // With r 3 and start 0, '0' at 2 then 'X' at 4 sit in stretches 0 and 1 with different
        // masks, so 4 opens a new run although the gap is only 2. '0' at 2 then '1' at 4 would
        // join, because their masks are equal.
        const bool cut = stretch(seq[i].time) != stretch(seq[runLast].time) && mask != runMask;
        // With r 3, samples at 0, 1, 2 and 6 form the runs 0..2 and 6, so the output is a box at
        // 0, the sample at 2 and the sample at 6.
        if (i > 0 && seq[i].time - seq[runLast].time < r && !cut) {
            runLast = i;
            runMask |= mask;
            continue;
        }
        if (i > 0)
            flush();
        runFirst = runLast = i;
        runMask = mask;
    }
    if (!seq.empty())
        flush();
    return out;
}

// Phases of close or sparse transitions, of known states only or mixed with
// X and Z, long enough to fill several blocks.
void writeRandomStream(WdbWriter& writer, WdbWriter::SignalId signal, size_t width,
                       std::mt19937_64& rng, int64_t& end) {
    int64_t t = 0;
    for (int phase = 0; phase < 12; ++phase) {
        // Each phase writes 1 to 6000 values, with gaps of up to 5000 (sparse) or of up to 1 to 8
        // (close).
        const size_t length = 1 + rng() % 6000;
        const int64_t maxGap = (rng() % 3 == 0) ? 5000 : 1 + static_cast<int64_t>(rng() % 8);
        const bool mixed = rng() % 3 == 0;
        for (size_t i = 0; i < length; ++i) {
            std::string states(width, '0');
            for (char& c : states) {
                const unsigned pick = static_cast<unsigned>(rng() % 16);
                // In a mixed phase each character is X with a chance of 1 in 16 and Z with a
                // chance of 1 in 16. Otherwise bit 1 of pick chooses between '1' and '0'.
                c = mixed && pick == 0 ? 'X' : mixed && pick == 1 ? 'Z' : (pick & 2) ? '1' : '0';
            }
            writer.appendLogic(signal, t, states);
            t += 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(maxGap));
        }
    }
    // Every stream starts at time 0, so end is the latest time reached over all streams and lies
    // past every stream's last transition.
    end = std::max(end, t);
}

void checkAgainstReference(IReader& reader, const std::vector<std::string>& names, int64_t end,
                           std::mt19937_64& rng) {
    const ValueFormat binary(2, 0, false);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const IDataObj* obj = reader.findDataObject(name);
        std::vector<Transition> out;
        // Resolution 0 reads every transition of the whole row. These serve as the baseline that
        // reference() groups for each window.
        reader.getTransitions(obj, 0, end + 1, 0, binary, out);
        const std::vector<Sample> all = samplesOf(out);
        // Checks that the random phases produced enough transitions for the windows to cross
        // blocks.
        ASSERT_GT(all.size(), 1000u);
        // Using end as a resolution puts the whole row in one stretch.
        const int64_t resolutions[] = {1, 2, 3, 7, 40, 300, 5000, 100000, end};
        for (int q = 0; q < 60; ++q) {
            const int64_t r = resolutions[rng() % std::size(resolutions)];
            int64_t start = static_cast<int64_t>(rng() % static_cast<uint64_t>(end + 1));
            // stop always lies after start and may run past end.
            int64_t stop = start + 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(end));
            if (q % 5 == 0) {
                start = 0;  // the whole row, as a zoomed-out view asks it
                stop = end + 1;
            }
            SCOPED_TRACE("window " + std::to_string(start) + ".." + std::to_string(stop) + " r " +
                         std::to_string(r));
            reader.getTransitions(obj, start, stop, r, binary, out);
            ASSERT_EQ(samplesOf(out), reference(all, start, stop, r));
        }
    }
}

}  // namespace

TEST(WdbQueryTest, ZoomedOutWindowsMatchBruteForceGrouping) {
    // A fixed seed makes any failure repeat with the same streams and windows.
    std::mt19937_64 rng(20261213);
    const std::string path = std::string(OSK_TEST_BINARY_DIR) + "/reference.wdb";
    std::vector<std::string> names;
    int64_t end = 0;
    {
        WdbWriter writer(path);
        writer.setPrecision(0);
        writer.beginScope("top");
        std::vector<std::pair<WdbWriter::SignalId, size_t>> signals;
        signals.emplace_back(writer.addSignal("bit", writer.logicType()), 1);
        for (size_t width : {2, 5, 13}) {
            const std::string name = "v" + std::to_string(width);
            signals.emplace_back(
                writer.addSignal(name, writer.vectorType(static_cast<int64_t>(width) - 1, 0)),
                width);
        }
        writer.endScope();
        for (const auto& s : signals)
            writeRandomStream(writer, s.first, s.second, rng, end);
        names = {"/top/bit", "/top/v2", "/top/v5", "/top/v13"};
        writer.setLatestTime(end);
        {
            SCOPED_TRACE("in memory");
            // The writer's own reader is checked before finish. The same rng carries on, so the
            // file pass below asks for other windows.
            checkAgainstReference(*writer.getReader(), names, end, rng);
        }
        writer.finish();
    }
    SCOPED_TRACE("from the file");
    StaticSimClient client(path);
    // The writer has been destroyed by this point, so this reader works from the finished file
    // alone.
    checkAgainstReference(*client.getReader(), names, end, rng);
}
