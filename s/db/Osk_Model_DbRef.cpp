/*
 * Links a numbered reference to at most one database at a time. The reference observes that
 * database and sends connected, disconnected and connect-type events to its own observers.
 * setDatabase unlinks and links, and update calls it with null when the linked database sends
 * Close. The database pointer is atomic, so getDatabase reads it without a lock.
 */
#include <Osk_Model/DbRef.h>

#include <Osk_Model/DatabaseLock.h>
#include <Osk_Model/IDatabase.h>

namespace Osk_Model {

// Connecting and disconnecting take the order lock: a database closing on
// another thread holds it while it disconnects its references.

DbRef::DbRef(int id, const DbRefParams& params)
    : m_id(id)
    , m_params(params)
    , m_database(nullptr) {
}

DbRef::~DbRef() {
    DatabaseLock order;
    if (IDatabase* db = m_database.load())
        db->detach(this);
}

IDatabase* DbRef::getDatabase() {
    return m_database.load();
}

void DbRef::setDatabase(IDatabase* database) {
    DatabaseLock order;
    // The old database is forgotten before the disconnection event goes out, so observers already
    // see the reference as unlinked.
    if (IDatabase* old = m_database.load()) {
        old->detach(this);
        m_database.store(nullptr);
        const DbDisconnectedEvent disconnected(this);
        sendEvent(&disconnected);
    }
    if (!database)
        return;  // an observer of the disconnection may have deleted us
    m_database.store(database);
    // The path and module list are copied from the database, so they still answer after a later
    // disconnection.
    m_params.path = database->getPath();
    m_params.topModuleList = database->getTopModuleList();
    database->attach(this);
    const DbConnectedEvent connected(this);
    sendEvent(&connected);
}

int DbRef::getId() {
    return m_id;
}

const TopModuleList& DbRef::getTopModuleList() {
    return m_params.topModuleList;
}

const StringBase& DbRef::getPath() {
    return m_params.path;
}

bool DbRef::isAuto() {
    return m_params.isAuto;
}

void DbRef::setAuto(bool isAutoRef) {
    // Setting the value it already has sends no event.
    if (isAutoRef == m_params.isAuto)
        return;
    m_params.isAuto = isAutoRef;
    const ConnectTypeChangedEvent changed(this);
    sendEvent(&changed);
}

bool DbRef::update(const Osk_Common::Event* event) {
    const auto* dbEvent = dynamic_cast<const IDatabase::DatabaseEvent*>(event);
    // Events of another database are ignored, and so is every event while unlinked; the result is
    // always true.
    if (!dbEvent || dbEvent->getDatabase() != m_database.load())
        return true;
    switch (dbEvent->getEventType()) {
    case IDatabase::Close:
        setDatabase(nullptr);
        break;
    case IDatabase::ConvertedToStatic: {
        // Still connected; users fetch the new reader.
        const DbConnectedEvent connected(this);
        sendEvent(&connected);
        break;
    }
    default:
        break;
    }
    return true;
}

}  // namespace Osk_Model
