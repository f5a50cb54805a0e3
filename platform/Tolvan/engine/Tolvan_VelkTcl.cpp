#include <Tolvan/VelkTcl.h>

#include "engine/Tolvan_EngineControl.h"
#include "engine/Tolvan_EngineTime.h"

#include <Osk_Common/ThreadSafety.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IConsole.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IEventHandler.h>
#include <Tolvan/IReader.h>
#include <Tolvan/NameLookup.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <tcl.h>

// Command line of a run (the command line and the second text, split at
// blanks with double quotes):
//   <design>        "sample" (the built-in sample design), a result file
//                   (".wdb") or a value change dump (".vcd"), replayed in
//                   simulated time; or a design compiled by iverilog
//                   (".vvp"), simulated by vvp in the working folder; or
//                   "ghdl:<unit>", a VHDL unit analysed into GHDL's work
//                   library, simulated by GHDL in the working folder;
//   -dir <folder>   where the run's result "<design name>_live.wdb" is written
//                   (default: the working folder);
//   -follow         the ".vcd" is followed as a simulator writes it (a growing
//                   file or a named pipe) instead of replayed; run, break and
//                   restart are then the simulator's own;
//   -top <name>     the design name of a simulator's run (default: its first
//                   top module);
//   -std <std>, -workdir <folder>, -generic <name>=<value>
//                   GHDL's VHDL standard (87, 93, 93c, 00, 02, 08), the folder
//                   of its work library, and a generic of the top unit, for a
//                   VHDL unit "ghdl:<unit>";
//   -pace <time>    simulated time per second of wall time, "10 us" or "10us"
//                   (default: full speed);
//   -timeout <s>    a run still going after this many seconds of wall time is
//                   broken off and reported as a time-out (event 6, then 0);
//   -log <file>, -nolog
//                   the log options of the host; startEngineProcess gets them.
//
// Commands of the interpreter: run <time> | run all | run, restart, break,
// quit [-force], exit, show time, show value <signal>, show status,
// radix [<name>], ntrace start | stop | select <signal>..., vcd dumpfile
// <path> | dumpvars | dumpon | dumpoff | dumpflush | dumpall | dumplimit
// <bytes>, pace [<time> | off]. Times are "<number> <unit>" with fs, ps, ns,
// us, ms or s.
//
// Input: the interpreter reads the console's lines through a reader thread
// that asks the console for one line at a time, only when the interpreter
// wants one, so that nothing is read ahead of it. While a run started from
// the console goes on (the run call waits on a thread of its own), the
// interpreter keeps reading: a console that a person types into has every
// line served at once ("show time", "break", "quit"; a second "run" is
// refused as the engine refuses it), and its end of input ends the run as
// quit does; a script or pipe has "break" served at once, and its first other
// line (or its end) waits until the run has ended, keeping the script's order.
// shutDown() marks the run as interrupted, ends runs and every wait inside the
// engine, and then calls the console's closeInput(), which wakes a readLine
// waiting for the user; the interpreter then ends with
// Orvo::InterruptException. When readLine returns false without a shut-down,
// the input has ended: Orvo::EndOfInputException.

namespace Tolvan {

namespace {

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    for (const Kiv::String& w : Kiv::String::Split(text, " \t\r\n", true, '"', '"'))
        words.push_back(w.str());
    return words;
}

bool isNumber(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.')
            return false;
    return true;
}

std::string joinWords(const std::vector<std::string>& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

int64_t timeOf(const std::string& text) {
    int64_t fs = 0;
    std::string error;
    if (!Engine::parseTime(text, fs, error))
        throw CommandErrorException(error);
    return fs;
}

struct RadixName {
    const char* name;
    Radix radix;
};
constexpr RadixName kRadixNames[] = {
    {"default", RadixDefault},
    {"binary", RadixBinary},
    {"bin", RadixBinary},
    {"unsigned", RadixUnsignedDecimal},
    {"hexadecimal", RadixHexadecimal},
    {"hex", RadixHexadecimal},
    {"signed", RadixSignedDecimal},
    {"decimal", RadixSignedDecimal},
    {"ascii", RadixAscii},
    {"octal", RadixOctal},
    {"oct", RadixOctal},
};

std::once_flag g_tclInit;

// The console's lines, read on a thread of their own one at a time and only
// when asked, so that the interpreter can wait for a line and for a run at once.
class ConsoleLines {
public:
    enum Result { Line, End, Stopped };

    explicit ConsoleLines(IConsole& console)
        : m_console(console)
        , m_thread([this] { threadMain(); }) {}
    // A read still outstanding is ended by closing the console's input.
    ~ConsoleLines() {
        bool outstanding;
        {
            Osk_Common::LockGuard lock(m_mutex);
            m_quitting = true;
            outstanding = m_requested;
            m_changed.notify_all();
        }
        if (outstanding)
            m_console.closeInput();
        m_thread.join();
    }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;

    // The next line, or the end of the input; asks the console for a line
    // unless a read is outstanding. With `stop`, returns Stopped as soon as
    // stop() is true (checked at each wake()) and keeps the read outstanding.
    Result next(std::string& line, const std::function<bool()>& stop = nullptr) {
        Osk_Common::UniqueLock lock(m_mutex);
        if (!m_ready && stop && stop())
            return Stopped;
        if (!m_ready && !m_requested) {
            m_requested = true;
            m_changed.notify_all();
        }
        lock.wait(m_changed, [&] { return m_ready || (stop && stop()); });
        if (!m_ready)
            return Stopped;
        m_ready = false;
        line = m_line;
        return m_got ? Line : End;
    }
    // Has next() look at its stop condition again.
    void wake() {
        Osk_Common::LockGuard lock(m_mutex);
        m_changed.notify_all();
    }

private:
    void threadMain() {
        for (;;) {
            {
                Osk_Common::UniqueLock lock(m_mutex);
                lock.wait(m_changed, [this] { return m_requested || m_quitting; });
                if (m_quitting)
                    return;
            }
            // The console is read without the lock: next() and wake() go on meanwhile.
            Kiv::String text;
            const bool got = m_console.readLine(text);
            Osk_Common::LockGuard lock(m_mutex);
            m_requested = false;
            m_ready = true;
            m_got = got;
            m_line = got ? text.str() : std::string();
            m_changed.notify_all();
        }
    }

    IConsole& m_console;
    Osk_Common::Mutex m_mutex;  // protects everything below
    std::condition_variable m_changed;
    bool m_requested = false;  // the thread reads a line
    bool m_ready = false;      // m_line and m_got answer the last request
    bool m_got = false;
    bool m_quitting = false;
    std::string m_line;
    std::thread m_thread;  // last: starts when the rest is ready
};

// The first word of a line of Tcl, without the blanks around it.
std::string firstWord(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return std::string();
    const size_t end = line.find_first_of(" \t\r;", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Counts the runs that began: a run call made on another thread has begun
// once the count grows.
class RunWatch final : public IEventHandler {
public:
    void handleEvent(const Event& event) override {
        if (event.getType() != Event::Running)
            return;
        Osk_Common::LockGuard lock(m_mutex);
        ++m_began;
        m_changed.notify_all();
    }
    uint64_t began() const {
        Osk_Common::LockGuard lock(m_mutex);
        return m_began;
    }
    // Waits until more than `before` runs began, or until ended() is true
    // (checked at each wake()).
    void waitForBegin(uint64_t before, const std::function<bool()>& ended) {
        Osk_Common::UniqueLock lock(m_mutex);
        lock.wait(m_changed, [&] { return m_began > before || ended(); });
    }
    void wake() {
        Osk_Common::LockGuard lock(m_mutex);
        m_changed.notify_all();
    }

private:
    mutable Osk_Common::Mutex m_mutex;  // protects m_began
    std::condition_variable m_changed;
    uint64_t m_began = 0;
};

struct TOLVAN_LOCAL VelkTcl::Impl final : Engine::Output {
    Impl(std::string line, std::string secondText, IConsole* out, bool isInteractive, bool isBatch,
         const BackendFactory* simulators)
        : commandLine(std::move(line))
        , second(std::move(secondText))
        , console(out)
        , interactive(isInteractive)
        , batch(isBatch)
        , engine(*this, simulators)
        , control(&engine) {
        engine.registerEventHandler(&runWatch);
    }

    void print(const std::string& text) override {
        if (console)
            console->printText(text);
        toLog(text);
    }
    void printError(const std::string& text) override {
        if (console)
            console->printError(text);
        toLog(text);
    }
    void toLog(const std::string& text) {
        Osk_Common::LockGuard lock(logMutex);
        if (log.is_open()) {
            log << text;
            log.flush();
        }
    }

    bool parseOptions(Engine::EngineOptions& options, std::string& error) const;
    void runInterpreter(const char* appName, const char* script);
    // Prints the result of a command evaluated in the interpreter.
    void report(int code);
    // The next line of the console: one held back during a run first. False
    // at the end of the input.
    bool nextLine(std::string& line);
    // Runs `run` on a thread of its own while the console's lines are served.
    void runWhileReading(const std::function<void()>& run);
    // A line (or the end of the input) read while a run goes on: served at
    // once or held until the run has ended. True when it was held.
    bool serveDuringRun(ConsoleLines::Result result, const std::string& line);
    bool mustEnd() const { return quitRequested.load() || engine.hasEnded(); }

    // Commands; each returns its result or throws.
    using Command = std::string (Impl::*)(const std::vector<std::string>& args);
    std::string cmdRun(const std::vector<std::string>& args);
    std::string cmdRestart(const std::vector<std::string>& args);
    std::string cmdBreak(const std::vector<std::string>& args);
    std::string cmdQuit(const std::vector<std::string>& args);
    std::string cmdShow(const std::vector<std::string>& args);
    std::string cmdRadix(const std::vector<std::string>& args);
    std::string cmdNtrace(const std::vector<std::string>& args);
    std::string cmdVcd(const std::vector<std::string>& args);
    std::string cmdPace(const std::vector<std::string>& args);
    ISimulationControl& ctl() const { return *control.load(); }

    struct Binding {
        Impl* impl;
        Command command;
    };
    static int dispatch(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

    const std::string commandLine;
    const std::string second;
    IConsole* const console;  // not owned; may be null
    const bool interactive;   // results of commands are printed
    const bool batch;         // only the script runs; the console is not read
    RunWatch runWatch;        // before the engine, which reports to it
    Engine::EngineControl engine;
    std::atomic<ISimulationControl*> control;  // what commands call; never null
    std::atomic<bool> interrupted{false};      // shutDown() was called
    std::atomic<bool> quitRequested{false};
    Osk_Common::Mutex logMutex;  // protects log
    std::ofstream log;

    // The interpreter's thread's own, while it runs.
    Tcl_Interp* interp = nullptr;
    ConsoleLines* lines = nullptr;  // null while no console is read
    bool insideRun = false;         // runWhileReading() is on the stack
    bool held = false;              // a line read during a run waits to be served
    bool heldGot = false;           // false: the held "line" is the end of the input
    std::string heldLine;
};

bool VelkTcl::Impl::parseOptions(Engine::EngineOptions& options, std::string& error) const {
    std::vector<std::string> words = splitWords(commandLine);
    for (const std::string& w : splitWords(second))
        words.push_back(w);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "-nolog")
            continue;
        if (w == "-follow") {
            options.follow = true;
            continue;
        }
        if (w == "-log") {
            ++i;
            continue;
        }
        if (w == "-timeout") {
            char* end = nullptr;
            const std::string value = i + 1 < words.size() ? words[++i] : std::string();
            options.timeout = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || options.timeout <= 0) {
                error = "the option -timeout needs a number of seconds, got \"" + value + "\"";
                return false;
            }
            continue;
        }
        if (w == "-dir" || w == "-pace" || w == "-top" || w == "-std" || w == "-workdir" ||
            w == "-generic") {
            if (i + 1 >= words.size()) {
                error = "the option " + w + " needs a value";
                return false;
            }
            std::string value = words[++i];
            if (w == "-dir") {
                options.outputDir = value;
                continue;
            }
            if (w == "-top") {
                options.top = value;
                continue;
            }
            if (w == "-std") {
                options.vhdlStandard = value;
                continue;
            }
            if (w == "-workdir") {
                options.workdir = value;
                continue;
            }
            if (w == "-generic") {
                if (value.find('=') == std::string::npos || value[0] == '=') {
                    error = "the option -generic needs NAME=VALUE, got \"" + value + "\"";
                    return false;
                }
                options.generics.push_back(value);
                continue;
            }
            if (isNumber(value) && i + 1 < words.size())
                value += " " + words[++i];
            if (!Engine::parseTime(value, options.pace, error))
                return false;
            continue;
        }
        if (!w.empty() && w[0] == '-') {
            error = "unknown option " + w;
            return false;
        }
        if (!options.design.empty()) {
            error = "more than one design named: " + options.design + " and " + w;
            return false;
        }
        options.design = w;
    }
    if (options.design.empty()) {
        error =
            "no design named: give \"sample\", a result file (.wdb) or a value change dump (.vcd)";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Commands.

std::string VelkTcl::Impl::cmdRun(const std::vector<std::string>& args) {
    const bool all = args.empty() || (args.size() == 1 && args[0] == "all");
    const int64_t length = all ? 0 : timeOf(joinWords(args, 0));
    auto run = [this, all, length] {
        if (all)
            ctl().runContinue();
        else
            ctl().runFor(length);
    };
    // A script's runs and a run asked for during a run read no lines.
    if (!lines || insideRun) {
        run();
        return std::string();
    }
    runWhileReading(run);
    return std::string();
}

std::string VelkTcl::Impl::cmdRestart(const std::vector<std::string>& args) {
    if (!args.empty())
        throw CommandErrorException("usage: restart");
    ctl().runRestart();
    return std::string();
}

std::string VelkTcl::Impl::cmdBreak(const std::vector<std::string>& args) {
    if (!args.empty())
        throw CommandErrorException("usage: break");
    ctl().runBreak();
    return std::string();
}

std::string VelkTcl::Impl::cmdQuit(const std::vector<std::string>& args) {
    const bool force = args.size() == 1 && args[0] == "-force";
    if (!args.empty() && !force)
        throw CommandErrorException("usage: quit ?-force?");
    // Waits, so that the result is written when the interpreter ends.
    const bool ok = ctl().quit(force, true);
    quitRequested.store(true);
    if (!ok)
        throw CommandErrorException("the simulation did not end cleanly");
    return std::string();
}

std::string VelkTcl::Impl::cmdShow(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "time")
        return Engine::formatTime(ctl().getStatus().time);
    if (args.size() == 1 && args[0] == "status") {
        const EngineStatus status = ctl().getStatus();
        return status.statusText.str() + " at " + Engine::formatTime(status.time) + ": " +
               status.detailText.str();
    }
    if (args.size() == 2 && args[0] == "value") {
        // A name shows its value; a pattern a line "NAME VALUE" per object.
        const std::vector<const IDataObj*> found = engine.findObjects(args[1]);
        std::string text;
        for (const IDataObj* obj : found) {
            Kiv::String value;
            ctl().getImmediateValue(const_cast<IDataObj*>(obj), value, ctl().getEngineRadix());
            if (!isNamePattern(args[1]))
                return value.str();
            text += (text.empty() ? "" : "\n") + obj->getFullName().str() + " " + value.str();
        }
        return text;
    }
    throw CommandErrorException("usage: show time | show value <signal> | show status");
}

std::string VelkTcl::Impl::cmdRadix(const std::vector<std::string>& args) {
    if (args.empty()) {
        const Radix current = ctl().getEngineRadix();
        for (const RadixName& r : kRadixNames)
            if (r.radix == current)
                return r.name;
        return "default";
    }
    if (args.size() == 1)
        for (const RadixName& r : kRadixNames)
            if (args[0] == r.name) {
                ctl().setEngineRadix(r.radix);
                return std::string();
            }
    throw CommandErrorException(
        "usage: radix ?default|binary|unsigned|hexadecimal|signed|ascii|octal?");
}

std::string VelkTcl::Impl::cmdNtrace(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "start") {
        ctl().ntraceStart();
        return std::string();
    }
    if (args.size() == 1 && args[0] == "stop") {
        ctl().ntraceStop();
        return std::string();
    }
    if (args.size() >= 2 && args[0] == "select") {
        for (size_t i = 1; i < args.size(); ++i)
            for (const IDataObj* obj : engine.findObjects(args[i]))
                ctl().ntraceSelectObject(const_cast<IDataObj*>(obj), true);
        return std::string();
    }
    throw CommandErrorException("usage: ntrace start | ntrace stop | ntrace select <signal>...");
}

std::string VelkTcl::Impl::cmdVcd(const std::vector<std::string>& args) {
    const std::string sub = args.empty() ? std::string() : args[0];
    if (sub == "dumpfile" && args.size() == 2)
        ctl().vcdDumpFile(args[1]);
    else if (sub == "dumpvars" && args.size() == 1)
        ctl().vcdSelectBlock(nullptr, 0);
    else if (sub == "dumpon" && args.size() == 1)
        ctl().vcdSetDumpOn();
    else if (sub == "dumpoff" && args.size() == 1)
        ctl().vcdSetDumpOff();
    else if (sub == "dumpflush" && args.size() == 1)
        ctl().vcdFlush();
    else if (sub == "dumpall" && args.size() == 1)
        ctl().vcdDumpAll();
    else if (sub == "dumplimit" && args.size() == 2 && isNumber(args[1]))
        ctl().vcdSetDumpLimit(std::stoll(args[1]));
    else
        throw CommandErrorException("usage: vcd dumpfile <path> | dumpvars | dumpon | dumpoff | "
                                    "dumpflush | dumpall | dumplimit <bytes>");
    return std::string();
}

std::string VelkTcl::Impl::cmdPace(const std::vector<std::string>& args) {
    if (args.empty()) {
        const int64_t pace = engine.getPace();
        return pace > 0 ? Engine::formatTime(pace) : "off";
    }
    engine.setPace(args.size() == 1 && args[0] == "off" ? 0 : timeOf(joinWords(args, 0)));
    return std::string();
}

// ---------------------------------------------------------------------------
// Lines during a run.

void VelkTcl::Impl::runWhileReading(const std::function<void()>& run) {
    std::atomic<bool> done{false};
    std::exception_ptr error;
    const uint64_t before = runWatch.began();
    std::thread runner([&] {
        try {
            run();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true);
        runWatch.wake();
        lines->wake();
    });
    // Lines are read once the run has begun: one refused at once reads none.
    runWatch.waitForBegin(before, [&] { return done.load(); });
    insideRun = true;
    bool stopReading = false;
    while (!stopReading) {
        std::string line;
        const ConsoleLines::Result result = lines->next(line, [&] { return done.load(); });
        if (result == ConsoleLines::Stopped)
            break;
        stopReading = serveDuringRun(result, line);
    }
    runner.join();  // a held line waits for the end of the run
    insideRun = false;
    if (error)
        std::rethrow_exception(error);
}

bool VelkTcl::Impl::serveDuringRun(ConsoleLines::Result result, const std::string& line) {
    const bool typed = console->isInteractive();
    if (result == ConsoleLines::End) {
        held = true;
        heldGot = false;
        heldLine.clear();
        if (typed) {
            // A person who ends the input ends the run, as quit does.
            try {
                ctl().quit(false, true);
                quitRequested.store(true);
            } catch (const std::exception& e) {
                printError("ERROR: " + std::string(e.what()) + "\n");
            }
        }
        return true;
    }
    // A line of a script keeps its place after the run ("break" has no
    // meaning there), and so does the start of a command of several lines.
    if (!(typed || firstWord(line) == "break") || !Tcl_CommandComplete(line.c_str())) {
        held = true;
        heldGot = true;
        heldLine = line;
        return true;
    }
    toLog(line + "\n");
    report(Tcl_EvalEx(interp, line.c_str(), -1, 0));
    return interrupted.load() || mustEnd();
}

void VelkTcl::Impl::report(int code) {
    const std::string result = Tcl_GetStringResult(interp);
    if (code != TCL_OK)
        printError("ERROR: " + result + "\n");
    else if (interactive && !result.empty())
        print(result + "\n");
}

bool VelkTcl::Impl::nextLine(std::string& line) {
    if (held) {
        held = false;
        line = heldLine;
        return heldGot;
    }
    return lines && lines->next(line) == ConsoleLines::Line;
}

// ---------------------------------------------------------------------------
// The interpreter.

namespace {

// An index typed after a name without braces ("show value /tb/mem[3]",
// "/tb/bus[7:0]") reaches the interpreter as a call of a command "3": such a
// call is the index, brackets included, again. Anything else stays an unknown
// command.
int unknownCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const std::string word = objc == 2 ? Tcl_GetString(objv[1]) : std::string();
    size_t i = 0;
    auto number = [&] {
        const size_t start = i;
        if (i < word.size() && word[i] == '-')
            ++i;
        while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])))
            ++i;
        return i > start && std::isdigit(static_cast<unsigned char>(word[i - 1]));
    };
    bool index = number();
    if (index && i < word.size() && word[i] == ':') {
        ++i;
        index = number();
    }
    if (index && i == word.size()) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(("[" + word + "]").c_str(), -1));
        return TCL_OK;
    }
    const std::string name = objc >= 2 ? Tcl_GetString(objv[1]) : std::string();
    Tcl_SetObjResult(interp,
                     Tcl_NewStringObj(("invalid command name \"" + name + "\"").c_str(), -1));
    return TCL_ERROR;
}

}  // namespace

// C++ exceptions never cross the interpreter's C frames: they become Tcl errors.
int VelkTcl::Impl::dispatch(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const Binding& b = *static_cast<const Binding*>(data);
    std::vector<std::string> args;
    for (int i = 1; i < objc; ++i)
        args.emplace_back(Tcl_GetString(objv[i]));
    try {
        const std::string result = (b.impl->*b.command)(args);
        Tcl_SetObjResult(interp, Tcl_NewStringObj(result.c_str(), -1));
        return TCL_OK;
    } catch (const Orvo::InterruptException& e) {
        b.impl->interrupted.store(true);
        Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    } catch (const std::exception& e) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    }
    return TCL_ERROR;
}

namespace {

// One interpreter for one run, made and destroyed on the calling thread.
class Interpreter {
public:
    Interpreter() {
        std::call_once(g_tclInit, [] { Tcl_FindExecutable(nullptr); });
        m_interp = Tcl_CreateInterp();
    }
    ~Interpreter() {
        Tcl_DeleteInterp(m_interp);
        Tcl_FinalizeThread();
    }
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;
    Tcl_Interp* get() const { return m_interp; }

private:
    Tcl_Interp* m_interp;
};

}  // namespace

void VelkTcl::Impl::runInterpreter(const char* appName, const char* script) {
    static const struct {
        const char* name;
        Command command;
    } kCommands[] = {
        {"run", &Impl::cmdRun},     {"restart", &Impl::cmdRestart}, {"break", &Impl::cmdBreak},
        {"quit", &Impl::cmdQuit},   {"exit", &Impl::cmdQuit},       {"show", &Impl::cmdShow},
        {"radix", &Impl::cmdRadix}, {"ntrace", &Impl::cmdNtrace},   {"vcd", &Impl::cmdVcd},
        {"pace", &Impl::cmdPace},
    };
    std::vector<Binding> bindings;
    bindings.reserve(sizeof kCommands / sizeof kCommands[0]);
    Interpreter interpreter;
    interp = interpreter.get();
    struct Reset {
        Impl& impl;
        ~Reset() {
            impl.interp = nullptr;
            impl.lines = nullptr;
            impl.held = false;
        }
    } reset{*this};
    Tcl_SetVar(interp, "argv0", appName ? appName : "", TCL_GLOBAL_ONLY);
    // The built-in exit would end the whole program: ours ends the run.
    Tcl_DeleteCommand(interp, "exit");
    for (const auto& c : kCommands) {
        bindings.push_back(Binding{this, c.command});
        Tcl_CreateObjCommand(interp, c.name, dispatch, &bindings.back(), nullptr);
    }
    Tcl_CreateObjCommand(interp, "unknown", unknownCommand, nullptr, nullptr);

    auto checkInterrupt = [&] {
        if (interrupted.load())
            throw Orvo::InterruptException("the run has been shut down");
    };

    if (script) {
        const int code = Tcl_EvalFile(interp, script);
        checkInterrupt();
        report(code);
        if (mustEnd())
            return;
    }
    if (batch)
        throw Orvo::EndOfInputException();
    // Declared after `reset`: closes and joins before the pointer goes.
    std::unique_ptr<ConsoleLines> reader;
    if (console) {
        reader = std::make_unique<ConsoleLines>(*console);
        lines = reader.get();
    }
    std::string pending;
    for (;;) {
        checkInterrupt();
        if (mustEnd())
            return;
        std::string line;
        const bool got = nextLine(line);
        checkInterrupt();
        if (mustEnd())
            return;
        if (!got)
            throw Orvo::EndOfInputException();
        toLog(line + "\n");
        pending += line;
        pending += '\n';
        if (!Tcl_CommandComplete(pending.c_str()))
            continue;
        const int code = Tcl_EvalEx(interp, pending.c_str(), -1, 0);
        pending.clear();
        checkInterrupt();
        report(code);
    }
}

// ---------------------------------------------------------------------------

VelkTcl::VelkTcl(const std::string& commandLine, const std::string& second, IConsole* console,
                 bool interactive, bool batch, const BackendFactory* simulators)
    : m_impl(std::make_unique<Impl>(commandLine, second, console, interactive, batch, simulators)) {
}

VelkTcl::~VelkTcl() {
    shutDown();
}

bool VelkTcl::startEngineProcess(const Kiv::String& logFile, bool noLog) {
    if (!noLog && !logFile.str().empty()) {
        Osk_Common::LockGuard lock(m_impl->logMutex);
        m_impl->log.open(logFile.str(), std::ios::out | std::ios::trunc);
        if (!m_impl->log.is_open() && m_impl->console)
            m_impl->console->printError("WARNING: cannot write the log file " + logFile.str() +
                                        "\n");
    }
    saveCommandLineToLog();
    Engine::EngineOptions options;
    std::string error;
    if (!m_impl->parseOptions(options, error) || !m_impl->engine.start(options, error)) {
        m_impl->printError("ERROR: " + error + "\n");
        return false;
    }
    m_impl->print("Simulating " + options.design + "; the run is recorded in " +
                  m_impl->engine.getLiveReader()->getDataFilePath().str() + "\n");
    return true;
}

void VelkTcl::startTcl(const char* appName, const char* script, const char*) {
    if (m_impl->interrupted.load())
        throw Orvo::InterruptException("the run has been shut down");
    m_impl->runInterpreter(appName, script);
}

void VelkTcl::saveCommandLineToLog() {
    m_impl->toLog("# " + m_impl->commandLine +
                  (m_impl->second.empty() ? "" : " " + m_impl->second) + "\n");
}

ISimulationControl* VelkTcl::changeSimControl(ISimulationControl* control) {
    m_impl->control.store(control ? control : &m_impl->engine);
    return &m_impl->engine;
}

ISimulationControl* VelkTcl::getSimulationControl() const {
    return m_impl->control.load();
}

IReader* VelkTcl::getReader() const {
    return m_impl->engine.getLiveReader();
}

void VelkTcl::shutDown() {
    m_impl->interrupted.store(true);
    m_impl->engine.stop();
    if (m_impl->console)
        m_impl->console->closeInput();
}

void VelkTcl::setRadix(Radix radix) {
    m_impl->engine.setEngineRadix(radix);
}

size_t VelkTcl::getLiveMemoryBytes() const {
    return m_impl->engine.getLiveMemoryBytes();
}

}  // namespace Tolvan
