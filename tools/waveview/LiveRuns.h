#pragma once
// The start of a live run, the same in both programs: which sources, which
// simulator, which options, where the result goes. Verilog sources are
// compiled with iverilog and VHDL sources analysed and elaborated with GHDL
// before the run; the engine then runs the design on the simulator.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Osk_Model {
class IDatabase;
class IDatabaseList;
class SimulationHost;
}  // namespace Osk_Model

namespace Waveview {

// What a file given to a live run is, by its extension, whatever its case:
// Verilog (.v, .sv, .vh, .svh, .vl), VHDL (.vhd, .vhdl, .vho, .vht), or
// something the engine runs as it is ("sample", a .wdb, a .vcd, a .vvp,
// ghdl:UNIT).
enum class SourceKind { Verilog, Vhdl, Other };
SourceKind sourceKindOf(const std::string& path);

// Why a run could not start, in one line.
struct LiveRunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A live run as the user asks for it.
struct LiveRunRequest {
    // "sample", a result file (.wdb) or a VCD to replay; a .vvp compiled by
    // iverilog; ghdl:UNIT of a work library; or Verilog or VHDL sources.
    std::vector<std::string> sources;
    std::string top;      // the top module or unit; names the result TOP_live.wdb
    std::string dir;      // the folder of the result, made when missing; empty: this folder
    std::string log;      // the run's log file; empty: none
    bool follow = false;  // the VCD is followed as a running simulator writes it
    // iverilog: include folders, "MACRO[=VALUE]" defines, the generation ("2012").
    std::vector<std::string> includeDirs, defines;
    std::string generation;
    // GHDL: the standard ("08"), the work library's folder (made when
    // missing), the top unit's generics ("NAME=VALUE").
    std::string vhdlStandard, workdir;
    std::vector<std::string> generics;
};

// A run's design made ready: checked, the result folder made, and sources
// compiled (or analysed) into a temporary folder of its own that goes with
// this object; keep it until the run is over (a restart runs it again).
class LiveRunStart {
public:
    // Checks the request; throws LiveRunError.
    explicit LiveRunStart(LiveRunRequest request);
    ~LiveRunStart();
    LiveRunStart(const LiveRunStart&) = delete;
    LiveRunStart& operator=(const LiveRunStart&) = delete;

    const LiveRunRequest& request() const { return m_request; }
    // Verilog sources to compile, or VHDL sources to analyse, before the run.
    bool needsCompile() const { return m_kind != SourceKind::Other; }
    SourceKind kind() const { return m_kind; }
    // Compiles (iverilog) or analyses and elaborates (GHDL) the sources;
    // `messages` gets what the tools printed, as they printed it. Throws
    // LiveRunError "the design could not be compiled" (and the like) when
    // they failed. May take long: call it off a window's thread.
    void compile(std::string& messages);
    // What the engine runs: the first source, the compiled design or ghdl:UNIT.
    const std::string& design() const { return m_design; }
    // The run's command line for the simulation host.
    std::string commandLine() const;

private:
    std::string makeTemporaryFolder();

    LiveRunRequest m_request;
    SourceKind m_kind = SourceKind::Other;
    std::string m_design;
    std::string m_temporary;  // the folder of the compiled design; empty until made
    std::string m_workdir;    // GHDL's work library once analysed
};

// Starts a prepared run on `host`: prepares it with `commandLine` and
// `script`, starts its thread, waits through `waitStarted` (each program
// waits its own way; false: it did not start), and creates the live
// database in `databases`. Throws LiveRunError with the reason (the first of
// `startErrors()`, the engine's error lines, when given); the caller then
// abandons the run.
Osk_Model::IDatabase* startRun(Osk_Model::SimulationHost& host, Osk_Model::IDatabaseList& databases,
                               const std::string& commandLine, const std::string& script,
                               const std::function<bool()>& waitStarted,
                               const std::function<std::string()>& startErrors = nullptr);
// Closes a run's database once the run is over, without asking whether to quit it.
void closeRun(Osk_Model::SimulationHost& host, Osk_Model::IDatabase& database);
// Ends a run that failed to start or is given up: cleans up without
// converting its data and closes its database. Throws nothing.
void abandonRun(Osk_Model::SimulationHost& host);

}  // namespace Waveview
