#pragma once
// The state that every kind of database shares.

#include <Osk_Common/PtrArray.h>
#include <Osk_Model/DatabaseBase.h>
#include <Osk_Model/DatabaseLock.h>
#include <Osk_Model/TopModuleList.h>

#include <boost/filesystem/path.hpp>

#include <vector>

namespace Osk_Model {

using Mutex = Osk_Common::SynchronizedObject::Mutex;

// Guarded by the database's own mutex, except where said otherwise.
class DatabaseBaseImp {
public:
    explicit DatabaseBaseImp(const StringBase& dbPath)
        : path(dbPath.str()) {}

    static DatabaseBaseImp& of(const DatabaseBase& db) { return *db.m_imp; }

    // A database list holds the database from now on, or no longer; the
    // caller holds the order lock. Databases of other kinds are not told.
    static void joinList(IDatabase& db, Mutex& listMutex);
    static void leaveList(IDatabase& db, Mutex& listMutex);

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
    bool closing = false;  // a close is under way on the thread holding the lock
    bool closed = false;   // CloseEvent sent; deletion pending until `sending` is 0
    // The mutexes of the lists that hold the database, in address order.
    // Guarded by the order lock (DatabaseLock), not the database's.
    std::vector<Mutex*> listMutexes;
};

// The locks held while a database sends its events: the order lock, then the
// mutex of each list that holds the database (the list forwards the event
// under it), then the database's own. List operations take their list's
// mutex before any database's too, so every thread takes these locks in one
// order even where the order lock alone would already prevent a deadlock.
class DatabaseEventLocks {
public:
    explicit DatabaseEventLocks(const DatabaseBase& db);
    ~DatabaseEventLocks();
    DatabaseEventLocks(const DatabaseEventLocks&) = delete;
    DatabaseEventLocks& operator=(const DatabaseEventLocks&) = delete;

private:
    DatabaseLock m_order;
    // Locked here, unlocked in reverse; a list may drop the database
    // meanwhile, so the set locked is kept apart from the database's.
    std::vector<Mutex*> m_lists;
    Osk_Common::SynchronizedObject::ScopedLock m_own;
};

}  // namespace Osk_Model
