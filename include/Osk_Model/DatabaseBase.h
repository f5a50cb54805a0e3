#pragma once
// What every kind of database shares: path, name, top-module list, clients,
// renaming and closing.

#include <Osk_Common/StringArray.h>
#include <Osk_Model/Export.h>
#include <Osk_Model/IDatabase.h>

#include <memory>

namespace Osk_Model {

class DatabaseBaseImp;

class OSK_MODEL_API DatabaseBase : public IDatabase {
public:
    // Sends no event: delete only a database that no list or reference
    // follows; close() the others.
    ~DatabaseBase() override;
    DatabaseBase(const DatabaseBase&) = delete;
    DatabaseBase& operator=(const DatabaseBase&) = delete;

    StringBase getName() override;
    // Sends NameChangedEvent.
    void setName(const StringBase& name) override;
    StringBase getPath() override;
    const TopModuleList& getTopModuleList() const override;
    void connectClient(IClient& client) override;
    void disconnectClient(IClient& client) override;
    // Unless an observer refuses the BeforeCloseEvent, sends CloseEvent and
    // deletes the database. Called during one of the database's own event
    // deliveries, the deletion waits until that delivery has ended.
    void close() override;
    void updateLatestTime() override;
    int64_t getLatestTime() const override;
    Tolvan::ISimulationControl* getSimulationControl() const override;

    int getNumClients() const;
    // Null outside 0 to getNumClients() - 1.
    IClient* getClient(int index) const;
    // The directory part of the path.
    StringBase getPathBase() const;
    // No extension check.
    void setPath(const StringBase& path);
    void setTopModuleList(const TopModuleList& topModules);
    // The lines of the client path file beside the database; `out` is left
    // as it was when there is no such file.
    void readClientPathFile(Osk_Common::StringArray& out) const;

protected:
    // Throws Orvo::OpenException unless the path ends in ".wdb".
    explicit DatabaseBase(const StringBase& path);
    // Reads the top modules from the reader and names the database after them.
    void initializeFromReader();
    // Sends one of the database's events; the caller holds the locks for
    // sending (the order lock, the lists' and the database's, in that order).
    // Answers what sendEvent answers.
    bool sendEventLocked(const DatabaseEvent& event) const;
    // True when an observer closed the database during a delivery that has
    // now ended: the caller deletes it once it has released the locks.
    bool mustDeleteLocked() const;

private:
    friend class DatabaseBaseImp;
    std::unique_ptr<DatabaseBaseImp> m_imp;  // never null
};

}  // namespace Osk_Model
