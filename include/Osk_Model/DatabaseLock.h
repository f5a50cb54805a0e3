#pragma once
// Orders the locks of databases, database lists and database references among
// threads, so that no two threads can wait on each other's locks.

#include <Osk_Common/SynchronizedObject.h>
#include <Osk_Model/Export.h>

namespace Osk_Model {

class IDatabaseList;

// One process-wide recursive mutex sits above the list and database mutexes.
// It is taken, before any other of these locks, by every operation of a
// database list, by every database operation that sends events (a rename, a
// close, a conversion to static), and by the reference operations that link
// references to databases. A database's own lock alone, as its queries take
// it, may be taken at any time: a query calls out to nobody while holding it.
//
// So a thread holding this lock may freely take list and database locks in
// either order, and a thread without it never holds two of them at once. A
// thread that holds this lock also keeps every database alive: none can close
// meanwhile. Code outside the library that needs a database list's lock, or
// uses a database that another thread may close, takes a DatabaseLock first.
class OSK_MODEL_API DatabaseLock {
public:
    DatabaseLock();
    // Takes the order lock, then the list's own lock.
    explicit DatabaseLock(const IDatabaseList& list);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    static Osk_Common::SynchronizedObject::Mutex& getOrderMutex();

private:
    Osk_Common::SynchronizedObject::ScopedLock m_order;
    Osk_Common::SynchronizedObject::Mutex* m_listMutex;  // locked by us; null without a list
};

}  // namespace Osk_Model
