#pragma once
// The databases open in the viewer: unique names, the active one, forwarding of
// their events, and finding or opening a database by path. Knows its databases
// but owns none.
//
// The viewer makes one list when it starts and keeps it as long as it runs.
// A database lives from its getInstance() (or the factory's openSimulation())
// until its close(), which takes it out of the list:
// ```
// Osk_Model::DatabaseList databases(fileFactory, dialogs);
// Osk_Model::IDatabase* db = databases.getDatabaseByPath("sim/top.wdb", false);
// // ... models of wave windows use it ...
// // At the end: destroy the models, then close the databases, then the list.
// db->close();
// ```

#include <Osk_Model/Export.h>
#include <Osk_Model/IDatabaseList.h>

#include <memory>

namespace Osk_Model {

class DatabaseListImpl;
class IUserLiaison;
class ZAdiFileFactory;

class OSK_MODEL_API DatabaseList : public IDatabaseList {
public:
    DatabaseList(ZAdiFileFactory& factory, IUserLiaison& liaison);
    // Closes nothing; databases that outlive the list no longer report to it.
    ~DatabaseList() override;
    DatabaseList(const DatabaseList&) = delete;
    DatabaseList& operator=(const DatabaseList&) = delete;

    // Renames the database when its name is taken, and makes it active.
    void addDatabase(IDatabase* database) override;
    int getNumDatabases() const override;
    // The active database, else the last added; the modules are not consulted.
    IDatabase* getDatabase(const TopModuleList& topModules) const override;
    IDatabase* getDatabase(const StringBase& name) const override;
    IDatabase* getDatabase(int index) const override;
    // May ask the user which database to use, and may have the factory open one.
    IDatabase* getDatabaseByPath(const StringBase& path, bool useActive) override;
    IDatabase* getActiveDatabase() const override;
    // A database not in the list leaves none active.
    void setActiveDatabase(const IDatabase* database) override;

private:
    friend class DatabaseListImpl;            // sends this list's events
    std::unique_ptr<DatabaseListImpl> m_imp;  // all state; never null
};

}  // namespace Osk_Model
