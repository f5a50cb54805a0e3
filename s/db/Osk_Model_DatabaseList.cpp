#include <Osk_Model/DatabaseList.h>

#include "db/Osk_Model_DatabaseBaseImp.h"

#include <Osk_Common/Observer.h>
#include <Osk_Common/PtrArray.h>
#include <Osk_Common/StringArray.h>
#include <Osk_Model/DatabaseLock.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/TopModuleList.h>
#include <Osk_Model/ZAdiFileFactory.h>

#include <boost/filesystem/path.hpp>

namespace Osk_Model {

namespace {

constexpr char kConnectTitle[] = "Connect to Database";
constexpr char kConnectMessage[] =
    "There is already a database open which is different from the one associated with the "
    ".wcfg file.  Do you wish to (1) connect to the existing database, (2) close the existing "
    "database and open  the associated database, or (3) cancel the opening of the .wcfg file?";
constexpr char kConnectToExisting[] = "Connect to Existing";
constexpr char kOpenAssociated[] = "Open Associated";
constexpr char kCancel[] = "Cancel";
constexpr int kChoiceConnectToExisting = 0;
constexpr int kChoiceOpenAssociated = 1;
constexpr char kNumberSuffixFormat[] = "<%d>";

}  // namespace

// Locks, in the one order every thread follows: the process-wide order lock,
// then the list's mutex, then a database's. Every operation of the list takes
// a DatabaseLock on it (the first two) and locks a database only through its
// queries, one at a time. A member database sending an event has already
// taken all three (see DatabaseEventLocks), so the forwarding below re-enters
// locks its thread holds. The order lock alone would exclude the deadlock of
// the two orders; keeping to one order also keeps lock-order checkers quiet.
// Events are sent with the locks held.
class DatabaseListImpl : public Osk_Common::Observer {
public:
    DatabaseListImpl(DatabaseList& owner, ZAdiFileFactory& factory, IUserLiaison& liaison)
        : m_owner(owner)
        , m_factory(factory)
        , m_liaison(liaison) {}

    // The events of the member databases.
    bool update(const Osk_Common::Event* event) override;

    DatabaseList& m_owner;
    Osk_Common::PtrArray<IDatabase*> m_databases;  // in order of addition; not owned
    IDatabase* m_active = nullptr;                 // one of m_databases, or null
    ZAdiFileFactory& m_factory;
    IUserLiaison& m_liaison;
    // The database that addDatabase is adding, and whether it closed meanwhile.
    IDatabase* m_adding = nullptr;
    bool m_addingClosed = false;
};

bool DatabaseListImpl::update(const Osk_Common::Event* event) {
    const auto* dbEvent = dynamic_cast<const IDatabase::DatabaseEvent*>(event);
    if (!dbEvent)
        return true;
    DatabaseLock lock(m_owner);
    if (dbEvent->getEventType() == IDatabase::Close) {
        IDatabase* closing = dbEvent->getDatabase();
        closing->detach(this);  // it is deleted once the event has been delivered
        DatabaseBaseImp::leaveList(*closing, m_owner.getMutex());
        if (closing == m_adding)
            m_addingClosed = true;  // see AddingGuard
        const bool wasActive = closing == m_active;
        m_databases.remove(closing);
        if (wasActive)
            m_owner.setActiveDatabase(m_databases.getAt(m_databases.getSize() - 1));
    }
    const IDatabaseList::DatabaseEventEvent forwarded(dbEvent);  // sent under our lock
    m_owner.sendEvent(&forwarded);
    return true;  // the list never refuses a close
}

namespace {

// Marks the database being added for the time of one addDatabase; additions
// nest when an observer adds another database.
class AddingGuard {
public:
    AddingGuard(DatabaseListImpl& imp, IDatabase* database)
        : m_imp(imp)
        , m_previous(imp.m_adding)
        , m_previousClosed(imp.m_addingClosed) {
        imp.m_adding = database;
        imp.m_addingClosed = false;
    }
    ~AddingGuard() {
        m_imp.m_adding = m_previous;
        m_imp.m_addingClosed = m_previousClosed;
    }
    AddingGuard(const AddingGuard&) = delete;
    AddingGuard& operator=(const AddingGuard&) = delete;

private:
    DatabaseListImpl& m_imp;
    IDatabase* m_previous;
    bool m_previousClosed;
};

}  // namespace

DatabaseList::DatabaseList(ZAdiFileFactory& factory, IUserLiaison& liaison)
    : m_imp(std::make_unique<DatabaseListImpl>(*this, factory, liaison)) {
}

DatabaseList::~DatabaseList() {
    // Databases that outlive the list must not report to it. Senders hold the
    // order lock while they deliver, so none is delivering to us now.
    DatabaseLock lock(*this);
    for (IDatabase* db : m_imp->m_databases) {
        db->detach(m_imp.get());
        DatabaseBaseImp::leaveList(*db, getMutex());
    }
    m_imp->m_databases.clear();
    m_imp->m_active = nullptr;
}

void DatabaseList::addDatabase(IDatabase* database) {
    if (!database)
        return;
    DatabaseLock lock(*this);
    StringBase candidate = database->getName();
    if (getDatabase(candidate) == database || m_imp->m_databases.contains(database))
        return;  // listed already
    for (int n = 2; getDatabase(candidate); ++n) {
        const std::size_t open = candidate.GetIndexOfFirstChar('<');
        if (open != Kiv::kNotFound)
            candidate = candidate.Left(open);
        candidate += StringBase::doFormat(kNumberSuffixFormat, n);
    }
    database->attach(m_imp.get());
    // From now on the database takes our mutex before its own to send events.
    DatabaseBaseImp::joinList(*database, getMutex());
    // Observers of the rename and of the addition may close the database;
    // from then on it is gone and nothing more is done with it.
    AddingGuard adding(*m_imp, database);
    // The rename's NameChangedEvent reaches us and is forwarded before the
    // events below.
    if (database->getName() != candidate)
        database->setName(candidate);
    if (m_imp->m_addingClosed)
        return;
    m_imp->m_databases.add(database);
    const DatabaseAddedEvent added(database);  // sent under our lock
    sendEvent(&added);
    if (m_imp->m_addingClosed)
        return;
    setActiveDatabase(database);
}

int DatabaseList::getNumDatabases() const {
    DatabaseLock lock(*this);
    return m_imp->m_databases.getSize();
}

IDatabase* DatabaseList::getDatabase(const TopModuleList& /*topModules*/) const {
    DatabaseLock lock(*this);
    if (m_imp->m_active)
        return m_imp->m_active;
    return m_imp->m_databases.getAt(m_imp->m_databases.getSize() - 1);
}

IDatabase* DatabaseList::getDatabase(const StringBase& name) const {
    DatabaseLock lock(*this);
    for (IDatabase* db : m_imp->m_databases) {
        if (db->getName() == name)
            return db;
    }
    return nullptr;
}

IDatabase* DatabaseList::getDatabase(int index) const {
    DatabaseLock lock(*this);
    return m_imp->m_databases.getAt(index);
}

IDatabase* DatabaseList::getDatabaseByPath(const StringBase& path, bool useActive) {
    // The dialog and the factory run with the locks held: no database can
    // come or go while the user decides.
    DatabaseLock lock(*this);
    const StringBase portable(boost::filesystem::path(path.str()).string());
    IDatabase* active = m_imp->m_active;
    if (active && active->getPath() == path)
        return active;
    for (int i = m_imp->m_databases.getSize() - 1; i >= 0; --i) {
        IDatabase* db = m_imp->m_databases.getAt(i);
        if (db->getPath() == portable)
            return db;
    }
    if (active) {
        if (useActive)
            return active;
        Osk_Common::StringArray choices;
        choices.add(kConnectToExisting);
        choices.add(kOpenAssociated);
        choices.add(kCancel);
        const int choice = m_imp->m_liaison.askChoice(kConnectTitle, kConnectMessage, choices);
        if (choice == kChoiceConnectToExisting)
            return m_imp->m_active;  // what is active after the dialog
        if (choice != kChoiceOpenAssociated)
            return nullptr;
    }
    IDatabase* opened = m_imp->m_factory.openSimulation(path, nullptr, true);
    if (opened)
        addDatabase(opened);
    return opened;
}

IDatabase* DatabaseList::getActiveDatabase() const {
    DatabaseLock lock(*this);
    return m_imp->m_active;
}

void DatabaseList::setActiveDatabase(const IDatabase* database) {
    DatabaseLock lock(*this);
    IDatabase* next = m_imp->m_databases.contains(const_cast<IDatabase*>(database))
                          ? const_cast<IDatabase*>(database)
                          : nullptr;
    IDatabase* previous = m_imp->m_active;
    // Stored before the event: an observer that closes the new active
    // database must find it active, so that it is not left dangling here.
    m_imp->m_active = next;
    const DatabaseActivatedEvent activated(previous, next);  // sent under our lock
    sendEvent(&activated);
}

}  // namespace Osk_Model
