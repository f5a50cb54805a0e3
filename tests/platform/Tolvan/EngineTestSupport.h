#pragma once
// Helpers for tests of live runs: a console that the test types into, a
// watchdog that ends a hung test with a message, bounded waits, the data of a
// reader as text, and the fixture of one engine with its interpreter.

#include <Tolvan/Exceptions.h>
#include <Tolvan/IConsole.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/IType.h>
#include <Tolvan/SimulatorBackends.h>
#include <Tolvan/VelkTcl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace livetest {

// Polls a condition that nothing announces (the time a run reached), with a
// bound; true when it came true.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        never.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

// Aborts the test program with a message when a test runs longer than its bound.
class Watchdog {
public:
    explicit Watchdog(const char* what, std::chrono::seconds bound = std::chrono::seconds(60))
        : m_thread([this, what, bound] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, bound, [this] { return m_finished; })) {
                std::fprintf(stderr, "watchdog: %s did not finish within %d s; aborting\n", what,
                             static_cast<int>(bound.count()));
                std::abort();
            }
        }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;  // last: starts when the rest is ready
};

// The user's side of a console: lines typed by the test, text printed by the
// run. readLine waits for a line and returns false once the input is closed
// (by the test or by the engine's closeInput); runStarted() opens it again.
template <typename Base = Tolvan::IConsole> class ScriptedConsole : public Base {
public:
    void printText(const Kiv::String& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output += text.str();
        m_changed.notify_all();
    }
    void printError(const Kiv::String& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output += text.str();
        m_errors += text.str();
        m_changed.notify_all();
    }
    bool readLine(Kiv::String& line) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_closed || !m_lines.empty(); });
        --m_waiting;
        if (m_lines.empty())
            return false;
        line = m_lines.front();
        m_lines.pop_front();
        ++m_taken;
        return true;
    }
    void runStarted() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        ++m_started;
    }
    void runEnded() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_ended;
    }
    void closeInput() override { close(); }
    int started() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started;
    }
    int ended() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }

    void type(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
        m_changed.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // The interpreter reads lines while a run goes on: it has carried out a
    // command once it asks for the next line and `idle` (when given; set it
    // before the interpreter starts) says no run goes on.
    void setIdle(std::function<bool()> idle) { m_idle = std::move(idle); }
    // Types the line and waits until the interpreter has carried it out and
    // asks for the next one; false after the bound.
    bool command(const std::string& line, std::chrono::seconds bound = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + bound;
        std::unique_lock<std::mutex> lock(m_mutex);
        const int target = m_taken + static_cast<int>(m_lines.size()) + 1;
        m_lines.push_back(line);
        m_changed.notify_all();
        for (;;) {
            if (m_taken >= target && m_waiting > 0) {
                lock.unlock();
                if (!m_idle || m_idle())
                    return true;
                lock.lock();
            }
            if (std::chrono::steady_clock::now() >= end)
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
    // Waits until the printed text contains `text`.
    bool waitForOutput(const std::string& text,
                       std::chrono::seconds bound = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound,
                                  [&] { return m_output.find(text) != std::string::npos; });
    }
    std::string output() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_output;
    }
    std::string errors() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    // Output printed since the mark.
    size_t mark() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_output.size();
    }
    std::string since(size_t mark) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_output.substr(mark);
    }

private:
    mutable std::mutex m_mutex;  // protects everything below
    std::condition_variable m_changed;
    std::deque<std::string> m_lines;
    std::string m_output;
    std::string m_errors;
    bool m_closed = false;
    int m_waiting = 0;  // readLine calls waiting for a line
    int m_taken = 0;    // lines handed to the interpreter
    int m_started = 0;  // runStarted calls
    int m_ended = 0;    // runEnded calls
    std::function<bool()> m_idle;
};

// Every transition of every leaf signal as lines of text, one line a signal:
// the data of a reader up to `end`. With `sorted`, the lines are sorted (a
// simulator's dump lists a scope's variables in an order of its own); signals
// whose type is named `leaveOut` are left out.
inline std::string dumpReader(const Tolvan::IReader& reader, int64_t end, bool sorted = false,
                              const char* leaveOut = nullptr) {
    std::vector<std::string> lines;
    std::function<void(const Tolvan::IDataObj*)> leaf = [&](const Tolvan::IDataObj* obj) {
        if (const auto* compound = dynamic_cast<const Tolvan::ICompoundDataObj*>(obj)) {
            for (int i = 0; i < compound->getNumChildren(); ++i)
                leaf(compound->getChild(i));
            return;
        }
        std::vector<Tolvan::Transition> transitions;
        reader.getTransitions(obj, 0, end, 0, Tolvan::ValueFormat(Tolvan::RadixBinary, 0, false),
                              transitions);
        std::ostringstream line;
        line << obj->getFullName().str() << ":";
        for (const Tolvan::Transition& t : transitions)
            line << " " << t.time << "=" << t.value.getLogic() << t.value.getString();
        lines.push_back(line.str());
    };
    std::function<void(const Tolvan::IScope*)> walk = [&](const Tolvan::IScope* scope) {
        for (int i = 0; i < scope->getNumSignals(); ++i) {
            const Tolvan::IDataObj* signal = scope->getSignal(i);
            if (!leaveOut || signal->getType()->getName().str() != leaveOut)
                leaf(signal);
        }
        for (int i = 0; i < scope->getNumChildren(); ++i)
            walk(scope->getChild(i));
    };
    walk(reader.getTopScope());
    if (sorted)
        std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// One engine (a Tolvan::VelkTcl) with its interpreter on a thread of its own,
// as the host runs it; each test gets a fresh folder of its own under
// `folder` in the test build tree.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture(const char* folder, const char* what)
        : watchdog(what)
        , m_folder(folder) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(OSK_TEST_BINARY_DIR) / m_folder / info->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (tcl) {
            console.close();
            tcl->shutDown();
        }
        if (interpreter.joinable())
            interpreter.join();
    }

    // Makes the engine for `commandLine` and starts it; `handler` (when given)
    // hears its events. With `waitForRuns`, console.command() returns once
    // no run goes on.
    bool start(const std::string& commandLine, Tolvan::IEventHandler* handler = nullptr,
               bool waitForRuns = true) {
        tcl = std::make_unique<Tolvan::VelkTcl>(commandLine, "", &console, true, false,
                                                &Tolvan::simulatorBackends());
        control = tcl->changeSimControl(nullptr);
        if (handler)
            control->registerEventHandler(handler);
        if (waitForRuns)
            console.setIdle(
                [this] { return control->getStatus().state != Tolvan::Event::Running; });
        return tcl->startEngineProcess("", true);
    }
    // Runs the interpreter (a script first, when given); `ending` says how it ended.
    void startInterpreter(const char* script = nullptr) {
        std::string scriptPath = script ? script : "";
        interpreter = std::thread([this, scriptPath] {
            try {
                tcl->startTcl("Orvo", scriptPath.empty() ? nullptr : scriptPath.c_str(), nullptr);
                ending = "returned";
            } catch (const Orvo::EndOfInputException&) {
                ending = "end of input";
            } catch (const Orvo::InterruptException&) {
                ending = "interrupted";
            } catch (const std::exception& e) {
                ending = std::string("failed: ") + e.what();
            }
        });
    }
    std::string finishInterpreter() {
        interpreter.join();
        return ending;
    }
    std::string quit() {
        console.type("quit");
        return finishInterpreter();
    }
    std::string status() const { return control->getStatus().statusText.str(); }
    int64_t time() const { return control->getStatus().time; }

    Watchdog watchdog;
    std::filesystem::path dir;
    ScriptedConsole<> console;
    std::unique_ptr<Tolvan::VelkTcl> tcl;
    Tolvan::ISimulationControl* control = nullptr;
    std::thread interpreter;
    std::string ending;  // written by the interpreter thread, read after join

private:
    std::string m_folder;
};

}  // namespace livetest
