#pragma once
// A database reference of a configuration; follows its database and
// disconnects when it closes.

#include <Osk_Common/Observer.h>
#include <Osk_Model/DbRefParams.h>
#include <Osk_Model/Export.h>
#include <Osk_Model/IDbRef.h>

#include <atomic>

namespace Osk_Model {

class OSK_MODEL_API DbRef : public IDbRef, public Osk_Common::Observer {
public:
    DbRef(int id, const DbRefParams& params);
    // Stops observing its database.
    ~DbRef() override;
    DbRef(const DbRef&) = delete;
    DbRef& operator=(const DbRef&) = delete;

    IDatabase* getDatabase() override;
    // Disconnects (DbDisconnectedEvent), then connects to `database` when not
    // null (DbConnectedEvent), taking over its path and top modules.
    void setDatabase(IDatabase* database) override;
    int getId() override;
    const TopModuleList& getTopModuleList() override;
    const StringBase& getPath() override;
    bool isAuto() override;
    // Sends ConnectTypeChangedEvent when the flag changes.
    void setAuto(bool isAutoRef) override;

    const DbRefParams& getParams() const { return m_params; }

    // The database's events: a close disconnects, a conversion to static
    // announces the connection again.
    bool update(const Osk_Common::Event* event) override;

private:
    const int m_id;
    DbRefParams m_params;
    // Atomic: a close on another thread disconnects while the viewer reads it.
    std::atomic<IDatabase*> m_database;  // not owned; null when not connected
};

}  // namespace Osk_Model
