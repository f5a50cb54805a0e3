#pragma once
// What the engine drives: a simulation that advances in simulated time and
// records what happens into the live result of the run. The replay of a
// recorded design is the engine's own back end; the others (a real simulator,
// a followed dump) live in sim/ and are made by the BackendFactory the engine
// is given (<Tolvan/BackendFactory.h>). The engine calls a back end on its
// own thread only; interrupt() excepted.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Tolvan {

class WdbWriter;

namespace Engine {

class VcdDump;

// Where the engine's and its back ends' messages go: the console and the log
// of the run.
class Output {
public:
    virtual void print(const std::string& text) = 0;
    virtual void printError(const std::string& text) = 0;

protected:
    virtual ~Output() = default;
};

// What a run simulates and how; the engine and the back end factory read it.
struct EngineOptions {
    // "sample", a ".wdb" or a ".vcd" path to replay; a ".vvp" compiled by
    // iverilog, or "ghdl:<unit>", to simulate on that simulator
    std::string design;
    std::string top;        // names the result of a simulator's run; empty: its first top scope
    bool follow = false;    // the ".vcd" is followed as a simulator writes it, not replayed
    std::string outputDir;  // folder of the run's result; empty: the working folder
    int64_t pace = 0;       // simulated femtoseconds per second of wall time; 0: full speed
    double timeout = 0;     // seconds of wall time a run may take; 0: no bound
    // GHDL's: the VHDL standard ("08"), the work library's folder, and
    // generics of the top unit ("NAME=VALUE").
    std::string vhdlStandard, workdir;
    std::vector<std::string> generics;
};

class Backend {
public:
    // The end of a design whose end is not known ahead.
    static constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

    virtual ~Backend() = default;

    // Declares the design's hierarchy and precision in the live result;
    // called once, before the first advance().
    virtual void declare(WdbWriter& live) = 0;
    // The time of the design's last event when known ahead (a recording),
    // kNoEnd when not (a real simulator): runs end there at the latest.
    virtual int64_t endTime() const = 0;
    // Simulates from the time reached towards `limit` and appends every
    // transition on the way to `live` (inside a batch of the writer). Returns
    // the time reached: `limit`, or earlier when getting there would take long
    // (the engine calls again: between calls it hears breaks and other calls)
    // or when the design ended on the way.
    virtual int64_t advance(int64_t limit, WdbWriter& live) = 0;
    // The step of the simulation's time in femtoseconds: a run stops only at
    // a multiple of it (a simulator's precision); 1 when it stops anywhere.
    virtual int64_t tick() const { return 1; }
    // True when the design has nothing more to simulate.
    virtual bool atEnd() const = 0;
    // Once atEnd(): why, when the simulation did not end as the design ends
    // ("the simulator was killed by signal 9"); empty otherwise.
    virtual std::string failure() const { return std::string(); }
    // Back to time 0: ends the simulation so far, empties the live result
    // (WdbWriter::clearData) and records the new one from time 0 on.
    virtual void restart(WdbWriter& live) = 0;
    // The value change dump of the run; null when this back end cannot write one.
    virtual VcdDump* vcdDump() { return nullptr; }
    // True when the simulation runs on its own, as a simulator writing the
    // followed dump does: the engine then starts one run that lasts until the
    // back end ends, and refuses run, break and restart.
    virtual bool runsOnItsOwn() const { return false; }
    // Called from any thread when the engine shuts down, so that an advance()
    // that waits (on a simulator) returns promptly.
    virtual void interrupt() {}

    // A real simulator runs on its own between the engine's calls; these let
    // it take part. The replay needs none of them.
    //
    // Waits a little (bounded) until advance() has something to do; called
    // outside the writer's batch, so that readers are not held up meanwhile.
    virtual void awaitData() {}
    // A break: brings the simulation to a stop (bounded) and records what
    // came until then; returns the time reached.
    virtual int64_t pause(int64_t now, WdbWriter& live) {
        (void)live;
        return now;
    }
    // After advance() returned short of its limit: true, with the reason,
    // when the design itself stopped the run (a $stop).
    virtual bool stoppedByDesign(std::string& detail) {
        (void)detail;
        return false;
    }
    // The run is over: a simulator ends (within a bound) and what it sent
    // before is recorded; called once, before the result is written.
    virtual void end(WdbWriter& live) { (void)live; }
};

}  // namespace Engine
}  // namespace Tolvan
