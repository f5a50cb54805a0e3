#pragma once
// Compares two result files transition by transition: every signal of the
// expected one must be in the other under the same full name, with the same
// transitions (times and values in binary), arrays and records element by
// element.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/StaticSimClient.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace OskTest {

using Changes = std::vector<std::pair<int64_t, std::string>>;

inline Changes changesOf(const Tolvan::IReader& reader, const Tolvan::IDataObj* obj) {
    std::vector<Tolvan::Transition> out;
    reader.getTransitions(obj, 0, reader.getLatestTime() + 1, 0,
                          Tolvan::ValueFormat(Tolvan::RadixBinary, 0, false), out);
    Changes changes;
    for (const Tolvan::Transition& t : out) {
        if (t.value.isEmpty())
            continue;
        changes.emplace_back(t.time, t.value.getKind() == Tolvan::Value::Logic
                                         ? std::string(1, t.value.getLogic())
                                         : t.value.getString());
    }
    return changes;
}

// Maps a value of the actual result to the text the expected one shows.
using ValueMap = std::function<std::string(const Tolvan::IDataObj& actual, const std::string&)>;

struct DiffCount {
    size_t signals = 0;
    size_t transitions = 0;
};

inline void diffScope(const Tolvan::IReader& expected, const Tolvan::IReader& actual,
                      const Tolvan::IScope& scope, const ValueMap& map, DiffCount& count) {
    for (int i = 0; i < scope.getNumSignals(); ++i) {
        const Tolvan::IDataObj* e = scope.getSignal(i);
        const std::string name = e->getFullName().str();
        SCOPED_TRACE(name);
        const Tolvan::IDataObj* a = actual.findDataObject(e->getFullName());
        ASSERT_FALSE(a->getType()->isInstanceOf(Tolvan::kAbsentTypeId)) << name << " missing";
        Changes want = changesOf(expected, e), got = changesOf(actual, a);
        if (map)
            for (auto& c : got)
                c.second = map(*a, c.second);
        if (e->getType()->isInstanceOf(Tolvan::kFloatTypeId) && got.size() == want.size()) {
            // A dump's text may round the last digit: reals compare by value.
            for (size_t j = 0; j < got.size(); ++j) {
                const double x = std::strtod(got[j].second.c_str(), nullptr);
                const double y = std::strtod(want[j].second.c_str(), nullptr);
                if (std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y)))
                    got[j].second = want[j].second;
            }
        }
        EXPECT_EQ(got, want);
        ++count.signals;
        count.transitions += want.size();
    }
    for (int i = 0; i < scope.getNumChildren(); ++i)
        diffScope(expected, actual, *scope.getChild(i), map, count);
}

inline DiffCount diffResults(const std::string& expectedWdb, const std::string& actualWdb,
                             const ValueMap& map = ValueMap()) {
    Tolvan::StaticSimClient e(expectedWdb), a(actualWdb);
    const Tolvan::IReader& expected = *e.getReader();
    const Tolvan::IReader& actual = *a.getReader();
    DiffCount count;
    EXPECT_EQ(actual.getLatestTime(), expected.getLatestTime());
    EXPECT_EQ(actual.getPrecision(), expected.getPrecision());
    diffScope(expected, actual, *expected.getTopScope(), map, count);
    return count;
}

}  // namespace OskTest
