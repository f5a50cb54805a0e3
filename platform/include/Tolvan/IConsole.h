#pragma once
// The console of a run: text out, and the lines the user types for the interpreter.

#include <Tolvan/Export.h>

#include <Kiv/StringBase.h>

namespace Tolvan {

class TOLVAN_API IConsole {
public:
    virtual void printText(const Kiv::String& text) = 0;
    // Error text of the engine; by default printed like any text.
    virtual void printError(const Kiv::String& text) { printText(text); }
    // The next line the user typed, without its line break; false when the
    // input has ended. Called on the run thread.
    virtual bool readLine(Kiv::String& line) {
        (void)line;
        return false;
    }
    virtual ~IConsole() = default;
    virtual void runStarted() = 0;
    virtual void runEnded() = 0;
    virtual void flush() {}
    // True when a person types the lines while watching the run (a terminal):
    // lines typed during a run are then served at once, and the end of the
    // input ends the run as quit does. Otherwise (a script, a pipe) the lines
    // keep their order: during a run only "break" is served at once, the rest
    // waits until the run has ended.
    virtual bool isInteractive() const { return false; }
    // Ends a readLine that waits for the user: it returns false from now on,
    // until the next runStarted(). Called from any thread by an engine that
    // shuts down while its interpreter may wait for input.
    virtual void closeInput() {}
};

}  // namespace Tolvan
