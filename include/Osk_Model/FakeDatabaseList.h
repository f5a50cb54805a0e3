#pragma once
// A fixed list of two databases over the sample data, for demonstrations and
// tests. Takes no locks.

#include <Osk_Model/Export.h>
#include <Osk_Model/IDatabaseList.h>

#include <memory>

namespace Osk_Model {

class FakeDatabaseListImp;

class OSK_MODEL_API FakeDatabaseList : public IDatabaseList {
public:
    FakeDatabaseList();
    // Closes both databases.
    ~FakeDatabaseList() override;
    FakeDatabaseList(const FakeDatabaseList&) = delete;
    FakeDatabaseList& operator=(const FakeDatabaseList&) = delete;

    // Does nothing: the list is fixed.
    void addDatabase(IDatabase* database) override;
    int getNumDatabases() const override;
    IDatabase* getDatabase(const TopModuleList& topModules) const override;
    IDatabase* getDatabase(const StringBase& name) const override;
    // The second database for index 1, the first for every other index.
    IDatabase* getDatabase(int index) const override;
    // Never asks and never opens.
    IDatabase* getDatabaseByPath(const StringBase& path, bool useActive) override;
    IDatabase* getActiveDatabase() const override;
    // Sends nothing.
    void setActiveDatabase(const IDatabase* database) override;

private:
    std::unique_ptr<FakeDatabaseListImp> m_imp;  // never null
};

}  // namespace Osk_Model
