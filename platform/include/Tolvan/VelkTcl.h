#pragma once
// The Tcl host of a run on the built-in simulation engine.

#include <Tolvan/Export.h>
#include <Tolvan/ITclObject.h>

#include <cstddef>
#include <memory>
#include <string>

namespace Tolvan {

class BackendFactory;
class IConsole;

// The engine replays a recorded design in simulated time: the built-in sample
// ("sample"), a result file (".wdb") or a value change dump (".vcd"); a real
// simulator's run and a followed dump come from the back end factory it is
// given (Tolvan::simulatorBackends(), <Tolvan/SimulatorBackends.h>). The run
// is recorded into "<design name>_live.wdb" in the working folder, or in the
// folder given with "-dir <folder>"; that is the live reader's data file, and
// it is written when the run quits or the engine shuts down. "-pace <time>"
// paces the replay at that much simulated time per second of wall time.
// Commands and the time syntax: see Tolvan_VelkTcl.cpp.
class TOLVAN_API VelkTcl : public ITclObject {
public:
    // commandLine names what to simulate and the options of the run; `second`
    // holds more options, read after those of the command line. The console
    // (may be null) is not owned. With `interactive`, the result of each
    // command is printed; with `batch`, only the script runs and the console's
    // input is not read. `simulators` (not owned; outlives this) makes the
    // back ends of the designs the engine does not replay; null: recordings
    // only.
    VelkTcl(const std::string& commandLine, const std::string& second, IConsole* console,
            bool interactive, bool batch, const BackendFactory* simulators);
    ~VelkTcl() override;
    VelkTcl(const VelkTcl&) = delete;
    VelkTcl& operator=(const VelkTcl&) = delete;

    bool startEngineProcess(const Kiv::String& logFile, bool noLog) override;
    void startTcl(const char* appName, const char* script, const char* reserved) override;
    void saveCommandLineToLog() override;
    ISimulationControl* changeSimControl(ISimulationControl* control) override;
    ISimulationControl* getSimulationControl() const override;
    IReader* getReader() const override;
    void shutDown() override;
    void setRadix(Radix radix) override;
    // changeSimControl(null) installs the engine's own control again.

    // Memory held by the live data of the run, in bytes (for benchmarks).
    size_t getLiveMemoryBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Tolvan
