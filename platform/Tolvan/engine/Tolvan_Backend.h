#pragma once
// What the engine drives: a simulation that advances in simulated time and
// records what happens into the live result of the run. The replay of a
// recorded design is one back end; a real simulator is another. The engine
// calls a back end on its own thread only; interrupt() excepted.

#include <cstdint>
#include <limits>
#include <string>

namespace Tolvan {

class WdbWriter;

namespace Engine {

class VcdDump;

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
