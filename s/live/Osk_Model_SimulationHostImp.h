#pragma once
// The state of the simulation host and the run procedure of its thread.

#include <Osk_Common/Observer.h>
#include <Osk_Model/SimulationHost.h>
#include <Tolvan/IEventHandler.h>

#include <atomic>
#include <condition_variable>
#include <memory>

namespace Tolvan {
class ITclObject;
class TimedThread;
}  // namespace Tolvan

namespace Osk_Model {

class LiveDatabase;

class SimulationHostImp : public Tolvan::IEventHandler, public Osk_Common::Observer {
public:
    SimulationHostImp(SimulationHost& owner, Tolvan::ISimulationControl* viewerControl,
                      Tolvan::IEventHandler* viewerHandler, IUserLiaison& liaison,
                      ZAdiFileFactory& fileFactory, IConsole& console,
                      const ITclObjectFactory& tclObjectFactory);
    ~SimulationHostImp() override;

    // Engine events, on the engine's thread.
    void handleEvent(const Tolvan::Event& event) override;
    // Events of the live database.
    bool update(const Osk_Common::Event* event) override;

    bool prepare(const StringBase& commandLine, const StringBase& second, const StringBase& script);
    void run();
    void createLiveDatabase(IDatabaseList& list, const Osk_Common::StringArray& waveConfigurations);
    bool terminate(bool noQuestion);
    void cleanUp(bool convert, bool announce);
    void setState(SimulationHost::State state);
    Tolvan::IReader* getReader() const;
    void setRadix(Tolvan::Radix radix);
    // Ends a run still going and stops observing the live database; called
    // by the host's destructor before it takes its lock.
    void endForDestruction();

    // Read without the host's lock from any thread.
    std::atomic<SimulationHost::State> state{SimulationHost::Idle};
    std::atomic<Tolvan::ISimulationControl*> engineControl{nullptr};  // the run's; not owned
    std::atomic<IDatabase*> liveDatabase{nullptr};                    // not owned; null when none

private:
    void readOptionsLocked(const StringBase& commandLine) OSK_REQUIRES(m_owner.getMutex());
    void runProcedure(Tolvan::ITclObject* tcl, std::string script, std::string logFile, bool noLog);
    bool hasRunThread() const;
    void send(const Osk_Common::Event& event) const { m_owner.sendEvent(&event); }

    SimulationHost& m_owner;
    Tolvan::ISimulationControl* const m_viewerControl;  // installed into every run; not owned
    Tolvan::IEventHandler* const m_viewerHandler;       // registered with every run; not owned
    IUserLiaison& m_liaison;
    ZAdiFileFactory& m_fileFactory;
    IConsole& m_console;
    const ITclObjectFactory& m_tclObjectFactory;

    // Under the host's lock.
    std::unique_ptr<Tolvan::ITclObject>
        m_tclObject OSK_GUARDED_BY(m_owner.getMutex());  // null between runs
    std::unique_ptr<Tolvan::TimedThread>
        m_thread OSK_GUARDED_BY(m_owner.getMutex());  // the run thread
    // A run's Tcl object kept after clean-up while an unconverted live
    // database still reads from it; deleted when that database closes.
    std::unique_ptr<Tolvan::ITclObject> m_retiredTclObject OSK_GUARDED_BY(m_owner.getMutex());
    StringBase m_commandLine OSK_GUARDED_BY(m_owner.getMutex());
    StringBase m_script OSK_GUARDED_BY(m_owner.getMutex());
    bool m_noLog OSK_GUARDED_BY(m_owner.getMutex()) = false;
    StringBase m_logFile OSK_GUARDED_BY(m_owner.getMutex()) = "orvo.log";
    // createLiveDatabase has run for this run.
    bool m_handedOver OSK_GUARDED_BY(m_owner.getMutex()) = false;

    // The run mutex guards the hand-over of the live database to the run thread, which
    // holds it while its interpreter runs (after the hand-over, so no other thread waits
    // for it then).
    Osk_Common::RecursiveMutex m_runMutex;
    std::condition_variable_any m_runCondition;
    // The live database exists; the run thread may go on.
    bool m_ready OSK_GUARDED_BY(m_runMutex) = false;
    // The run is cleaned up before the hand-over.
    bool m_abandoned OSK_GUARDED_BY(m_runMutex) = false;
    // startEngineProcess has returned.
    bool m_engineStartOver OSK_GUARDED_BY(m_runMutex) = false;
};

}  // namespace Osk_Model
