/*
 * Gathers a VCD's declarations into a tree of scopes and then declares that tree to a WdbWriter.
 * Each command is handed in with its words: $scope and $upscope push and pop the stack of open
 * scopes, $var records a pending variable under the innermost open scope, and $timescale sets the
 * precision and scale. Scopes are found by name under their parent, so a scope opened again reuses
 * its node. `declare` belongs after $enddefinitions: it walks the tree depth first, picks a type
 * and a name unique within its scope for each variable, and turns variables that share an
 * identifier code into aliases of one signal.
 */
#include "vcd/Tolvan_VcdDeclarations.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace Tolvan {
namespace Vcd {

namespace {

constexpr const char* kRealTypes[] = {"real", "realtime", "shortreal", "real_parameter"};
constexpr const char* kInts[] = {"integer", "int", "shortint", "longint", "byte"};
// `checkType` accepts only the types in these three tables or "string"; a type from `kInts` gets
// an integer type only up to 64 bits and is otherwise treated like `kLogic`.
constexpr const char* kLogic[] = {"wire",  "reg",     "tri",  "tri0",      "tri1",    "triand",
                                  "trior", "trireg",  "wand", "wor",       "supply0", "supply1",
                                  "uwire", "logic",   "bit",  "parameter", "event",   "time",
                                  "port",  "sparray", "enum"};

// "[7:0]" or "[3]"; false when it is neither or a bound does not fit.
bool parseRange(const std::string& text, long long& a, long long& b, bool& single) {
    // "[7:0]" gives a=7, b=0, single=false; "[3]" gives a=b=3, single=true; "[3]x" and "[7:0" are
    // rejected because the closing bracket must be the last byte.
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return false;
    const char* p = text.c_str() + 1;
    char* endp = nullptr;
    // Cleared so that ERANGE can come only from this parse; the second parse can rely on it too,
    // since a first ERANGE has already returned.
    errno = 0;
    a = std::strtoll(p, &endp, 10);
    if (endp == p || errno == ERANGE)
        return false;
    if (*endp == ']') {
        single = true;
        b = a;
        return endp + 1 == text.c_str() + text.size();
    }
    if (*endp != ':')
        return false;
    p = endp + 1;
    b = std::strtoll(p, &endp, 10);
    single = false;
    return endp != p && errno != ERANGE && *endp == ']' && endp + 1 == text.c_str() + text.size();
}

// Variables declared outside any scope go into a top scope of this name.
const char kRootScope[] = "root";

}  // namespace

bool Declarations::isDeclaration(const std::string& t) {
    return t == "$enddefinitions" || t == "$date" || t == "$version" || t == "$comment" ||
           t == "$timescale" || t == "$scope" || t == "$upscope" || t == "$var";
}

void Declarations::unexpected(const std::string& keyword, uint64_t line) const {
    fail(line, "unexpected '" + quote(keyword) + "' in the declarations");
}

// $date, $version and $comment fall through every branch, so their words are dropped; the result
// is true only at $enddefinitions.
bool Declarations::command(const std::string& t, const std::vector<std::string>& w, uint64_t line) {
    if (t == "$enddefinitions")
        return true;
    if (t == "$timescale") {
        timescale(w, line);
    } else if (t == "$scope") {
        // `fail` does not return, so the push below runs only with exactly a kind and a name, e.g.
        // {"module", "top"}.
        if (w.size() != 2)
            fail(line, "$scope needs a kind and a name");
        m_open.push_back(childScope(m_open.back(), w[1], w[0]));
    } else if (t == "$upscope") {
        // Node 0 stays at the bottom of `m_open`, so `back()` is never taken on an empty stack.
        if (m_open.size() == 1)
            fail(line, "$upscope without $scope");
        m_open.pop_back();
    } else if (t == "$var") {
        variable(w, line);
    } else if (!isDeclaration(t)) {
        unexpected(t, line);
    }
    return false;
}

void Declarations::timescale(const std::vector<std::string>& words, uint64_t line) {
    Timescale timescale;
    std::string text, unit;
    // Both fault cases end in `fail`, which does not return, so neither falls through into `None`.
    switch (parseTimescale(words, timescale, text, unit)) {
    case TimescaleFault::Number:
        fail(line, "bad $timescale '" + quote(text) + "': the number must be 1, 10 or 100");
    case TimescaleFault::Unit:
        fail(line, "bad $timescale '" + quote(text) + "': unknown unit '" + quote(unit) + "'");
    case TimescaleFault::None:
        break;
    }
    // The unit is counted in femtoseconds: 1 ns, for example, is 10^6 fs.
    m_precision = timescale.exponent;
    m_scale = timescale.scale;
}

void Declarations::variable(const std::vector<std::string>& w, uint64_t line) {
    if (w.size() < 4)
        fail(line, "$var needs a type, a size, an identifier code and a name");
    // The name is every word after the code but a last one that is a
    // range: a name with blanks in it (a VHDL extended identifier,
    // a CR inside) stays one name.
    size_t nameEnd = w.size();
    // "$var wire 8 ! data [7:0] $end" gives the words {wire, 8, !, data, [7:0]}; the last word is
    // a range, so the name is "data". With only four words the last word is always the name.
    if (w.size() > 4 && w.back().size() > 2 && w.back().front() == '[' && w.back().back() == ']')
        --nameEnd;
    PendingVar v;
    v.type = w[0];
    v.code = w[2];
    v.name = w[3];
    for (size_t k = 4; k < nameEnd; ++k)
        v.name += " " + w[k];
    v.line = line;
    checkType(v);
    char* endp = nullptr;
    errno = 0;
    // `strtoull` accepts a leading '-' and wraps it around, hence the separate check for '-';
    // `*endp` rejects trailing text such as "8x".
    const unsigned long long size = std::strtoull(w[1].c_str(), &endp, 10);
    // Strings and reals have no bits: some tools write size 0 for them.
    const bool sizeless = v.type == "string" || isReal(v.type);
    if (w[1].empty() || *endp || w[1][0] == '-' || errno == ERANGE || size > kMaxWidth ||
        (size == 0 && !sizeless))
        fail(line, "bad size '" + quote(w[1]) + "' of $var " + quote(w[3]));
    v.size = static_cast<uint32_t>(size);
    if (nameEnd < w.size())
        v.range = w.back();
    else if (v.name.size() > 1 && v.name.back() == ']' && v.name.find('[') != std::string::npos &&
             v.name[0] != '\\') {
        v.range = v.name.substr(v.name.find('['));  // "name[7:0]" written as one word
        v.name.erase(v.name.find('['));
    }
    uint32_t scope = m_open.back();
    // A variable declared before any $scope goes into the top scope "root", which is created once
    // and then found again by name, since `m_open` is left unchanged.
    if (scope == 0)  // before any scope
        scope = childScope(0, kRootScope, "module");
    m_nodes[scope].vars.push_back(static_cast<uint32_t>(m_vars.size()));
    m_vars.push_back(std::move(v));
}

uint32_t Declarations::childScope(uint32_t parent, const std::string& name,
                                  const std::string& kind) {
    ScopeNode& p = m_nodes[parent];
    auto it = p.childByName.find(name);
    if (it != p.childByName.end())
        return it->second;  // opened again: the same scope
    // The new node's index is the size before the push; a reopened scope keeps the kind it was
    // first opened with.
    const uint32_t index = static_cast<uint32_t>(m_nodes.size());
    m_nodes[parent].childByName.emplace(name, index);
    m_nodes[parent].children.push_back(index);
    ScopeNode node;
    node.name = name;
    node.kind = kind;
    m_nodes.push_back(std::move(node));
    return index;
}

bool Declarations::isReal(const std::string& type) {
    for (const char* r : kRealTypes)
        if (type == r)
            return true;
    return false;
}

void Declarations::checkType(const PendingVar& v) const {
    bool known = v.type == "string" || isReal(v.type);
    for (const char* l : kLogic)
        known = known || v.type == l;
    for (const char* i : kInts)
        known = known || v.type == i;
    if (!known)
        fail(v.line, "unknown variable type '" + quote(v.type) + "' of $var " + quote(v.name));
}

WdbWriter::TypeId Declarations::typeFor(WdbWriter& out, const PendingVar& v, Kind& kind,
                                        bool& scalarName) const {
    scalarName = false;
    if (isReal(v.type)) {
        kind = Kind::Real;
        return out.realType(v.type);
    }
    if (v.type == "string") {
        kind = Kind::Text;
        return out.stringType(v.type);
    }
    kind = Kind::Bits;
    for (const char* i : kInts)
        if (v.type == i && v.size <= 64)
            return out.integerType(static_cast<int>(v.size), v.type);
    // By default the bounds are [size-1:0]. A range is used only when its width matches the size:
    // "[0:7]" with size 8 gives left 0 and right 7, while "[15:0]" with size 8 falls back to
    // [7:0].
    int64_t left = static_cast<int64_t>(v.size) - 1, right = 0;
    long long a = 0, b = 0;
    bool single = false;
    if (!v.range.empty() && parseRange(v.range, a, b, single)) {
        if (single) {
            scalarName = v.size == 1;  // one bit of a vector: "name[3]"
        } else {
            // The distance of the bounds, without overflow.
            const uint64_t span = a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                        : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
            // `span < kMaxWidth` keeps `span + 1` from wrapping.
            if (span < kMaxWidth && span + 1 == v.size) {
                left = a;
                right = b;
            }
        }
    }
    // A single bit such as "[3]" with size 1 becomes a scalar; "[0:0]" has a non-empty range and
    // no scalar name, so it stays a one-bit vector.
    if (v.size == 1 && (v.range.empty() || scalarName))
        return out.logicType(v.type);
    return out.vectorType(left, right, v.type);
}

// A name not yet used in the scope: a variable whose name is taken (by
// another variable or by a scope; "a/b" beside a scope "a" holding "b")
// gets "~2", "~3", ... after its name.
std::string Declarations::uniqueName(uint32_t scope, const std::string& name,
                                     std::unordered_map<std::string, uint32_t>& used) const {
    // A name without a slash ends with `at == scope` and was already checked directly. A path
    // whose first part is missing is free. Otherwise the leaf is compared with the child scopes
    // and variables there, with and without their range.
    auto taken = [&](const std::string& n) {
        if (used.count(n) || m_nodes[scope].childByName.count(n))
            return true;
        // A name with slashes reads as a path into the child scopes.
        size_t start = 0, slash;
        uint32_t at = scope;
        while ((slash = n.find('/', start)) != std::string::npos) {
            auto it = m_nodes[at].childByName.find(n.substr(start, slash - start));
            if (it == m_nodes[at].childByName.end())
                return false;
            at = it->second;
            start = slash + 1;
        }
        if (at == scope)
            return false;
        const std::string leaf = n.substr(start);
        if (m_nodes[at].childByName.count(leaf))
            return true;
        for (uint32_t v : m_nodes[at].vars)
            if (m_vars[v].name == leaf || (m_vars[v].name + m_vars[v].range) == leaf)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    // `used[name]` starts at 0, so the first clash tries "x~2". A later "x" in the same scope
    // resumes from the count and tries "x~3" first.
    uint32_t& count = used[name];
    for (;;) {
        const std::string candidate = name + "~" + std::to_string(++count + 1);
        if (!taken(candidate))
            return candidate;
    }
}

// Declares the tree depth first, without recursion: hierarchies can be deep.
void Declarations::declare(WdbWriter& out) {
    // Top scopes are declared in the order they were first opened; each scope's variables are
    // added in `openScope` before any of its child scopes.
    out.setPrecision(m_precision);
    std::vector<std::pair<uint32_t, size_t>> walk;  // node, next child
    for (uint32_t top : m_nodes[0].children) {
        walk.push_back({top, 0});
        openScope(out, top);
        while (!walk.empty()) {
            // `next` is advanced before `push_back`, because the push can move the element that
            // `node` and `next` refer to.
            auto& [node, next] = walk.back();
            if (next < m_nodes[node].children.size()) {
                const uint32_t child = m_nodes[node].children[next++];
                walk.push_back({child, 0});
                openScope(out, child);
            } else {
                out.endScope();
                walk.pop_back();
            }
        }
    }
    // Event signals are marked only after `prepare`, once every signal exists.
    out.prepare();
    for (uint32_t signal : m_events)
        out.keepRepeats(signal);
}

void Declarations::openScope(WdbWriter& out, uint32_t node) {
    const ScopeNode& s = m_nodes[node];
    out.beginScope(s.name, s.kind);
    std::unordered_map<std::string, uint32_t> used;
    for (uint32_t index : s.vars) {
        const PendingVar& v = m_vars[index];
        Kind kind;
        bool scalarName;
        WdbWriter::TypeId type = typeFor(out, v, kind, scalarName);
        const std::string name = uniqueName(node, scalarName ? v.name + v.range : v.name, used);
        used.emplace(name, 0);
        // Reals and strings carry width 0, which matches the size 0 that `variable` allows for
        // them.
        const uint32_t width = kind == Kind::Bits ? v.size : 0;
        // The first variable with a code owns the signal, and later ones become aliases of it;
        // `m_signals` counts both.
        const Code* existing = m_codes.find(v.code.data(), v.code.size());
        ++m_signals;
        if (existing) {
            if (existing->kind != kind || existing->width != width)
                fail(v.line, "identifier code '" + quote(v.code) +
                                 "' shared by variables of different sizes");
            out.addAlias(name, type, existing->signal);
            continue;
        }
        Code c;
        c.kind = kind;
        c.width = width;
        c.signal = out.addSignal(name, type);
        if (v.type == "event") {
            c.event = true;
            m_events.push_back(c.signal);
        }
        m_codes.add(v.code, c);
    }
}

}  // namespace Vcd
}  // namespace Tolvan
