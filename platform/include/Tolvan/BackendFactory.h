#pragma once
// How the built-in engine is given the back ends it does not hold itself.
// The engine replays recordings on its own (the sample, a result file, a
// VCD); a simulator's run or a followed dump comes from a factory its caller
// passes in (<Tolvan/SimulatorBackends.h> has the library's), so that the
// engine knows no simulator.

#include <Tolvan/Export.h>

#include <memory>
#include <string>

namespace Tolvan {

namespace Engine {
class Backend;
class Output;
struct EngineOptions;
}  // namespace Engine

class TOLVAN_API BackendFactory {
public:
    virtual ~BackendFactory() = default;

    // The back end that simulates `options.design`, its hierarchy known and
    // ready to declare; null when the design is none of this factory's (the
    // engine then replays it). Sets `stem`, the name of the run's result
    // ("<stem>_live.wdb"), and `precision`, the decimal exponent of the back
    // end's time unit in femtoseconds. Throws std::runtime_error with the
    // reason when the design is this factory's but cannot be simulated; the
    // back end prints to `output`, which outlives it. Called on the thread
    // that starts the engine.
    virtual std::unique_ptr<Engine::Backend> open(const Engine::EngineOptions& options,
                                                  Engine::Output& output, std::string& stem,
                                                  int& precision) const = 0;
};

}  // namespace Tolvan
