/*
 * Offers a database list made of two fake databases, both created with the list, the second with
 * "<2>" added to its name. Adding does nothing, a lookup by module list returns the active
 * database, and the count stays 2 even after a database closes. The private observer clears the
 * pointer of a database that sends its close event. For that index, lookups then return null, and
 * destruction closes only those still held.
 */
#include <Osk_Model/FakeDatabaseList.h>

#include <Osk_Common/Observer.h>
#include <Osk_Model/FakeDatabase.h>

namespace Osk_Model {

namespace {

constexpr char kSecondSuffix[] = "<2>";

}  // namespace

// Watches its two databases only to forget one that someone else closes, so
// that the destructor does not close it again.
class FakeDatabaseListImp : public Osk_Common::Observer {
public:
    FakeDatabaseListImp()
        : first(FakeDatabase::getInstance())
        , second(FakeDatabase::getInstance()) {
        // The suffix keeps the names distinct, so a lookup by name can reach the second database.
        second->setName(second->getName() + kSecondSuffix);
        first->attach(this);
        second->attach(this);
    }

    ~FakeDatabaseListImp() override {
        for (IDatabase* db : {first, second}) {
            if (!db)
                continue;
            // Detaching first means this database's own close event is not delivered to update
            // while the loop runs.
            db->detach(this);
            db->close();
        }
    }

    bool update(const Osk_Common::Event* event) override {
        const auto* closeEvent = dynamic_cast<const IDatabase::CloseEvent*>(event);
        if (!closeEvent)
            return true;
        if (closeEvent->getDatabase() == first)
            first = nullptr;
        if (closeEvent->getDatabase() == second)
            second = nullptr;
        return true;
    }

    // Any index other than 1, including negative or out-of-range ones, gives the first.
    IDatabase* at(int index) const { return index == 1 ? second : first; }

    IDatabase* first;   // owned until closed; null once closed
    IDatabase* second;  // owned until closed; null once closed
    int active = 0;     // index of the active one
};

FakeDatabaseList::FakeDatabaseList()
    : m_imp(std::make_unique<FakeDatabaseListImp>()) {
}

FakeDatabaseList::~FakeDatabaseList() = default;

void FakeDatabaseList::addDatabase(IDatabase* /*database*/) {
}

int FakeDatabaseList::getNumDatabases() const {
    return 2;
}

IDatabase* FakeDatabaseList::getDatabase(const TopModuleList& /*topModules*/) const {
    return getActiveDatabase();
}

IDatabase* FakeDatabaseList::getDatabase(const StringBase& name) const {
    for (int i = 0; i < 2; ++i) {
        IDatabase* db = m_imp->at(i);
        if (db && db->getName() == name)
            return db;
    }
    return nullptr;
}

IDatabase* FakeDatabaseList::getDatabase(int index) const {
    return m_imp->at(index);
}

IDatabase* FakeDatabaseList::getDatabaseByPath(const StringBase& path, bool /*useActive*/) {
    IDatabase* active = getActiveDatabase();
    if (active && active->getPath() == path)
        return active;
    // Index 1 is tried before 0, so when both have the path and the first is not active, the
    // second wins.
    for (int i = 1; i >= 0; --i) {
        IDatabase* db = m_imp->at(i);
        if (db && db->getPath() == path)
            return db;
    }
    return nullptr;
}

IDatabase* FakeDatabaseList::getActiveDatabase() const {
    return m_imp->at(m_imp->active);
}

void FakeDatabaseList::setActiveDatabase(const IDatabase* database) {
    // Null, or any database other than the second, makes the first active.
    m_imp->active = database && database == m_imp->second ? 1 : 0;
}

}  // namespace Osk_Model
