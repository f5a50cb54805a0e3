#include "live/Osk_Model_SimulationHostImp.h"

#include <Osk_Model/DatabaseLock.h>
#include <Osk_Model/IConsole.h>
#include <Osk_Model/IDatabaseList.h>
#include <Osk_Model/ITclObjectFactory.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/LiveDatabase.h>
#include <Osk_Model/ZAdiFileFactory.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/ITclObject.h>
#include <Tolvan/TimedThread.h>

#include <iostream>

namespace Osk_Model {

namespace {

using ScopedLock = Osk_Common::SynchronizedObject::ScopedLock;
using RunLock = Osk_Common::RecursiveLock;

constexpr double kJoinSeconds = 10;  // how long clean-up waits for the run thread

}  // namespace

SimulationHostImp::SimulationHostImp(SimulationHost& owner,
                                     Tolvan::ISimulationControl* viewerControl,
                                     Tolvan::IEventHandler* viewerHandler, IUserLiaison& liaison,
                                     ZAdiFileFactory& fileFactory, IConsole& console,
                                     const ITclObjectFactory& tclObjectFactory)
    : m_owner(owner)
    , m_viewerControl(viewerControl)
    , m_viewerHandler(viewerHandler)
    , m_liaison(liaison)
    , m_fileFactory(fileFactory)
    , m_console(console)
    , m_tclObjectFactory(tclObjectFactory) {
}

// The host's destructor has ended the run and detached us (endForDestruction).
SimulationHostImp::~SimulationHostImp() = default;

void SimulationHostImp::endForDestruction() {
    // The run thread and the engine call into this object: end them first.
    if (engineControl.load() || hasRunThread())
        cleanUp(false, false);
    DatabaseLock order;
    if (IDatabase* db = liveDatabase.exchange(nullptr))
        db->detach(this);
}

void SimulationHostImp::readOptionsLocked(const StringBase& commandLine) {
    const std::vector<StringBase> parts = StringBase::Split(commandLine, " \n\t", true, '"', '"');
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "-nolog") {
            m_noLog = true;
            return;
        }
        if (parts[i] == "-log" && i + 1 < parts.size())
            m_logFile = parts[++i];
    }
}

bool SimulationHostImp::prepare(const StringBase& commandLine, const StringBase& second,
                                const StringBase& script) {
    {
        ScopedLock lock(m_owner.getMutex());
        readOptionsLocked(commandLine);
    }
    if (!terminate(false))
        return false;
    if (state.load() == SimulationHost::Finished) {
        if (!m_liaison.askYesNo("Overwrite Simulation", "Overwrite the most recent simulation?"))
            return false;
        setState(SimulationHost::Idle);
        DatabaseLock order;
        if (IDatabase* db = liveDatabase.load()) {
            db->close();  // our close handling forgets it, unless an observer refused
            liveDatabase.store(nullptr);
        }
    }
    // A run that was overwritten without clean-up still has its engine and
    // thread (ended without our lock, as in clean-up); a prepared run that
    // never ran has only its Tcl object.
    if (state.load() == SimulationHost::Idle && hasRunThread())
        cleanUp(false, true);
    ScopedLock lock(m_owner.getMutex());
    if (state.load() != SimulationHost::Idle)
        return true;
    engineControl.store(nullptr);
    m_tclObject.reset();
    m_retiredTclObject.reset();
    m_script = script;
    m_tclObject.reset(m_tclObjectFactory.createTclObject(commandLine, second, m_console));
    Tolvan::ISimulationControl* control = m_tclObject->changeSimControl(m_viewerControl);
    engineControl.store(control);
    control->registerEventHandler(this);
    if (m_viewerHandler)
        control->registerEventHandler(m_viewerHandler);
    m_commandLine = commandLine;
    m_handedOver = false;
    RunLock runLock(m_runMutex);
    m_ready = false;
    m_abandoned = false;
    m_engineStartOver = false;
    return true;
}

void SimulationHostImp::run() {
    ScopedLock lock(m_owner.getMutex());
    if (state.load() != SimulationHost::Idle || !m_tclObject || m_thread)
        return;
    // The thread gets its own copies: a later prepare may change the fields.
    Tolvan::ITclObject* tcl = m_tclObject.get();
    m_thread = std::make_unique<Tolvan::TimedThread>(
        [this, tcl, script = m_script.str(), logFile = m_logFile.str(), noLog = m_noLog] {
            runProcedure(tcl, script, logFile, noLog);
        });
    m_console.runStarted();
}

void SimulationHostImp::runProcedure(Tolvan::ITclObject* tcl, std::string script,
                                     std::string logFile, bool noLog) {
    // However the procedure ends, createLiveDatabase must not wait for ever.
    struct StartOver {
        SimulationHostImp& imp;
        ~StartOver() {
            RunLock runLock(imp.m_runMutex);
            imp.m_engineStartOver = true;
            imp.m_runCondition.notify_all();
        }
    } startOver{*this};
    bool doneSent = false;
    try {
        setState(SimulationHost::Starting);
        send(SimulationHost::ElaborateStartedEvent());
        const bool started = tcl->startEngineProcess(logFile, noLog);
        {
            RunLock runLock(m_runMutex);
            m_engineStartOver = true;
            m_runCondition.notify_all();
        }
        if (started) {
            RunLock runLock(m_runMutex);
            while (!m_ready && !m_abandoned)
                runLock.wait(m_runCondition);
            if (!m_abandoned) {
                doneSent = true;
                send(SimulationHost::ElaborateDoneEvent());
                tcl->startTcl("Orvo", script.empty() ? nullptr : script.c_str(), nullptr);
            }
        }
    } catch (const Orvo::EndOfInputException&) {
        std::cout << "Tcl thread exiting." << std::endl;
    } catch (const Orvo::InterruptException&) {
        // Shut down from the viewer: nothing to say.
    }
    if (!doneSent)
        send(SimulationHost::ElaborateDoneEvent());
}

void SimulationHostImp::createLiveDatabase(IDatabaseList& list,
                                           const Osk_Common::StringArray& waveConfigurations) {
    // Once per run: after the hand-over the run thread holds the run mutex
    // for as long as its interpreter runs.
    {
        ScopedLock lock(m_owner.getMutex());
        if (state.load() == SimulationHost::Idle || m_handedOver)
            return;
    }
    {
        // The reader exists once the engine has started. Waited for without
        // our lock: the run thread's observers may need it meanwhile.
        RunLock runLock(m_runMutex);
        while (!m_engineStartOver && !m_abandoned)
            runLock.wait(m_runCondition);
    }
    // Databases and the list are called with the database order lock but
    // without ours: a database's events take our lock inside its own.
    DatabaseLock order;
    Tolvan::IReader* reader = nullptr;
    Tolvan::ISimulationControl* control = nullptr;
    {
        ScopedLock lock(m_owner.getMutex());
        if (state.load() == SimulationHost::Idle || m_handedOver)
            return;
        m_handedOver = true;
        reader = m_tclObject ? m_tclObject->getReader() : nullptr;
        control = engineControl.load();
    }
    // However this ends, the run thread must not wait for ever. The run
    // mutex is taken for the hand-over only, never around calls into
    // databases: our lock may be taken inside theirs.
    struct Release {
        SimulationHostImp& imp;
        ~Release() {
            RunLock runLock(imp.m_runMutex);
            imp.m_ready = true;
            imp.m_runCondition.notify_all();
        }
    } release{*this};
    if (!reader)
        return;  // the engine did not start: there is no data to show
    try {
        const StringBase path = reader->getDataFilePath();
        LiveDatabase* db = LiveDatabase::getInstance(path, control, reader);
        liveDatabase.store(db);
        db->attach(this);
        list.addDatabase(db);
        if (db->getNumClients() == 0) {
            if (waveConfigurations.getSize() == 0)
                m_fileFactory.createWaveConfiguration("Default.wcfg", true);
            for (int i = 0; i < waveConfigurations.getSize(); ++i)
                m_fileFactory.openWaveConfiguration(waveConfigurations.getAt(i), true);
        }
        if (control)
            control->ntraceStart();
    } catch (const Tolvan::CommandErrorException&) {
    } catch (const Orvo::InterruptException&) {
    }
}

bool SimulationHostImp::terminate(bool noQuestion) {
    const SimulationHost::State current = state.load();
    if (current != SimulationHost::Starting && current != SimulationHost::Paused &&
        current != SimulationHost::Running)
        return true;
    if (!noQuestion && !m_liaison.askYesNo("Quit Simulation", "Quit the current simulation?"))
        return false;
    Tolvan::ISimulationControl* control = engineControl.load();
    if (!control)
        return true;
    if (current == SimulationHost::Starting) {
        control->resetConnection();
        return true;
    }
    try {
        if (current == SimulationHost::Running)
            control->runBreak();
        control->quit(false, false);
    } catch (const Tolvan::CommandErrorException&) {
    } catch (const Orvo::InterruptException&) {
    }
    return true;
}

void SimulationHostImp::cleanUp(bool convert, bool announce) {
    std::unique_ptr<Tolvan::ITclObject> tcl;
    std::unique_ptr<Tolvan::TimedThread> thread;
    {
        ScopedLock lock(m_owner.getMutex());
        if (!engineControl.load() && !m_thread)
            return;
        engineControl.store(nullptr);
        m_console.runEnded();
        if (!m_handedOver) {
            RunLock runLock(m_runMutex);
            m_abandoned = true;
            m_runCondition.notify_all();
        }
        tcl = std::move(m_tclObject);
        thread = std::move(m_thread);
    }
    // Without our lock: the run thread and engine events may need it to finish.
    if (tcl)
        tcl->shutDown();
    const bool ended = !thread || thread->join(kJoinSeconds);
    if (!ended) {
        // Freeing what a running thread still uses would be worse than the leak.
        std::cout << "The simulation thread did not end; its engine is left running." << std::endl;
        (void)tcl.release();
        (void)thread.release();
    }
    thread.reset();

    DatabaseLock order;  // keeps the live database from closing meanwhile
    LiveDatabase* db = nullptr;
    {
        ScopedLock lock(m_owner.getMutex());
        if (announce)
            m_console.printText("\nThe simulation has terminated.\n");
        db = dynamic_cast<LiveDatabase*>(liveDatabase.load());
        // Until its conversion the database reads from the engine's data.
        if (db && !convert)
            m_retiredTclObject = std::move(tcl);
    }
    if (!db || !convert)
        return;
    try {
        db->convertToStatic();  // without our lock: its events take it inside the database's
    } catch (...) {
        ScopedLock lock(m_owner.getMutex());
        m_retiredTclObject = std::move(tcl);
        throw;
    }
}

bool SimulationHostImp::hasRunThread() const {
    ScopedLock lock(m_owner.getMutex());
    return m_thread != nullptr;
}

void SimulationHostImp::setState(SimulationHost::State newState) {
    ScopedLock lock(m_owner.getMutex());
    state.store(newState);
    send(SimulationHost::StateChangedEvent(newState));  // under our lock
}

Tolvan::IReader* SimulationHostImp::getReader() const {
    ScopedLock lock(m_owner.getMutex());
    if (!m_tclObject || state.load() == SimulationHost::Idle)
        return nullptr;
    return m_tclObject->getReader();
}

void SimulationHostImp::setRadix(Tolvan::Radix radix) {
    ScopedLock lock(m_owner.getMutex());
    if (m_tclObject)
        m_tclObject->setRadix(radix);
}

void SimulationHostImp::handleEvent(const Tolvan::Event& event) {
    switch (event.getType()) {
    case Tolvan::Event::Paused:
    case Tolvan::Event::BreakpointHit:
        send(SimulationHost::SetStateEvent(SimulationHost::Paused));
        break;
    case Tolvan::Event::Finished:
        send(SimulationHost::SetStateEvent(SimulationHost::Finished));
        break;
    case Tolvan::Event::Timeout:
        send(SimulationHost::TimeoutEvent());
        break;
    case Tolvan::Event::Running:
        send(SimulationHost::SetStateEvent(SimulationHost::Running));
        break;
    default:
        break;
    }
}

bool SimulationHostImp::update(const Osk_Common::Event* event) {
    if (dynamic_cast<const IDatabase::BeforeCloseEvent*>(event))
        return terminate(false);
    if (dynamic_cast<const IDatabase::CloseEvent*>(event)) {
        std::unique_ptr<Tolvan::ITclObject> retired;
        {
            ScopedLock lock(m_owner.getMutex());
            liveDatabase.store(nullptr);
            retired = std::move(m_retiredTclObject);
            if (state.load() == SimulationHost::Finished)
                setState(SimulationHost::Idle);
        }
        return true;
    }
    return true;
}

}  // namespace Osk_Model
