#pragma once
// A live simulation on the terminal: the run's console on the program's
// streams, the lines typed handed to the interpreter, and the run's result.

#include "OskwaveStreams.h"

#include <LineQueue.h>
#include <LiveRuns.h>

#include <Osk_Common/ThreadSafety.h>
#include <Osk_Model/IConsole.h>

#include <string>
#include <vector>

namespace Oskwave {

// The console of a run. Text goes to `out`; engine errors go to `err` once the
// interpreter runs, and are kept before that: a run that cannot start is one
// error line of the program. The interpreter asks for lines on a thread of
// its own; the program's thread reads them from its input only when asked, so
// that nothing typed is read ahead of the interpreter (or of a dialog).
class LiveConsole : public Osk_Model::IConsole {
public:
    // `interactive`: a person types the lines (a terminal).
    LiveConsole(std::ostream& out, std::ostream& err, bool interactive);
    ~LiveConsole() override;
    LiveConsole(const LiveConsole&) = delete;
    LiveConsole& operator=(const LiveConsole&) = delete;

    void printText(const Kiv::String& text) override;
    void printError(const Kiv::String& text) override;
    bool readLine(Kiv::String& line) override;  // on the run thread
    void runStarted() override;
    void runEnded() override {}
    void flush() override;
    void closeInput() override;
    bool isInteractive() const override { return m_interactive; }

    // The run thread's interpreter starts and ends.
    void interpreterStarted();
    void interpreterEnded();

    // The program's side: what the interpreter wants now, without waiting;
    // the descriptor wakeFd() becomes readable when that may have changed.
    // Then a line is handed over, or the end of the input.
    enum class Request { None, Line, Ended };
    Request getRequest();
    int wakeFd() const { return m_wake[0]; }
    void giveLine(const std::string& line);
    void endInput();
    // Text of the program itself, such as the prompt, between the run's text.
    void write(const std::string& text);
    // Drops every text from now on: a run that failed has nothing more to say.
    void mute();
    // The engine's errors before the interpreter started, one line each.
    std::string getStartErrors() const;

private:
    void wakeLocked();

    const bool m_interactive;
    int m_wake[2] = {-1, -1};  // a pipe: a byte written wakes the program's thread
    // The lines for the interpreter, taken from the start; a run's thread
    // that waits for one wakes the program's thread.
    Waveview::LineQueue m_lines;
    mutable Osk_Common::Mutex m_mutex;  // protects everything below and the writes to both streams
    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_startErrors;
    bool m_printErrors = false;  // the interpreter started: errors are printed, not kept
    bool m_muted = false;
    bool m_ended = false;  // the interpreter has returned
};

// How a run ended: its result file, and the program's exit status (0; 1
// when the simulator died; 128 + the signal that ended the run).
struct LiveOutcome {
    std::string result;
    int status = 0;
};

// Runs the design live with the console on the streams, until the interpreter
// ends (end of the input, or quit); cleans up, converting the run's live
// database to a static one. Error when the run cannot start or its result
// cannot be read.
LiveOutcome runLive(const Waveview::LiveRunStart& start, const std::string& script,
                    const Streams& streams);

}  // namespace Oskwave
