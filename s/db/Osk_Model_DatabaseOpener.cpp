/*
 * Opens a simulation for a database list by path. If the list already holds a database with
 * exactly that path, that one is made active and returned. A file named fakeData.orvodb in any
 * folder gives a fake database, and any other path is opened as a static database and added to the
 * list. When opening fails and asking is allowed, the user may choose another file through the
 * liaison, and the whole search runs again for the chosen path.
 */
#include <Osk_Model/DatabaseOpener.h>

#include <Osk_Model/DatabaseLock.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IDatabaseList.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/StaticDatabase.h>
#include <Tolvan/Exceptions.h>

namespace Osk_Model {

namespace {

constexpr char kFakeDataFileName[] = "fakeData.orvodb";
constexpr char kOpenTitle[] = "Open Simulation";
constexpr char kOpenFailedFormat[] = "The simulation at %s could not be opened for the following "
                                     "reason: %s. Open the simulation from a different location?";
constexpr char kDatabaseExtension[] = ".wdb";
constexpr char kOpenDescription[] = "Simulations";

// Only '/' splits the path, so "a/b/fakeData.orvodb" gives "fakeData.orvodb", and a path without a
// slash is returned whole.
StringBase lastName(const StringBase& path) {
    const std::size_t slash = path.str().rfind('/');
    return slash == std::string::npos ? path : path.Mid(slash + 1);
}

}  // namespace

DatabaseOpener::DatabaseOpener(IDatabaseList& list, ZAdiFileFactory& factory, IUserLiaison& liaison)
    : m_list(list)
    , m_factory(factory)
    , m_liaison(liaison) {
}

DatabaseOpener::~DatabaseOpener() = default;

IDatabase* DatabaseOpener::openDatabase(const StringBase& path, const TopModuleList* /*topModules*/,
                                        bool askUser) {
    StringBase current = path;
    // Every failed attempt either ends or asks the user, who can always cancel.
    for (;;) {
        std::string reason;
        {
            // Finding and opening happen under the list's locks, so that no
            // other thread opens the same file in between; the questions
            // below run without them.
            DatabaseLock lock(m_list);
            // Paths are compared as exact strings, so two spellings of one file count as two
            // databases.
            for (int i = 0; i < m_list.getNumDatabases(); ++i) {
                IDatabase* db = m_list.getDatabase(i);
                if (db && db->getPath() == current) {
                    m_list.setActiveDatabase(db);
                    return db;
                }
            }
            // Only the last name is tested, so the folder of a fake data file does not matter.
            if (lastName(current) == kFakeDataFileName) {
                IDatabase* fake = FakeDatabase::getInstance();
                m_list.addDatabase(fake);
                return fake;
            }
            try {
                IDatabase* opened = StaticDatabase::getInstance(current);
                m_list.addDatabase(opened);
                return opened;
            } catch (const Orvo::OpenException& e) {
                reason = e.getReason();
            }
        }
        // Without permission to ask, the first failure ends the call with null.
        if (!askUser)
            return nullptr;
        const StringBase question =
            StringBase::doFormat(kOpenFailedFormat, current.c_str(), reason.c_str());
        if (!m_liaison.askYesNo(kOpenTitle, question))
            return nullptr;
        const StringBase chosen = m_liaison.askOpenFileName(
            kOpenTitle, StringBase("*") + kDatabaseExtension, kOpenDescription);
        // An empty answer from the file dialog ends the call with null; any other answer is
        // searched for in the list before it is opened.
        if (chosen.IsEmpty())
            return nullptr;
        current = chosen;
    }
}

}  // namespace Osk_Model
