#pragma once
// A wave configuration's reference to a database: which database it means
// (path and top modules), the identifier stored in files, and the database it
// is connected to, if any.

#include <Osk_Common/Event.h>
#include <Osk_Common/Subject.h>
#include <Osk_Model/Export.h>

namespace Osk_Model {

class IDatabase;
class TopModuleList;

class OSK_MODEL_API IDbRef : public Osk_Common::Subject {
public:
    enum EventType { DbConnected = 0, DbDisconnected = 1, ConnectTypeChanged = 2 };

    class OSK_MODEL_API Event : public Osk_Common::Event {
    public:
        Event(IDbRef* ref, EventType type)
            : m_ref(ref)
            , m_type(type) {}
        IDbRef* getDbRef() const { return m_ref; }
        EventType getEventType() const { return m_type; }

    private:
        IDbRef* m_ref;
        EventType m_type;
    };

    class OSK_MODEL_API DbConnectedEvent : public Event {
    public:
        explicit DbConnectedEvent(IDbRef* ref)
            : Event(ref, DbConnected) {}
    };

    class OSK_MODEL_API DbDisconnectedEvent : public Event {
    public:
        explicit DbDisconnectedEvent(IDbRef* ref)
            : Event(ref, DbDisconnected) {}
    };

    class OSK_MODEL_API ConnectTypeChangedEvent : public Event {
    public:
        explicit ConnectTypeChangedEvent(IDbRef* ref)
            : Event(ref, ConnectTypeChanged) {}
    };

    ~IDbRef() override = default;

    // Null when not connected.
    virtual IDatabase* getDatabase() = 0;
    virtual void setDatabase(IDatabase* database) = 0;
    virtual int getId() = 0;
    virtual const TopModuleList& getTopModuleList() = 0;
    virtual const StringBase& getPath() = 0;
    virtual bool isAuto() = 0;
    virtual void setAuto(bool isAuto) = 0;
};

}  // namespace Osk_Model
