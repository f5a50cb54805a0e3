#pragma once
// The database of a running simulation; turns into a database over the
// result file when the run has ended.

#include <Osk_Model/DatabaseBase.h>
#include <Osk_Model/Export.h>

#include <memory>

namespace Osk_Model {

class LiveDatabaseImp;

class OSK_MODEL_API LiveDatabase : public DatabaseBase {
public:
    // A new database on every call. Neither the control nor the reader is
    // owned; both belong to the engine of the run.
    static LiveDatabase* getInstance(const StringBase& path,
                                     Tolvan::ISimulationControl* engineControl,
                                     Tolvan::IReader* reader);
    // The database of an import still running: no engine; the latest time is
    // the reader's. The reader is not owned.
    static LiveDatabase* getGrowingInstance(const StringBase& path, Tolvan::IReader* reader);
    ~LiveDatabase() override;

    // Still Live after the conversion to static.
    DatabaseType getType() override { return Live; }
    // The engine's reader, or the result file's after the conversion. No lock.
    Tolvan::IReader* getReader() const override;
    // Asks the engine (a growing import: its reader) for the time reached. No lock.
    void updateLatestTime() override;
    // The time last stored by updateLatestTime. No lock.
    int64_t getLatestTime() const override;
    // Null after the conversion.
    Tolvan::ISimulationControl* getSimulationControl() const override;

    // Drops the engine's control, opens the result file at the database's path
    // and reads from it from now on; sends ConvertedToStaticEvent. Throws
    // Orvo::OpenException when the file cannot be opened. A database already
    // converted stays as it is.
    void convertToStatic();

private:
    LiveDatabase(const StringBase& path, Tolvan::ISimulationControl* engineControl,
                 Tolvan::IReader* reader);

    std::unique_ptr<LiveDatabaseImp> m_imp;  // never null
};

}  // namespace Osk_Model
