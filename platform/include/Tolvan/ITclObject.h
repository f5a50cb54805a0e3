#pragma once
// The Tcl host of a run: starts the engine and runs the command interpreter.

#include <Kiv/StringBase.h>
#include <Tolvan/Export.h>
#include <Tolvan/Value.h>

namespace Tolvan {

class IReader;
class ISimulationControl;

class TOLVAN_API ITclObject {
public:
    virtual ~ITclObject() = default;

    // Starts the engine; false when it cannot. The log is written unless noLog.
    virtual bool startEngineProcess(const Kiv::String& logFile, bool noLog) = 0;
    // Runs the interpreter on the calling thread until it ends: the script (a
    // file path, or null) first, then the console's input. Throws
    // Orvo::EndOfInputException when the input ends, Orvo::InterruptException
    // when shut down.
    virtual void startTcl(const char* appName, const char* script, const char* reserved) = 0;
    virtual void saveCommandLineToLog() = 0;
    // Makes `control` the control that commands call, and returns the engine's own.
    virtual ISimulationControl* changeSimControl(ISimulationControl* control) = 0;
    virtual ISimulationControl* getSimulationControl() const = 0;
    // The live reader of the run; null before the engine started.
    virtual IReader* getReader() const = 0;
    // Stops the interpreter and the engine; safe from any thread.
    virtual void shutDown() = 0;
    virtual void setRadix(Radix radix) = 0;
};

}  // namespace Tolvan
