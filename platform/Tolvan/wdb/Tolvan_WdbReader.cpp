/*
 * Serves a reader's design objects and queries over a shared data source. Scope objects are built
 * together in the constructor, signal objects only when first asked for, and a name map of each
 * scope's children is built at the first lookup by name; m_objMutex guards these lazy parts. Each
 * window, value and edge query holds the source's query lock for the whole call and hands a
 * short-lived Query to the object's core, so an unknown object gives an empty result or the time
 * asked for.
 */
#include "wdb/Tolvan_WdbReader.h"

#include "wdb/Tolvan_WdbObjects.h"
#include "wdb/Tolvan_WdbQuery.h"
#include "wdb/Tolvan_WdbTypes.h"

#include <memory>
#include <new>

namespace Tolvan {
namespace Wdb {

Reader::Reader(std::shared_ptr<DataSource> source, std::string displayPath)
    : m_source(std::move(source))
    , m_design(m_source->design())
    , m_displayPath(std::move(displayPath))
    , m_types(makeTypes(m_design))
    , m_logicType(makeLogicType())
    , m_root(std::make_unique<ScopeObj>(*this, kNone))
    , m_absent(std::make_unique<AbsentObj>(*this)) {
    // The scopes share one raw allocation; count grows only after each object is built, so ~Scopes
    // destroys just the ones that exist if a constructor throws.
    const size_t n = m_design.scopes.size();
    m_scopes.items = std::allocator<ScopeObj>().allocate(n);
    for (; m_scopes.count < n; ++m_scopes.count)
        new (m_scopes.items + m_scopes.count)
            ScopeObj(*this, static_cast<uint32_t>(m_scopes.count));
    // m_vars is guarded by m_objMutex, so it is sized under the lock; its entries start null and
    // varObjectLocked fills them.
    Osk_Common::LockGuard lock(m_objMutex);
    m_vars.resize(m_design.vars.size());
}

Reader::~Reader() = default;

// No bounds check: scope must be below the design's scope count.
const ScopeObj* Reader::scopeObject(uint32_t scope) const {
    return m_scopes.items + scope;
}

Reader::Scopes::~Scopes() {
    for (size_t i = count; i-- > 0;)
        items[i].~ScopeObj();
    if (items)
        std::allocator<ScopeObj>().deallocate(items, count);
}

const IDataObj* Reader::varObject(uint32_t var) const {
    if (var >= m_design.vars.size())
        return nullptr;
    Osk_Common::LockGuard lock(m_objMutex);
    return varObjectLocked(var);
}

// The recursion through parent builds the compound first, so each element gets its owner. Array
// and record types get a compound object, all other types a plain signal.
const IDataObj* Reader::varObjectLocked(uint32_t var) const {
    if (const IDataObj* made = m_vars[var].get())
        return made;
    // Elements are reached through their compound, which is made first.
    const VarDesc& v = m_design.vars[var];
    const IDataObj* owner = v.parent != kNone ? varObjectLocked(v.parent) : nullptr;
    const ITypeClassId kind = m_design.types[v.type].classId;
    if (kind == kArrayTypeId || kind == kRecordTypeId)
        m_vars[var] = std::make_unique<CompoundSignalObj>(*this, var, owner);
    else
        m_vars[var] = std::make_unique<SignalObj>(*this, var, owner);
    return m_vars[var].get();
}

int64_t Reader::getLatestTime() const {
    return m_source->latestTime();
}

const IScope* Reader::getTopScope() const {
    return m_root.get();
}

namespace {

// Four bytes of the scope index, lowest first, then the kind letter and the name: scope 1, kind
// 's', "top" gives 01 00 00 00 's' 't' 'o' 'p'. The fixed-size prefix keeps one scope's names from
// matching another scope's keys.
std::string nameKey(uint32_t scope, char kind, const char* name, size_t size) {
    std::string key;
    key.reserve(5 + size);
    for (int i = 0; i < 4; ++i)
        key.push_back(static_cast<char>(scope >> (8 * i)));
    key.push_back(kind);
    key.append(name, size);
    return key;
}

}  // namespace

// emplace keeps the first entry of a key, so of two children with the same kind and name, the one
// with the lower index is found.
void Reader::buildNameMapLocked() const {
    m_slashNames.assign(m_design.scopes.size(), false);
    for (uint32_t s = 0; s < m_design.scopes.size(); ++s) {
        const ScopeDesc& scope = m_design.scopes[s];
        m_names.emplace(nameKey(scope.parent, 's', scope.name.data(), scope.name.size()), s);
    }
    for (uint32_t v = 0; v < m_design.vars.size(); ++v) {
        const std::string name = signalShortName(m_design, v, true, false);
        const uint32_t scope = m_design.vars[v].scope;
        m_names.emplace(nameKey(scope, 'v', name.data(), name.size()), v);
        if (name.find('/') != std::string::npos)
            m_slashNames[scope] = true;
    }
    m_namesBuilt = true;
}

bool Reader::findLocked(uint32_t scope, char kind, const char* name, size_t size,
                        uint32_t& index) const {
    auto it = m_names.find(nameKey(scope, kind, name, size));
    if (it == m_names.end())
        return false;
    index = it->second;
    return true;
}

// Walks the name one component at a time from the root. The last component is tried as a child
// scope, then (below the root) as a signal, and each earlier component must be a child scope. For
// "/top/a/b", where top holds a signal named "a/b", no scope "a" is found under top. The early end
// recorded at top then finds "a/b" there.
bool Reader::lookUpLocked(const std::string& name, Ref& ref) const {
    if (name.empty() || name[0] != '/')
        return false;
    // Scopes with signals named "a/b" may also end a name early: tried last,
    // innermost first.
    std::vector<std::pair<uint32_t, size_t>> earlyEnds;
    uint32_t scope = kNone;  // the root
    size_t pos = 1;
    for (;;) {
        const size_t slash = name.find('/', pos);
        const size_t size = (slash == std::string::npos ? name.size() : slash) - pos;
        uint32_t index;
        if (slash == std::string::npos) {
            if (findLocked(scope, 's', name.data() + pos, size, index)) {
                ref = Ref{true, index};
                return true;
            }
            if (scope != kNone && findLocked(scope, 'v', name.data() + pos, size, index)) {
                ref = Ref{false, index};
                return true;
            }
            break;
        }
        if (scope != kNone && m_slashNames[scope])
            earlyEnds.emplace_back(scope, pos);
        if (!findLocked(scope, 's', name.data() + pos, size, index))
            break;
        scope = index;
        pos = slash + 1;
    }
    for (auto it = earlyEnds.rbegin(); it != earlyEnds.rend(); ++it) {
        uint32_t index;
        if (findLocked(it->first, 'v', name.data() + it->second, name.size() - it->second, index)) {
            ref = Ref{false, index};
            return true;
        }
    }
    return false;
}

// Tries the whole name, then strips one trailing "[...]" at a time and tries again.
// "/top/mem[2][3]" tries "/top/mem[2]", then "/top/mem". The stripped suffixes are then matched
// against element short names, the innermost index first.
const IDataObj* Reader::findDataObject(const Kiv::String& name) const {
    std::string base = name.str();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // Trailing slashes are cut down to one character, so "/" and "//" give the root and an empty
    // name gives the absent object.
    if (base == "/" || base.empty())
        return base.empty() ? static_cast<const IDataObj*>(m_absent.get()) : m_root.get();
    std::vector<std::string> suffixes;  // element indices after the signal, innermost first
    for (;;) {
        Ref ref;
        bool found = false;
        {
            // Released before varObject, which takes m_objMutex itself.
            Osk_Common::LockGuard lock(m_objMutex);
            if (!m_namesBuilt)
                buildNameMapLocked();
            found = lookUpLocked(base, ref);
        }
        if (found) {
            // A scope has no elements, so a scope name with index suffixes is absent.
            if (ref.scope)
                return suffixes.empty() ? static_cast<const IDataObj*>(scopeObject(ref.index))
                                        : m_absent.get();
            const IDataObj* obj = varObject(ref.index);
            for (auto it = suffixes.rbegin(); it != suffixes.rend() && obj; ++it) {
                const auto* comp = dynamic_cast<const ICompoundDataObj*>(obj);
                const IDataObj* child = nullptr;
                for (int k = 0; comp && k < comp->getNumChildren() && !child; ++k) {
                    const IDataObj* ch = comp->getChild(k);
                    if (ch->getElementShortName(true, false).str() == *it)
                        child = ch;
                }
                obj = child;
            }
            return obj ? obj : m_absent.get();
        }
        if (base.back() != ']')
            return m_absent.get();
        size_t open = base.rfind('[');
        // A '[' at the very start leaves no signal name to look up.
        if (open == std::string::npos || open == 0)
            return m_absent.get();
        suffixes.push_back(base.substr(open));
        base.erase(open);
    }
}

void Reader::getTransitions(const IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                            const ValueFormat& format, std::vector<Transition>& out) const {
    // Cleared first so that an object unknown to this reader yields an empty window.
    out.clear();
    auto lock = m_source->lockForQuery();
    Query query(*this, *m_source);
    if (const ObjCore* c = query.core(obj))
        c->transitions(query, start, end, resolution, format, out);
}

int64_t Reader::getNextTransitionTime(const IDataObj* obj, int64_t time) const {
    auto lock = m_source->lockForQuery();
    Query query(*this, *m_source);
    const ObjCore* c = query.core(obj);
    // Without a core, the time asked for is returned, the same as when there is no transition.
    return c ? c->edge(query, time, Direction::Forward) : time;
}

int64_t Reader::getPrevTransitionTime(const IDataObj* obj, int64_t time) const {
    auto lock = m_source->lockForQuery();
    Query query(*this, *m_source);
    const ObjCore* c = query.core(obj);
    return c ? c->edge(query, time, Direction::Backward) : time;
}

void Reader::getValue(const IDataObj* obj, int64_t time, const ValueFormat& format,
                      Value& value) const {
    value.clear();
    auto lock = m_source->lockForQuery();
    Query query(*this, *m_source);
    if (const ObjCore* c = query.core(obj))
        c->value(query, time, format, value);
}

const IDataObj* Reader::createBusDataObj(const std::vector<const IDataObj*>& members) const {
    // release() hands ownership of the new bus object to the caller.
    return BusObj::make(*this, members).release();
}

bool Reader::isTraceable(const IDataObj* obj) const {
    return obj != nullptr;
}

Kiv::String Reader::getDataFilePath() const {
    return m_displayPath.empty() ? m_source->path() : m_displayPath;
}

int Reader::getPrecision() const {
    return m_design.precision;
}

}  // namespace Wdb
}  // namespace Tolvan
