#pragma once
// One source of simulation data for the wave view: a result file, a running
// simulation, or the built-in sample data. Operations lock the database's
// recursive mutex; events are sent while it is held. A thread that uses a
// database which another thread may close holds a DatabaseLock meanwhile.

#include <Osk_Common/Event.h>
#include <Osk_Common/Subject.h>
#include <Osk_Common/SynchronizedObject.h>
#include <Osk_Model/Export.h>

#include <cstdint>

namespace Tolvan {
class IReader;
class ISimulationControl;
}  // namespace Tolvan

namespace Osk_Model {

class TopModuleList;

class OSK_MODEL_API IDatabase : public Osk_Common::Subject, public Osk_Common::SynchronizedObject {
public:
    enum DatabaseType { Static = 0, Live = 1 };
    enum EventType { BeforeClose = 0, Close = 1, NameChanged = 2, ConvertedToStatic = 3 };

    // A user of the database: a wave window working on it.
    class OSK_MODEL_API IClient {
    public:
        virtual StringBase getClientName() const = 0;

    protected:
        ~IClient() = default;
    };

    class OSK_MODEL_API DatabaseEvent : public Osk_Common::Event {
    public:
        DatabaseEvent(EventType type, IDatabase* database)
            : m_type(type)
            , m_database(database) {}
        EventType getEventType() const { return m_type; }
        IDatabase* getDatabase() const { return m_database; }

    private:
        EventType m_type;
        IDatabase* m_database;
    };

    class OSK_MODEL_API BeforeCloseEvent : public DatabaseEvent {
    public:
        explicit BeforeCloseEvent(IDatabase* database)
            : DatabaseEvent(BeforeClose, database) {}
    };

    class OSK_MODEL_API CloseEvent : public DatabaseEvent {
    public:
        explicit CloseEvent(IDatabase* database)
            : DatabaseEvent(Close, database) {}
    };

    class OSK_MODEL_API NameChangedEvent : public DatabaseEvent {
    public:
        NameChangedEvent(IDatabase* database, const StringBase& name)
            : DatabaseEvent(NameChanged, database)
            , m_name(name) {}
        const StringBase& getName() const { return m_name; }

    private:
        const StringBase& m_name;  // the database's own name string
    };

    class OSK_MODEL_API ConvertedToStaticEvent : public DatabaseEvent {
    public:
        explicit ConvertedToStaticEvent(IDatabase* database)
            : DatabaseEvent(ConvertedToStatic, database) {}
    };

    ~IDatabase() override = default;

    virtual DatabaseType getType() = 0;
    virtual StringBase getName() = 0;
    virtual void setName(const StringBase& name) = 0;
    virtual StringBase getPath() = 0;
    virtual const TopModuleList& getTopModuleList() const = 0;
    virtual void connectClient(IClient& client) = 0;
    virtual void disconnectClient(IClient& client) = 0;
    // Asks the observers (BeforeCloseEvent); unless one refuses, announces the
    // close (CloseEvent) and deletes the database.
    virtual void close() = 0;
    virtual Tolvan::IReader* getReader() const = 0;
    virtual void updateLatestTime() = 0;
    virtual int64_t getLatestTime() const = 0;
    virtual Tolvan::ISimulationControl* getSimulationControl() const = 0;
};

}  // namespace Osk_Model
