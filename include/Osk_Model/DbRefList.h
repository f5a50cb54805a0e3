#pragma once
// The database references of one configuration, with identifiers unique in
// the list and at most one automatic reference. Owns its references and passes
// their events on.

#include <Osk_Common/Subject.h>
#include <Osk_Model/Export.h>

#include <memory>

namespace Osk_Model {

class DbRefListImpl;
class DbRefParams;
class IDatabaseList;
class IDbRef;
class TopModuleList;

class OSK_MODEL_API DbRefList : public Osk_Common::Subject {
public:
    explicit DbRefList(IDatabaseList& databases);
    // Deletes the references, last first.
    ~DbRefList() override;
    DbRefList(const DbRefList&) = delete;
    DbRefList& operator=(const DbRefList&) = delete;

    // A new reference, connected through the database list when it finds or
    // opens the database. `id` is used when it is not 0 and free.
    virtual IDbRef* createDbRef(const DbRefParams& params, bool useActive, int id);
    // The reference of the other's path (or the automatic one for an empty
    // path), else a new one with the other's parameters and identifier.
    virtual IDbRef* importDbRef(const IDbRef* other, bool useActive);
    virtual IDbRef* importDbRef(const DbRefParams& params, bool useActive, int id);
    virtual int getNumDbRefs() const;
    virtual IDbRef* getDbRef(int index) const;
    virtual IDbRef* getDbRefById(int id) const;
    // An empty name gives the automatic reference; a database name not yet
    // referred to gets a new reference.
    virtual IDbRef* getDbRefByName(const StringBase& name) const;
    virtual IDbRef* getDbRefByPath(const StringBase& path) const;
    // The automatic reference; the modules are not consulted.
    virtual IDbRef* getDbRefByTopModuleList(const TopModuleList& topModules) const;
    // Made on first use, on the active database if there is one.
    virtual IDbRef* getAutoDbRef() const;
    // True when every reference is connected.
    virtual bool isConnected() const;
    // Deletes the references after the first `count`, last first: a read that
    // was stopped takes back the references it made. Nothing may still use them.
    void removeDbRefsFrom(int count);

private:
    friend class DbRefListImpl;            // sends this list's events
    std::unique_ptr<DbRefListImpl> m_imp;  // all state; never null
};

}  // namespace Osk_Model
