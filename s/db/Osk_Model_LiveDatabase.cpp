#include <Osk_Model/LiveDatabase.h>

#include "db/Osk_Model_DatabaseBaseImp.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/StaticSimClient.h>

#include <atomic>

namespace Osk_Model {

// The reader, the control and the latest time are read without a lock by the
// viewer and the engine's thread while the conversion replaces them: atomics.
class LiveDatabaseImp {
public:
    LiveDatabaseImp(Tolvan::ISimulationControl* engineControl, Tolvan::IReader* engineReader)
        : control(engineControl)
        , reader(engineReader) {}

    std::atomic<Tolvan::ISimulationControl*>
        control;  // the engine's, not owned; null after conversion
    std::atomic<Tolvan::IReader*>
        reader;  // the engine's (not owned) until conversion, then the client's
    std::atomic<int64_t> latestTime{0};  // the time the engine last reported
    bool growing = false;                // an import: no engine, the reader tells the time
    // Written under the database's lock; owned; null until conversion.
    std::unique_ptr<Tolvan::StaticSimClient> staticClient;
};

LiveDatabase* LiveDatabase::getInstance(const StringBase& path,
                                        Tolvan::ISimulationControl* engineControl,
                                        Tolvan::IReader* reader) {
    return new LiveDatabase(path, engineControl, reader);
}

LiveDatabase* LiveDatabase::getGrowingInstance(const StringBase& path, Tolvan::IReader* reader) {
    LiveDatabase* db = new LiveDatabase(path, nullptr, reader);
    db->m_imp->growing = true;
    db->updateLatestTime();
    return db;
}

LiveDatabase::LiveDatabase(const StringBase& path, Tolvan::ISimulationControl* engineControl,
                           Tolvan::IReader* reader)
    : DatabaseBase(path)
    , m_imp(std::make_unique<LiveDatabaseImp>(engineControl, reader)) {
    initializeFromReader();
}

LiveDatabase::~LiveDatabase() = default;

Tolvan::IReader* LiveDatabase::getReader() const {
    return m_imp->reader.load();
}

void LiveDatabase::updateLatestTime() {
    Tolvan::ISimulationControl* control = m_imp->control.load();
    if (!control) {
        if (m_imp->growing)  // after the conversion, the file's own time
            m_imp->latestTime.store(m_imp->reader.load()->getLatestTime());
        return;
    }
    try {
        m_imp->latestTime.store(control->getStatus().time);
    } catch (const Tolvan::CommandErrorException&) {
        // The engine could not answer this time; keep the last time known.
    } catch (const Orvo::InterruptException&) {
    }
}

int64_t LiveDatabase::getLatestTime() const {
    return m_imp->latestTime.load();
}

Tolvan::ISimulationControl* LiveDatabase::getSimulationControl() const {
    Osk_Common::SynchronizedObject::ScopedLock lock(getMutex());
    return m_imp->control.load();
}

void LiveDatabase::convertToStatic() {
    bool mustDelete = false;
    {
        const DatabaseEventLocks locks(*this);
        // Replacing the client of an earlier conversion would free the reader
        // that every user of this database holds.
        if (m_imp->staticClient)
            return;
        m_imp->control.store(nullptr);
        // A failure here leaves the live reader in place.
        m_imp->staticClient = std::make_unique<Tolvan::StaticSimClient>(getPath());
        // Switch readers before announcing: observers fetch the new one.
        m_imp->reader.store(m_imp->staticClient->getReader());
        const ConvertedToStaticEvent event(this);  // sent under our lock
        sendEventLocked(event);
        mustDelete = mustDeleteLocked();
    }
    if (mustDelete)  // an observer closed us during the delivery
        delete this;
}

}  // namespace Osk_Model
