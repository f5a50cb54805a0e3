#include "wdb/Tolvan_WdbReader.h"

#include "wdb/Tolvan_WdbObjects.h"
#include "wdb/Tolvan_WdbQuery.h"
#include "wdb/Tolvan_WdbTypes.h"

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
    m_scopes.reserve(m_design.scopes.size());
    for (uint32_t i = 0; i < m_design.scopes.size(); ++i)
        m_scopes.push_back(std::make_unique<ScopeObj>(*this, i));
    Osk_Common::LockGuard lock(m_objMutex);
    m_vars.resize(m_design.vars.size());
}

Reader::~Reader() = default;

const IDataObj* Reader::varObject(uint32_t var) const {
    if (var >= m_design.vars.size())
        return nullptr;
    Osk_Common::LockGuard lock(m_objMutex);
    return varObjectLocked(var);
}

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

void Reader::buildNameMapLocked() const {
    for (uint32_t s = 0; s < m_design.scopes.size(); ++s)
        m_names.emplace(scopeFullName(m_design, s), kScopeFlag | s);
    for (uint32_t v = 0; v < m_design.vars.size(); ++v)
        m_names.emplace(signalFullName(m_design, v, true, false), v);
    m_namesBuilt = true;
}

const IDataObj* Reader::findDataObject(const Kiv::String& name) const {
    std::string base = name.str();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/" || base.empty())
        return base.empty() ? static_cast<const IDataObj*>(m_absent.get()) : m_root.get();
    std::vector<std::string> suffixes;  // element indices after the signal, innermost first
    for (;;) {
        uint64_t ref = 0;
        bool found = false;
        {
            Osk_Common::LockGuard lock(m_objMutex);
            if (!m_namesBuilt)
                buildNameMapLocked();
            auto it = m_names.find(base);
            if (it != m_names.end()) {
                ref = it->second;
                found = true;
            }
        }
        if (found) {
            if (ref & kScopeFlag)
                return suffixes.empty()
                           ? static_cast<const IDataObj*>(
                                 m_scopes[static_cast<size_t>(ref & ~kScopeFlag)].get())
                           : m_absent.get();
            const IDataObj* obj = varObject(static_cast<uint32_t>(ref));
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
        if (open == std::string::npos || open == 0)
            return m_absent.get();
        suffixes.push_back(base.substr(open));
        base.erase(open);
    }
}

void Reader::getTransitions(const IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                            const ValueFormat& format, std::vector<Transition>& out) const {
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
