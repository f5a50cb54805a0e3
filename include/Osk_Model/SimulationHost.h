#pragma once
// Runs one live simulation at a time: prepares it from a command line, runs the
// engine and its interpreter on a thread of its own, creates the run's live
// database, asks the user before it quits or overwrites a run, and ends it.
//
// A run, from the viewer's thread:
// ```
// Osk_Model::VelkTclFactory engine;
// Osk_Model::SimulationHost host(nullptr, nullptr, dialogs, files, console, engine);
// host.prepareSimulation("design.wdb -nolog", "", "", false);
// host.runSimulation();  // the run thread starts the engine
// // ... wait for StateChangedEvent with a state other than Idle ...
// host.createLiveDatabase(databases, Osk_Common::StringArray());
// Osk_Model::IDatabase* live = host.getLiveDatabase();  // in the list, active
// // ... the interpreter reads its commands through the console's readLine() ...
// host.cleanUpSimulation(true);  // the live database now reads the result file
// live->close();
// ```

#include <Osk_Common/Event.h>
#include <Osk_Common/StringArray.h>
#include <Osk_Common/Subject.h>
#include <Osk_Common/SynchronizedObject.h>
#include <Osk_Model/Export.h>
#include <Tolvan/Value.h>

#include <memory>

namespace Tolvan {
class IEventHandler;
class IReader;
class ISimulationControl;
}  // namespace Tolvan

namespace Osk_Model {

class IConsole;
class IDatabase;
class IDatabaseList;
class ITclObjectFactory;
class IUserLiaison;
class SimulationHostImp;
class ZAdiFileFactory;

// Public operations are called from the viewer's thread. Host events reach
// observers on the viewer's thread, the run thread or the engine's thread;
// an observer that hands SetStateEvent on to setState may do so on any of them.
class OSK_MODEL_API SimulationHost : public Osk_Common::Subject,
                                     public Osk_Common::SynchronizedObject {
public:
    enum State : int { Idle = 0, Starting = 1, Paused = 2, Running = 3, Finished = 4 };
    enum EventType : int {
        StateChanged = 0,
        SetState = 1,
        ElaborateStarted = 2,
        ElaborateDone = 3,
        Timeout = 4,
    };

    class OSK_MODEL_API HostEvent : public Osk_Common::Event {
    public:
        explicit HostEvent(EventType type)
            : m_type(type) {}
        EventType getEventType() const { return m_type; }

    private:
        EventType m_type;
    };

    // The host's state is now this.
    class OSK_MODEL_API StateChangedEvent : public HostEvent {
    public:
        explicit StateChangedEvent(State state)
            : HostEvent(StateChanged)
            , m_state(state) {}
        State getState() const { return m_state; }

    private:
        State m_state;
    };

    // The engine asks that the host be put into this state.
    class OSK_MODEL_API SetStateEvent : public HostEvent {
    public:
        explicit SetStateEvent(State state)
            : HostEvent(SetState)
            , m_state(state) {}
        State getState() const { return m_state; }

    private:
        State m_state;
    };

    class OSK_MODEL_API ElaborateStartedEvent : public HostEvent {
    public:
        ElaborateStartedEvent()
            : HostEvent(ElaborateStarted) {}
    };

    // Start-up is over, successfully or not.
    class OSK_MODEL_API ElaborateDoneEvent : public HostEvent {
    public:
        ElaborateDoneEvent()
            : HostEvent(ElaborateDone) {}
    };

    class OSK_MODEL_API TimeoutEvent : public HostEvent {
    public:
        TimeoutEvent()
            : HostEvent(Timeout) {}
    };

    // The viewer's control is installed into every run; its handler is
    // registered with every run's engine. Neither is owned.
    SimulationHost(Tolvan::ISimulationControl* viewerControl, Tolvan::IEventHandler* viewerHandler,
                   IUserLiaison& liaison, ZAdiFileFactory& fileFactory, IConsole& console,
                   const ITclObjectFactory& tclObjectFactory);
    // Ends a run that was not cleaned up (without converting its database).
    // Close or convert the live database first: it reads from the run.
    ~SimulationHost() override;
    SimulationHost(const SimulationHost&) = delete;
    SimulationHost& operator=(const SimulationHost&) = delete;

    // Reads the options "-log <file>" and "-nolog"; false when the user keeps
    // the current run. The fourth argument is not consulted.
    bool prepareSimulation(const StringBase& commandLine, const StringBase& second,
                           const StringBase& script, bool flag);
    void runSimulation();
    // Once per run, after it has started; hands the live database to the run thread.
    void createLiveDatabase(IDatabaseList& list, const Osk_Common::StringArray& waveConfigurations);
    // Asks the user unless noQuestion; false when the user keeps the run.
    bool terminateSimulation(bool noQuestion);
    void cleanUpSimulation(bool convert);

    void setState(State state);
    State getState() const;
    IDatabase* getLiveDatabase() const;
    Tolvan::ISimulationControl* getEngineSimulationControl() const;
    // The run's live reader; null when there is no run.
    Tolvan::IReader* getReader() const;
    void setRadix(Tolvan::Radix radix);

private:
    friend class SimulationHostImp;            // sends this host's events
    std::unique_ptr<SimulationHostImp> m_imp;  // all state; never null
};

}  // namespace Osk_Model
