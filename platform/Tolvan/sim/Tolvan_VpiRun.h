#pragma once
// A simulation on a real simulator that has our VPI module loaded: the child
// process, the channel to the module, and the decoding of what it sends into
// the live result. Used from the engine's thread only.

#include "engine/Tolvan_Backend.h"
#include "sim/Tolvan_ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tolvan {

class WdbWriter;

namespace Sim {

class VpiRun final : public Engine::Backend {
public:
    // Why the simulation is no longer running.
    struct Stop {
        enum Kind { Stopped, Finished, Ended } kind = Stopped;
        int reason = 0;     // of Stopped: OSK_VPI_STOP_*
        int64_t time = 0;   // femtoseconds
        std::string where;  // of a $stop: "file:line in scope"; of Ended: how
    };

    explicit VpiRun(Engine::Output& output);
    ~VpiRun() override;  // kills and reaps the simulator
    VpiRun(const VpiRun&) = delete;
    VpiRun& operator=(const VpiRun&) = delete;

    // The folder holding the module "osk_live.vpi": beside our library.
    static std::string moduleDir();
    static std::string modulePath() { return moduleDir() + "/osk_live.vpi"; }

    // Starts `argv` and receives the design's hierarchy; the simulator then
    // waits at time 0. Throws std::runtime_error with the reason when it
    // cannot; the simulator's own messages have gone to the output by then.
    void open(const std::vector<std::string>& argv);
    // The design's name: its first top scope.
    const std::string& topName() const { return m_firstTop; }
    // The decimal exponent of the simulator's tick in femtoseconds.
    int precision() const { return m_precision; }

    void declare(WdbWriter& live) override;
    int64_t endTime() const override { return kNoEnd; }
    int64_t advance(int64_t limit, WdbWriter& live) override;
    int64_t tick() const override { return m_scale; }
    bool atEnd() const override { return m_ended; }
    std::string failure() const override { return m_failure; }
    // A new simulator process from time 0, after the old one is ended and
    // reaped; the live result starts again empty.
    void restart(WdbWriter& live) override;
    void awaitData() override;
    int64_t pause(int64_t now, WdbWriter& live) override;
    bool stoppedByDesign(std::string& detail) override;
    void end(WdbWriter& live) override;

private:
    struct Var {
        uint32_t signal = 0;  // in the live result
        uint8_t kind = 0;
        uint32_t width = 0;
        uint32_t words = 0;
    };

    void spawn();
    // Records what arrives within `wait` (inside the writer's batch once
    // declared); true with `stop` once the simulator stopped, finished or ended.
    bool pump(std::chrono::milliseconds wait, Stop& stop);
    void runFor(int64_t femtoseconds);
    void runAll();
    void requestBreak();  // the simulator stops at its next value change or time step
    // Ends the simulator (within a bound; then it is killed), recording what it sent.
    void finish();
    // Waits for the hierarchy (and, on a restart, the values at time 0).
    void awaitStart(const char* what);
    void sendCommand(const void* data, size_t size);
    // Reads what is there (waiting up to `wait` for the first bytes); false at the end of the data.
    bool readData(std::chrono::milliseconds wait);
    void readOutput(int& fd, bool error);
    // Decodes complete records; true with `stop` at a stop record.
    bool decode(Stop& stop, bool& haveStop);
    bool endedStop(Stop& stop);
    void reportDeath(const Stop& stop);  // the simulator died: said once, kept as the failure

    Engine::Output& m_output;
    ChildProcess m_child;
    std::vector<std::string> m_argv;
    std::vector<uint8_t> m_in;  // data received and not yet decoded
    size_t m_pos = 0;           // first byte of m_in not decoded
    std::vector<uint8_t> m_packed;
    std::vector<Var> m_vars;
    WdbWriter* m_writer = nullptr;  // the engine's; null until declared
    int m_precision = 0;
    int64_t m_scale = 1;   // femtoseconds per tick
    int64_t m_time = 0;    // of the simulator, femtoseconds
    bool m_ready = false;  // the hierarchy has been received
    bool m_ended = false;  // the simulator has finished or ended
    bool m_finishSeen = false;
    bool m_restarting = false;
    bool m_running = false;        // a run command is under way
    bool m_awaitingStart = false;  // the stop at time 0 has not come yet
    std::string m_designStop;      // why the design stopped the last run, until asked
    std::string m_failure;         // how the simulator ended, when it died
    // The hierarchy as received, declared once complete.
    struct Decl {
        int kind;  // +1 scope, -1 upscope, 0 var, 2 array (its elements follow)
        std::string a, b;
        uint8_t varKind = 0, flags = 0;
        int32_t left = 0, right = 0;
        uint32_t width = 0;
    };
    std::vector<Decl> m_decls;
    size_t m_arrayAt = 0;      // the last array's place in m_decls
    size_t m_elementsDue = 0;  // its elements still to come
    std::string m_firstTop;
};

}  // namespace Sim
}  // namespace Tolvan
