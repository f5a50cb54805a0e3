#pragma once
// A plain reading of a VCD file, independent of the importer: every
// variable's changes by full path (values in binary, lower case, at full
// width; an event's every firing), and where two runs first part, as the tests
// of run comparison expect it.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace OskTest {

struct VcdSignal {
    std::vector<std::pair<int64_t, std::string>> changes;
    size_t width = 1;
    bool event = false;
    bool real = false;
};

struct VcdRun {
    std::map<std::string, VcdSignal> signals;
};

inline int64_t vcdUnitFs(const std::string& text) {
    int64_t n = std::atoll(text.c_str());
    const std::string unit = text.substr(text.find_first_not_of("0123456789"));
    static const std::pair<const char*, int64_t> kUnits[] = {
        {"fs", 1}, {"ps", 1000}, {"ns", 1000000}, {"us", 1000000000}, {"ms", 1000000000000}};
    for (const auto& u : kUnits)
        if (unit == u.first)
            return n * u.second;
    return n * 1000000000000000;
}

inline VcdRun readVcd(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    std::vector<std::string> scopes;
    std::map<std::string, std::vector<std::string>> codes;
    VcdRun run;
    int64_t unit = 1, time = 0;
    auto put = [&](const std::string& code, std::string value) {
        for (const std::string& name : codes[code]) {
            VcdSignal& s = run.signals[name];
            if (!s.real) {
                for (char& c : value)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (value.size() < s.width) {
                    const char fill = value[0] == 'x' || value[0] == 'z' ? value[0] : '0';
                    value = std::string(s.width - value.size(), fill) + value;
                }
            }
            if (!s.event && !s.changes.empty() && s.changes.back().second == value)
                continue;
            if (!s.changes.empty() && s.changes.back().first == time)
                s.changes.back().second = value;
            else
                s.changes.emplace_back(time, value);
        }
    };
    while (in >> word) {
        if (word == "$timescale") {
            std::string text, part;
            while (in >> part && part != "$end")
                text += part;
            unit = vcdUnitFs(text);
        } else if (word == "$scope") {
            std::string kind, name, end;
            in >> kind >> name >> end;
            scopes.push_back(name);
        } else if (word == "$upscope") {
            in >> word;
            scopes.pop_back();
        } else if (word == "$var") {
            std::string type, size, code, name, range;
            in >> type >> size >> code >> name >> range;
            if (range != "$end")
                in >> word;  // "$end" after a range of its own
            else if (name.back() == ']' && name[0] != '\\' && name.find(':') != std::string::npos)
                name.erase(name.find('['));  // "req[3:0]": the range is not part of the name
            std::string full;
            for (const std::string& s : scopes)
                full += "/" + s;
            full += "/" + name;
            VcdSignal& s = run.signals[full];
            s.width = static_cast<size_t>(std::atoi(size.c_str()));
            s.event = type == "event";
            s.real = type == "real";
            codes[code].push_back(full);
        } else if (word[0] == '#') {
            time = std::atoll(word.c_str() + 1) * unit;
        } else if (word[0] == 'b' || word[0] == 'B' || word[0] == 'r' || word[0] == 'R') {
            std::string code;
            in >> code;
            put(code, word.substr(1));
        } else if (word[0] != '$') {
            put(word.substr(1), word.substr(0, 1));
        } else if (word == "$comment" || word == "$date" || word == "$version") {
            while (in >> word && word != "$end") {
            }
        }
    }
    return run;
}

// The value of a signal's change list in effect at time t; "" before the first.
inline std::string vcdValueAt(const VcdSignal& s, int64_t t) {
    std::string v;
    for (const auto& c : s.changes) {
        if (c.first > t)
            break;
        v = c.second;
    }
    return v;
}

// One bit of a vector's changes, k counted from the right.
inline VcdSignal vcdBit(const VcdSignal& vector, size_t k) {
    VcdSignal bit;
    for (const auto& c : vector.changes) {
        const std::string v(1, c.second[c.second.size() - 1 - k]);
        if (bit.changes.empty() || bit.changes.back().second != v)
            bit.changes.emplace_back(c.first, v);
    }
    return bit;
}

inline bool vcdValuesDiffer(const VcdSignal& s, const std::string& a, const std::string& b,
                            bool xMatchesAnything) {
    if (a.empty() || b.empty())
        return a.empty() != b.empty();
    if (s.real)
        return std::strtod(a.c_str(), nullptr) != std::strtod(b.c_str(), nullptr);
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool wild =
            xMatchesAnything && (a[i] == 'x' || a[i] == 'z' || b[i] == 'x' || b[i] == 'z');
        if (a[i] != b[i] && !wild)
            return true;
    }
    return false;
}

// The starts of the stretches in which the two signals differ within
// [from, to]: at `from` when they differ there, then at every change after
// which they differ and did not before; an event firing in one run only is a
// stretch of its own.
inline std::vector<int64_t> vcdDifferenceStarts(const VcdSignal& a, const VcdSignal& b,
                                                int64_t from, int64_t to, bool xMatchesAnything) {
    std::vector<int64_t> times{from};
    for (const auto* s : {&a, &b})
        for (const auto& c : s->changes)
            if (c.first > from && c.first <= to)
                times.push_back(c.first);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    const bool event = a.event || b.event;
    auto firedAt = [](const VcdSignal& s, int64_t t) {
        for (const auto& c : s.changes)
            if (c.first == t)
                return true;
        return false;
    };
    std::vector<int64_t> starts;
    bool before = false;
    for (int64_t t : times) {
        const bool now = vcdValuesDiffer(a, vcdValueAt(a, t), vcdValueAt(b, t), xMatchesAnything);
        const bool fired = event && firedAt(a, t) != firedAt(b, t);
        if ((now && !before) || (fired && !before))
            starts.push_back(t);
        before = now;
    }
    return starts;
}

}  // namespace OskTest
