#include "OskwaveLive.h"

#include "OskwaveSession.h"
#include "OskwaveTerminal.h"

#include <Osk_Common/Observer.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/SimulationHost.h>
#include <Osk_Model/VelkTclFactory.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/ITclObject.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using Osk_Model::SimulationHost;

namespace Oskwave {

namespace {

// The engine starts in a moment; this bound only keeps a broken run from hanging.
constexpr auto kStartBound = std::chrono::seconds(30);

// The run's Tcl object, telling the console when its interpreter starts and
// ends: after `quit` the interpreter returns without asking for another line.
class WatchedTclObject : public Tolvan::ITclObject {
public:
    WatchedTclObject(std::unique_ptr<Tolvan::ITclObject> inner, LiveConsole& console)
        : m_inner(std::move(inner))
        , m_console(console) {}
    virtual ~WatchedTclObject() = default;

    bool startEngineProcess(const Kiv::String& logFile, bool noLog) override {
        return m_inner->startEngineProcess(logFile, noLog);
    }
    void startTcl(const char* appName, const char* script, const char* reserved) override {
        struct Ended {
            LiveConsole& console;
            ~Ended() { console.interpreterEnded(); }
        } ended{m_console};
        m_console.interpreterStarted();
        m_inner->startTcl(appName, script, reserved);
    }
    void saveCommandLineToLog() override { m_inner->saveCommandLineToLog(); }
    Tolvan::ISimulationControl* changeSimControl(Tolvan::ISimulationControl* control) override {
        return m_inner->changeSimControl(control);
    }
    Tolvan::ISimulationControl* getSimulationControl() const override {
        return m_inner->getSimulationControl();
    }
    Tolvan::IReader* getReader() const override { return m_inner->getReader(); }
    void shutDown() override { m_inner->shutDown(); }
    void setRadix(Tolvan::Radix radix) override { m_inner->setRadix(radix); }

private:
    std::unique_ptr<Tolvan::ITclObject> m_inner;  // the built-in engine's
    LiveConsole& m_console;
};

class WatchingTclFactory : public Osk_Model::ITclObjectFactory {
public:
    explicit WatchingTclFactory(LiveConsole& console)
        : m_console(console) {}
    virtual ~WatchingTclFactory() = default;
    Tolvan::ITclObject* createTclObject(const Osk_Model::StringBase& commandLine,
                                        const Osk_Model::StringBase& second,
                                        Tolvan::IConsole& console) const override {
        std::unique_ptr<Tolvan::ITclObject> inner(
            m_engine.createTclObject(commandLine, second, console));
        return new WatchedTclObject(std::move(inner), m_console);
    }

private:
    Osk_Model::VelkTclFactory m_engine;
    LiveConsole& m_console;
};

// Puts the host into the states the engine asks for, on whichever thread the
// request comes, and tells when the run thread has started.
class HostFollower : public Osk_Common::Observer {
public:
    explicit HostFollower(SimulationHost& host)
        : m_host(host) {
        m_host.attach(this);
    }
    ~HostFollower() override { m_host.detach(this); }
    HostFollower(const HostFollower&) = delete;
    HostFollower& operator=(const HostFollower&) = delete;

    bool update(const Osk_Common::Event* event) override {
        if (const auto* set = dynamic_cast<const SimulationHost::SetStateEvent*>(event)) {
            m_host.setState(set->getState());
            return true;
        }
        const auto* changed = dynamic_cast<const SimulationHost::StateChangedEvent*>(event);
        if (changed && changed->getState() != SimulationHost::Idle) {
            Osk_Common::LockGuard lock(m_mutex);
            m_started = true;
            m_changed.notify_all();
        }
        return true;
    }
    bool waitUntilStarted() {
        Osk_Common::UniqueLock lock(m_mutex);
        return lock.waitFor(m_changed, kStartBound, [this] { return m_started; });
    }

private:
    SimulationHost& m_host;
    Osk_Common::Mutex m_mutex;  // protects m_started
    std::condition_variable m_changed;
    bool m_started = false;
};

// SIGINT and SIGTERM while it lives: the handler only writes the signal's
// number into a pipe, which the program's thread reads among its other input.
class SignalPipe {
public:
    SignalPipe() {
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw Error("cannot make a pipe for the signals");
        s_writeFd = m_pipe[1];
        struct sigaction action = {};
        action.sa_handler = &SignalPipe::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~SignalPipe() {
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        s_writeFd = -1;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    int fd() const { return m_pipe[0]; }
    // The signals received since the last call, in order.
    std::vector<int> take() {
        std::vector<int> signals;
        unsigned char buffer[64];
        ssize_t n;
        while ((n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0)
            signals.insert(signals.end(), buffer, buffer + n);
        return signals;
    }

private:
    static void handle(int signal) {
        const int saved = errno;
        const unsigned char number = static_cast<unsigned char>(signal);
        if (s_writeFd >= 0 && ::write(s_writeFd, &number, 1) < 0) {
            // A full pipe already holds enough signals.
        }
        errno = saved;
    }

    static volatile sig_atomic_t s_writeFd;
    int m_pipe[2] = {-1, -1};
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

volatile sig_atomic_t SignalPipe::s_writeFd = -1;

// The program's own standard input, read a byte at a time when it is
// readable: nothing is read beyond the line asked for, and a signal is heard
// while a line is awaited.
class InputLines {
public:
    enum Result { Partial, Line, End };
    // One byte; Line when it ends a line, End at the end of the input.
    Result readByte(std::string& line) {
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN ? Partial : finish(line);
        if (n == 0)
            return finish(line);
        if (c != '\n') {
            m_partial += c;
            return Partial;
        }
        line.swap(m_partial);
        m_partial.clear();
        return Line;
    }

private:
    // A last line without its line break still counts.
    Result finish(std::string& line) {
        if (m_partial.empty() || m_ended) {
            m_ended = true;
            return End;
        }
        line.swap(m_partial);
        m_partial.clear();
        m_ended = true;
        return Line;
    }

    std::string m_partial;
    bool m_ended = false;
};

// The run's simulator died: the engine tells it by its status.
bool simulatorFailed(SimulationHost& host) {
    Tolvan::ISimulationControl* control = host.getEngineSimulationControl();
    try {
        return control && control->getStatus().statusText.str() == "Failed";
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// ---- LiveConsole ----

LiveConsole::LiveConsole(std::ostream& out, std::ostream& err, bool interactive)
    : m_interactive(interactive)
    , m_lines(true,
              [this](bool asking) {
                  if (asking)
                      wakeLocked();
              })
    , m_out(out)
    , m_err(err) {
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error("cannot make a pipe for the console");
}

LiveConsole::~LiveConsole() {
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void LiveConsole::wakeLocked() {
    const char byte = 1;
    if (::write(m_wake[1], &byte, 1) < 0) {
        // A full pipe wakes the reader already.
    }
}

void LiveConsole::printText(const Kiv::String& text) {
    Osk_Common::LockGuard lock(m_mutex);
    if (m_muted)
        return;
    m_out << text.str();
    m_out.flush();
}

void LiveConsole::printError(const Kiv::String& text) {
    Osk_Common::LockGuard lock(m_mutex);
    if (m_muted)
        return;
    if (!m_printErrors) {
        m_startErrors += text.str();
        return;
    }
    m_err << text.str();
    m_err.flush();
}

bool LiveConsole::readLine(Kiv::String& line) {
    return m_lines.readLine(line);
}

void LiveConsole::runStarted() {
    {
        Osk_Common::LockGuard lock(m_mutex);
        m_ended = false;
    }
    m_lines.open();
}

void LiveConsole::flush() {
    Osk_Common::LockGuard lock(m_mutex);
    m_out.flush();
    m_err.flush();
}

void LiveConsole::closeInput() {
    endInput();
}

void LiveConsole::interpreterStarted() {
    Osk_Common::LockGuard lock(m_mutex);
    // Warnings of a start that went well are shown after all.
    m_printErrors = true;
    m_err << m_startErrors;
    m_startErrors.clear();
    m_err.flush();
}

void LiveConsole::interpreterEnded() {
    Osk_Common::LockGuard lock(m_mutex);
    m_ended = true;
    wakeLocked();
}

LiveConsole::Request LiveConsole::getRequest() {
    char buffer[64];
    while (::read(m_wake[0], buffer, sizeof buffer) > 0) {
    }
    {
        Osk_Common::LockGuard lock(m_mutex);
        if (m_ended)
            return Request::Ended;
    }
    return m_lines.isAsking() ? Request::Line : Request::None;
}

void LiveConsole::giveLine(const std::string& line) {
    m_lines.giveLine(line);
}

void LiveConsole::endInput() {
    m_lines.close();
}

void LiveConsole::write(const std::string& text) {
    Osk_Common::LockGuard lock(m_mutex);
    m_out << text;
    m_out.flush();
}

void LiveConsole::mute() {
    Osk_Common::LockGuard lock(m_mutex);
    m_muted = true;
}

std::string LiveConsole::getStartErrors() const {
    Osk_Common::LockGuard lock(m_mutex);
    return m_startErrors;
}

// ---- the run ----

LiveOutcome runLive(const Waveview::LiveRunStart& start, const std::string& script,
                    const Streams& s) {
    // The program's own input is read through its descriptor, with SIGINT
    // (break the run; a second one ends it) and SIGTERM (end the run) heard
    // while the run lives; other streams (the tests') are read directly.
    std::unique_ptr<SignalPipe> signals;
    if (&s.in == &std::cin)
        signals = std::make_unique<SignalPipe>();
    LiveConsole console(s.out, s.err, s.interactive);
    TerminalLiaison liaison(s.in, s.err, s.interactive);
    TerminalFileFactory files;  // the run's "Default.wcfg" is not kept
    Osk_Model::DatabaseList databases(files, liaison);
    WatchingTclFactory tclFactory(console);
    SimulationHost host(nullptr, nullptr, liaison, files, console, tclFactory);
    HostFollower follower(host);

    // A run that failed has nothing more to say.
    auto abandon = [&] {
        console.mute();
        Waveview::abandonRun(host);
    };

    Osk_Model::IDatabase* db = nullptr;
    int signalled = 0;  // the signal that ended the run
    try {
        try {
            db = Waveview::startRun(
                host, databases, start.commandLine(), script,
                [&follower] { return follower.waitUntilStarted(); },
                [&console] { return console.getStartErrors(); });
        } catch (const Waveview::LiveRunError& e) {
            // The simulator's own messages say why; the reason is the program's error line.
            std::istringstream lines(console.getStartErrors());
            for (std::string line; std::getline(lines, line);)
                if (line.compare(0, 7, "ERROR: ") != 0)
                    s.err << line << "\n";
            throw Error(e.what());
        }

        // Lines are read only when the interpreter asks for one; signals are
        // heard meanwhile.
        bool breakSent = false;  // a Ctrl-C broke the run; the next one ends the program
        bool prompted = false;
        auto endRun = [&](int signal) {
            signalled = signal;
            s.err << "oskwave: " << (signal == SIGTERM ? "terminated" : "interrupted")
                  << ": the run ends and its result is written\n";
            try {
                host.getEngineSimulationControl()->quit(true, true);
            } catch (const std::exception&) {
                // The engine has ended already.
            }
            console.endInput();
        };
        auto onSignal = [&](int signal) {
            if (signal == SIGINT && !breakSent) {
                Tolvan::ISimulationControl* control = host.getEngineSimulationControl();
                if (control && control->getStatus().state == Tolvan::Event::Running) {
                    control->runBreak();
                    breakSent = true;
                    return;
                }
            }
            endRun(signal);
        };
        // The end of the input ends the run as quit does, and is answered
        // as quit: the interpreter then ends as after any other command.
        bool quitGiven = false;
        auto endOfInput = [&] {
            if (quitGiven) {
                console.endInput();
                return;
            }
            quitGiven = true;
            console.giveLine("quit");
        };
        InputLines input;
        for (;;) {
            const LiveConsole::Request request = console.getRequest();
            if (request == LiveConsole::Request::Ended)
                break;
            if (request == LiveConsole::Request::Line && !prompted) {
                prompted = true;
                if (s.interactive)
                    console.write("oskwave> ");
            }
            if (request == LiveConsole::Request::Line && !signals) {
                // Not the program's own input: lines come without waiting.
                prompted = false;
                std::string line;
                if (std::getline(s.in, line)) {
                    console.giveLine(line);
                    continue;
                }
                endOfInput();
                continue;
            }
            pollfd fds[3] = {{console.wakeFd(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
            if (signals)
                fds[1].fd = signals->fd();
            if (request == LiveConsole::Request::Line)
                fds[2].fd = STDIN_FILENO;
            if (::poll(fds, 3, -1) < 0 && errno != EINTR)
                throw Error("cannot wait for the input");
            if (signals && fds[1].revents)
                for (int signal : signals->take())
                    onSignal(signal);
            if (fds[2].fd >= 0 && fds[2].revents) {
                std::string line;
                const InputLines::Result got = input.readByte(line);
                if (got == InputLines::Line) {
                    prompted = false;
                    breakSent = false;
                    console.giveLine(line);
                } else if (got == InputLines::End) {
                    prompted = false;
                    if (s.interactive)
                        console.write("\n");
                    endOfInput();
                }
            }
        }
        // Asked before the clean-up, which ends the engine and its status.
        const bool simulatorDied = simulatorFailed(host);
        try {
            host.cleanUpSimulation(true);
        } catch (const Orvo::OpenException& e) {
            throw Error("cannot read the run's result " + db->getPath().str() + ": " +
                        e.getReason());
        }
        LiveOutcome outcome;
        outcome.result = db->getPath().str();
        outcome.status = signalled ? 128 + signalled : simulatorDied ? 1 : 0;
        Waveview::closeRun(host, *db);
        return outcome;
    } catch (...) {
        abandon();
        throw;
    }
}

}  // namespace Oskwave
