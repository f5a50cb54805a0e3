#pragma once
// The state that every kind of database shares.

#include <Osk_Model/DatabaseBase.h>
#include <Osk_Model/TopModuleList.h>
#include <Osk_Common/PtrArray.h>

#include <boost/filesystem/path.hpp>

namespace Osk_Model {

// Guarded by the database's own mutex.
class DatabaseBaseImp {
public:
    explicit DatabaseBaseImp(const StringBase& dbPath) : path(dbPath.str()) {}

    // Sends an event of `db` with the order lock and the database's lock held;
    // answers what sendEvent answers.
    bool sendLocked(const DatabaseBase& db, const IDatabase::DatabaseEvent& event) {
        ++sending;
        const bool agreed = db.sendEvent(&event);
        --sending;
        return agreed;
    }
    // True once a close has completed and no delivery of this database is
    // still running: whoever finds it true deletes the database after
    // releasing its locks.
    bool mustDeleteLocked() const { return closed && sending == 0; }

    boost::filesystem::path path;
    StringBase name;
    TopModuleList topModules;
    Osk_Common::PtrArray<IDatabase::IClient*> clients;  // not owned; in order of connection
    // Deliveries of this database's events in progress. Only the thread that
    // holds the lock can be inside one, so a count above 0 seen under the lock
    // means an observer further up our own stack is still being called.
    int sending = 0;
    bool closed = false;  // CloseEvent sent; deletion pending until `sending` is 0
};

}  // namespace Osk_Model
