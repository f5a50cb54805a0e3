#pragma once
// The comparison of two runs: for every signal both result files hold (matched
// by full path, after prefix maps), where their values first part and where
// each later stretch of difference begins; signals only one holds are listed.
// Blocks whose stored bytes are equal in the two files are passed over whole,
// so runs that agree for most of their length cost little more than their
// block indexes.

#include <Tolvan/Export.h>
#include <Tolvan/Import.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tolvan {

struct CompareOptions {
    // Full-path prefixes of A and what they are called in B ("/tb_a", "/tb_b"):
    // "/tb_a/x" is compared with "/tb_b/x". The longest prefix that matches
    // whole names ("/tb_a" matches "/tb_a/x", not "/tb_ab/x") is taken.
    std::vector<std::pair<std::string, std::string>> prefixMap;
    // Only signals matching one of these ("*" any run of characters, "/" too).
    // A pattern beginning with "/" matches the full path in either run, any
    // other the last name. Empty: every signal.
    std::vector<std::string> signals;
    // The window: differences at times in [from, to] only.
    int64_t from = 0;
    int64_t to = std::numeric_limits<int64_t>::max();
    // An X or Z bit on either side matches any bit; else X and Z are compared
    // as written.
    bool xMatchesAnything = false;
    // The radix of the value texts (Tolvan::Radix; 0: each type's default).
    int radix = 0;
};

// One signal compared in the two runs.
struct ComparedSignal {
    std::string path;   // in A: a bit of a vector that B splits as "/t/bus[3]"
    std::string pathB;  // in B
};

// Where two values part: the time, and each run's value there ("(no value)"
// before a run's first value; an event that fired in one run only shows
// "(fired)" against "(not fired)").
struct Difference {
    int64_t time = 0;
    std::string valueA;
    std::string valueB;
};

// A stretch [begin, end) in which the values of a signal differ.
struct DifferenceSpan {
    int64_t begin = 0;
    int64_t end = 0;
};

// A signal of the report: its first difference in the window.
struct SignalDifference {
    ComparedSignal signal;
    Difference first;
};

struct CompareReport {
    std::vector<SignalDifference> differences;  // by time of the first difference, then path
    std::vector<std::string> onlyInA;           // sorted
    std::vector<std::string> onlyInB;
    size_t compared = 0;  // signals present in both
    bool agree() const { return differences.empty() && onlyInA.empty() && onlyInB.empty(); }
};

// Stored bytes of the compared signals' data passed so far and in all; what
// it throws ends the comparison and goes through to the caller.
using CompareProgress = std::function<void(uint64_t done, uint64_t total)>;

class RunCompareImp;

// Two result files opened side by side. Queries may come from one thread at a
// time. Throws Orvo::OpenException when a file cannot be opened or its data
// are damaged.
class TOLVAN_API RunCompare {
public:
    RunCompare(const std::string& wdbA, const std::string& wdbB, const CompareOptions& options);
    ~RunCompare();
    RunCompare(const RunCompare&) = delete;
    RunCompare& operator=(const RunCompare&) = delete;

    const std::vector<ComparedSignal>& signals() const;
    const std::vector<std::string>& onlyInA() const;
    const std::vector<std::string>& onlyInB() const;
    // The smallest time unit of the two runs (decimal exponent of femtoseconds)
    // and the later of their latest times.
    int precision() const;
    int64_t latestTime() const;

    // The first difference of signal i at or after `time` within the window:
    // where the values differ at `time`, `time` itself. False when none.
    bool firstDifference(size_t i, int64_t time, Difference& out) const;
    // The start of the next stretch of difference after `time`, or of the last
    // one that starts before it; false when there is none in the window.
    bool nextDifference(size_t i, int64_t time, int64_t& out) const;
    bool previousDifference(size_t i, int64_t time, int64_t& out) const;
    // The stretches of difference that meet [start, end), cut to it.
    void differences(size_t i, int64_t start, int64_t end, std::vector<DifferenceSpan>& out) const;

    // Every signal's first difference in the window.
    CompareReport report(const CompareProgress& progress = CompareProgress()) const;

private:
    std::unique_ptr<RunCompareImp> m_imp;  // never null
};

// The result file to compare for `path`: a result file itself, or the import
// of a dump (any format), reused while it is newer than the dump, beside the
// dump or else in `cacheDir` (Tolvan/Import.h). Throws ImportError.
TOLVAN_API std::string comparableResult(const std::string& path, const std::string& cacheDir,
                                        const ImportProgress& progress = ImportProgress());

}  // namespace Tolvan
