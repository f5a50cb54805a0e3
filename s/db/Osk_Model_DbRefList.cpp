#include <Osk_Model/DbRefList.h>

#include <Osk_Common/Observer.h>
#include <Osk_Common/PtrArray.h>
#include <Osk_Model/DatabaseLock.h>
#include <Osk_Model/DbRef.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IDatabaseList.h>
#include <Osk_Model/TopModuleList.h>

#include <algorithm>

namespace Osk_Model {

// The list has no lock of its own and is used from the viewer's thread. Its
// references may be disconnected from any thread (a database closes there), so
// whatever reads a reference's database, or links a reference to one, holds a
// DatabaseLock: on the database list where the list is called, the order lock
// alone elsewhere.
class DbRefListImpl : public Osk_Common::Observer {
public:
    DbRefListImpl(DbRefList& owner, IDatabaseList& databases)
        : m_owner(owner)
        , m_databases(databases) {}

    // Events of the references are passed on unchanged; those of the database
    // list change nothing.
    bool update(const Osk_Common::Event* event) override {
        if (dynamic_cast<const IDbRef::Event*>(event))
            m_owner.sendEvent(event);
        return true;
    }

    // One more than the largest identifier, and never below 1.
    int nextFreeId() const {
        int largest = 0;
        for (DbRef* ref : m_refs)
            largest = std::max(largest, ref->getId());
        return largest + 1;
    }

    DbRefList& m_owner;
    IDatabaseList& m_databases;              // observed from construction to destruction
    Osk_Common::OwnPtrArray<DbRef*> m_refs;  // owned; in order of creation
    DbRef* m_auto = nullptr;                 // one of m_refs once chosen; then for good
};

DbRefList::DbRefList(IDatabaseList& databases)
    : m_imp(std::make_unique<DbRefListImpl>(*this, databases)) {
    databases.attach(m_imp.get());
}

DbRefList::~DbRefList() {
    // Under the locks, no close on another thread is halfway through
    // disconnecting one of the references.
    DatabaseLock lock(m_imp->m_databases);
    m_imp->m_databases.detach(m_imp.get());
    m_imp->m_auto = nullptr;
    m_imp->m_refs.deleteAll();  // last first
}

IDbRef* DbRefList::createDbRef(const DbRefParams& params, bool useActive, int id) {
    const int refId = id != 0 && !getDbRefById(id) ? id : m_imp->nextFreeId();
    auto* ref = new DbRef(refId, params);
    m_imp->m_refs.add(ref);
    ref->attach(m_imp.get());
    if (params.isAuto && !m_imp->m_auto)
        m_imp->m_auto = ref;
    else
        ref->setAuto(false);
    DatabaseLock lock(m_imp->m_databases);
    if (IDatabase* db = m_imp->m_databases.getDatabaseByPath(params.path, useActive))
        ref->setDatabase(db);
    return ref;
}

IDbRef* DbRefList::importDbRef(const IDbRef* other, bool useActive) {
    const auto* ref = dynamic_cast<const DbRef*>(other);
    if (!ref)
        return nullptr;  // only references of this implementation carry parameters
    return importDbRef(ref->getParams(), useActive, const_cast<DbRef*>(ref)->getId());
}

IDbRef* DbRefList::importDbRef(const DbRefParams& params, bool useActive, int id) {
    IDbRef* found = params.path.IsEmpty() ? getDbRefByTopModuleList(params.topModuleList)
                                          : getDbRefByPath(params.path);
    if (found)
        return found;
    return createDbRef(params, useActive, id);
}

void DbRefList::removeDbRefsFrom(int count) {
    DatabaseLock lock(m_imp->m_databases);
    while (m_imp->m_refs.getSize() > std::max(count, 0)) {
        DbRef* ref = m_imp->m_refs.removeAt(m_imp->m_refs.getSize() - 1);
        if (ref == m_imp->m_auto)
            m_imp->m_auto = nullptr;
        delete ref;
    }
}

int DbRefList::getNumDbRefs() const {
    return m_imp->m_refs.getSize();
}

IDbRef* DbRefList::getDbRef(int index) const {
    return m_imp->m_refs.getAt(index);
}

IDbRef* DbRefList::getDbRefById(int id) const {
    for (DbRef* ref : m_imp->m_refs) {
        if (ref->getId() == id)
            return ref;
    }
    return nullptr;
}

IDbRef* DbRefList::getDbRefByName(const StringBase& name) const {
    if (name.IsEmpty())
        return getAutoDbRef();
    // Held from the first name read on: no database closes under us.
    DatabaseLock lock(m_imp->m_databases);
    for (DbRef* ref : m_imp->m_refs) {
        IDatabase* db = ref->getDatabase();
        if (db && db->getName() == name)
            return ref;
    }
    IDatabase* db = m_imp->m_databases.getDatabase(name);
    if (!db)
        return nullptr;
    const DbRefParams params(!m_imp->m_auto, db->getTopModuleList(), db->getPath());
    return const_cast<DbRefList*>(this)->createDbRef(params, false, 0);
}

IDbRef* DbRefList::getDbRefByPath(const StringBase& path) const {
    for (DbRef* ref : m_imp->m_refs) {
        if (ref->getPath() == path)
            return ref;
    }
    return nullptr;
}

IDbRef* DbRefList::getDbRefByTopModuleList(const TopModuleList& /*topModules*/) const {
    return getAutoDbRef();
}

IDbRef* DbRefList::getAutoDbRef() const {
    if (m_imp->m_auto)
        return m_imp->m_auto;
    auto* self = const_cast<DbRefList*>(this);
    DatabaseLock lock(m_imp->m_databases);
    if (IDatabase* active = m_imp->m_databases.getActiveDatabase())
        return self->createDbRef(DbRefParams(true, active->getTopModuleList(), active->getPath()),
                                 true, 0);
    // Asks the factory for the empty path; stays unconnected when it gives nothing.
    return self->createDbRef(DbRefParams(true, TopModuleList(), StringBase()), false, 0);
}

bool DbRefList::isConnected() const {
    for (DbRef* ref : m_imp->m_refs) {
        if (!ref->getDatabase())
            return false;
    }
    return true;
}

}  // namespace Osk_Model
