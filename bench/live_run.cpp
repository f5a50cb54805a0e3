// A live run of 10^7 transitions on the replay engine: how fast the engine
// records, and how much memory the live data hold per transition (the live
// result spills full blocks to its temporary file).

#include <Tolvan/ISimulationControl.h>
#include <Tolvan/VelkTcl.h>
#include <Tolvan/WdbWriter.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSignals = 1000;
constexpr int64_t kPerSignal = 10000;  // 10^7 transitions in all
constexpr int64_t kStepFs = 1000000;   // 1 ns

// A design of clocks and counters whose every value differs from the last.
std::string makeSource(const fs::path& dir) {
    const std::string path = (dir / "big.wdb").string();
    if (fs::exists(path))
        return path;
    Tolvan::WdbWriter w(path, true);
    const auto logic = w.logicType();
    const auto byte = w.vectorType(7, 0);
    std::vector<Tolvan::WdbWriter::SignalId> ids;
    w.beginScope("top");
    for (int s = 0; s < kSignals; ++s)
        ids.push_back(
            w.addSignal((s % 2 ? "count" : "clk") + std::to_string(s), s % 2 ? byte : logic));
    w.endScope();
    for (int64_t i = 0; i < kPerSignal; ++i) {
        for (int s = 0; s < kSignals; ++s) {
            const int64_t t = i * kStepFs + s;
            if (s % 2)
                w.appendNumber(ids[static_cast<size_t>(s)], t, static_cast<uint64_t>(i));
            else
                w.appendLogic(ids[static_cast<size_t>(s)], t, i % 2 ? "1" : "0");
        }
    }
    w.finish();
    return path;
}

void BM_LiveRun(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "osk_bench_live_run";
    fs::create_directories(dir);
    const std::string source = makeSource(dir);
    size_t bytes = 0;
    for (auto _ : state) {
        Tolvan::VelkTcl engine(source + " -dir " + dir.string(), "", nullptr, false, false,
                               nullptr);
        if (!engine.startEngineProcess("", true)) {
            state.SkipWithError("the engine did not start");
            return;
        }
        engine.getSimulationControl()->runContinue();
        bytes = engine.getLiveMemoryBytes();
        engine.getSimulationControl()->quit(false, true);
    }
    const double transitions = static_cast<double>(kSignals) * static_cast<double>(kPerSignal);
    state.counters["transitions"] = transitions;
    state.counters["live_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_transition"] = static_cast<double>(bytes) / transitions;
    state.counters["transitions_per_s"] =
        benchmark::Counter(transitions, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LiveRun)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
