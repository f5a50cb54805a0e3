#pragma once
// The reader over a data source: design objects made on demand and the window,
// value and edge queries. Safe for concurrent queries from several threads.

#include "wdb/Tolvan_WdbSource.h"

#include <Osk_Common/ThreadSafety.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tolvan {
namespace Wdb {

class AbsentObj;
class ObjCore;
class ScopeObj;

class Reader : public IReader {
public:
    // `displayPath` replaces the source's path in getDataFilePath() when not empty.
    explicit Reader(std::shared_ptr<DataSource> source, std::string displayPath = std::string());
    ~Reader() override;

    int64_t getLatestTime() const override;
    const IDataObj* findDataObject(const Kiv::String& name) const override;
    const IScope* getTopScope() const override;
    void getTransitions(const IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                        const ValueFormat& format, std::vector<Transition>& out) const override;
    int64_t getNextTransitionTime(const IDataObj* obj, int64_t time) const override;
    int64_t getPrevTransitionTime(const IDataObj* obj, int64_t time) const override;
    void getValue(const IDataObj* obj, int64_t time, const ValueFormat& format,
                  Value& value) const override;
    const IDataObj* createBusDataObj(const std::vector<const IDataObj*>& members) const override;
    bool isTraceable(const IDataObj* obj) const override;
    Kiv::String getDataFilePath() const override;
    int getPrecision() const override;

    // Internals for the design objects and queries.
    const Design& design() const { return m_design; }
    const IType* type(uint32_t index) const { return m_types[index].get(); }
    const IType* logicType() const { return m_logicType.get(); }
    // The object of signal `var`, made on first use; null outside the design.
    const IDataObj* varObject(uint32_t var) const;
    const ScopeObj* scopeObject(uint32_t scope) const;

private:
    struct Ref {
        bool scope = false;
        uint32_t index = 0;
    };
    void buildNameMapLocked() const OSK_REQUIRES(m_objMutex);
    // The scope or signal of a full name without element suffixes beyond its own.
    bool lookUpLocked(const std::string& name, Ref& ref) const OSK_REQUIRES(m_objMutex);
    bool findLocked(uint32_t scope, char kind, const char* name, size_t size, uint32_t& index) const
        OSK_REQUIRES(m_objMutex);
    const IDataObj* varObjectLocked(uint32_t var) const OSK_REQUIRES(m_objMutex);

    std::shared_ptr<DataSource> m_source;
    const Design& m_design;
    std::string m_displayPath;
    std::vector<std::unique_ptr<IType>> m_types;  // one per type of the design
    std::unique_ptr<IType> m_logicType;           // the element type of bits and buses
    std::unique_ptr<ScopeObj> m_root;
    // The objects of the scopes, made together: designs have thousands.
    struct Scopes {
        ScopeObj* items = nullptr;
        size_t count = 0;
        Scopes() = default;
        Scopes(const Scopes&) = delete;
        Scopes& operator=(const Scopes&) = delete;
        ~Scopes();
    } m_scopes;
    std::unique_ptr<AbsentObj> m_absent;

    mutable Osk_Common::Mutex m_objMutex;  // protects the objects made on demand and the name map
    mutable std::vector<std::unique_ptr<IDataObj>> m_vars OSK_GUARDED_BY(m_objMutex);
    mutable bool m_namesBuilt OSK_GUARDED_BY(m_objMutex) = false;
    // The names inside each scope (key: the scope's index, a kind letter, the
    // name): child scopes ('s') and signals ('v', with their element part, as
    // "mem[2]" or "cfg.mode"). A full name is looked up one level at a time:
    // linear in its depth, however deep the hierarchy.
    mutable std::unordered_map<std::string, uint32_t> m_names OSK_GUARDED_BY(m_objMutex);
    // Scopes with a signal whose name holds '/' (escaped names of a dump).
    mutable std::vector<bool> m_slashNames OSK_GUARDED_BY(m_objMutex);
};

}  // namespace Wdb
}  // namespace Tolvan
