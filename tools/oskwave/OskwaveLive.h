#pragma once
// A live simulation on the terminal: the run's console on the program's
// streams, the lines typed handed to the interpreter, and the run's result.

#include "OskwaveStreams.h"

#include <Osk_Model/IConsole.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace Oskwave {

// The console of a run. Text goes to `out`; engine errors go to `err` once the
// interpreter runs, and are kept before that: a run that cannot start is one
// error line of the program. The interpreter asks for lines on the run
// thread; the program's thread reads them from its input only when asked, so
// that nothing typed is read ahead of the interpreter (or of a dialog).
class LiveConsole : public Osk_Model::IConsole {
public:
    LiveConsole(std::ostream& out, std::ostream& err)
        : m_out(out)
        , m_err(err) {}
    virtual ~LiveConsole() = default;

    void printText(const Kiv::String& text) override;
    void printError(const Kiv::String& text) override;
    bool readLine(Kiv::String& line) override;  // on the run thread
    void runStarted() override;
    void runEnded() override {}
    void flush() override;
    void closeInput() override;

    // The run thread's interpreter starts and ends.
    void interpreterStarted();
    void interpreterEnded();

    // The program's side: waits until the interpreter asks for a line (true)
    // or has ended (false); then hands over a line, or the end of the input.
    bool waitForRequest();
    void giveLine(const std::string& line);
    void endInput();
    // Text of the program itself, such as the prompt, between the run's text.
    void write(const std::string& text);
    // Drops every text from now on: a run that failed has nothing more to say.
    void mute();
    // The engine's errors before the interpreter started, one line each.
    std::string getStartErrors() const;

private:
    mutable std::mutex m_mutex;  // protects everything below and the writes to both streams
    std::condition_variable m_changed;
    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_startErrors;
    bool m_printErrors = false;  // the interpreter started: errors are printed, not kept
    bool m_muted = false;
    bool m_ended = false;       // the interpreter has returned
    bool m_asking = false;      // readLine waits for a line
    bool m_lineReady = false;   // m_line is the answer
    bool m_inputEnded = false;  // no more lines: readLine answers false
    std::string m_line;
};

struct LiveArgs {
    std::string design, script, dir, log;
};

// Runs the design live with the console on the streams, until the interpreter
// ends (end of the input, or quit); cleans up, converting the run's live
// database to a static one, and returns the path of its result file. Error
// when the run cannot start or its result cannot be read.
std::string runLive(const LiveArgs& args, const Streams& streams);

}  // namespace Oskwave
