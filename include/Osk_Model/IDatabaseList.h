#pragma once
// The databases open in the viewer, under names unique within the list, one of
// them active. Operations lock the list's recursive mutex; events are sent
// while it is held. Code that locks the list's mutex itself does so through a
// DatabaseLock, which takes the locks in the order every thread follows.

#include <Osk_Common/Event.h>
#include <Osk_Common/Subject.h>
#include <Osk_Common/SynchronizedObject.h>
#include <Osk_Model/Export.h>
#include <Osk_Model/IDatabase.h>

namespace Osk_Model {

class TopModuleList;

class OSK_MODEL_API IDatabaseList : public Osk_Common::Subject,
                                    public Osk_Common::SynchronizedObject {
public:
    enum EventType { DatabaseChanged = 0, DatabaseAdded = 1, DatabaseActivated = 2 };

    class OSK_MODEL_API Event : public Osk_Common::Event {
    public:
        explicit Event(EventType type)
            : m_type(type) {}
        EventType getEventType() const { return m_type; }

    private:
        EventType m_type;
    };

    // A member database sent an event; the list passes it on.
    class OSK_MODEL_API DatabaseEventEvent : public Event {
    public:
        explicit DatabaseEventEvent(const IDatabase::DatabaseEvent* event)
            : Event(DatabaseChanged)
            , m_event(event) {}
        const IDatabase::DatabaseEvent* getDatabaseEvent() const { return m_event; }

    private:
        const IDatabase::DatabaseEvent* m_event;
    };

    class OSK_MODEL_API DatabaseAddedEvent : public Event {
    public:
        explicit DatabaseAddedEvent(IDatabase* database)
            : Event(DatabaseAdded)
            , m_database(database) {}
        IDatabase* getDatabase() const { return m_database; }

    private:
        IDatabase* m_database;
    };

    class OSK_MODEL_API DatabaseActivatedEvent : public Event {
    public:
        DatabaseActivatedEvent(IDatabase* previous, IDatabase* current)
            : Event(DatabaseActivated)
            , m_previous(previous)
            , m_current(current) {}
        IDatabase* getPreviousDatabase() const { return m_previous; }
        IDatabase* getActiveDatabase() const { return m_current; }

    private:
        IDatabase* m_previous;
        IDatabase* m_current;
    };

    ~IDatabaseList() override = default;

    virtual void addDatabase(IDatabase* database) = 0;
    virtual int getNumDatabases() const = 0;
    virtual IDatabase* getDatabase(const TopModuleList& topModules) const = 0;
    virtual IDatabase* getDatabase(const StringBase& name) const = 0;
    virtual IDatabase* getDatabase(int index) const = 0;
    virtual IDatabase* getDatabaseByPath(const StringBase& path, bool useActive) = 0;
    virtual IDatabase* getActiveDatabase() const = 0;
    virtual void setActiveDatabase(const IDatabase* database) = 0;
};

}  // namespace Osk_Model
