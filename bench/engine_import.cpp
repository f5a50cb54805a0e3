// VCD import throughput. The dump comes from ENGINE_VCD (bench/run_engine.sh
// makes it with Icarus Verilog); the result goes beside it.

#include <Tolvan/VcdImport.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void BM_ImportVcd(benchmark::State& state) {
    const char* vcd = std::getenv("ENGINE_VCD");
    if (!vcd) {
        state.SkipWithError("ENGINE_VCD names no dump");
        return;
    }
    const std::string out = std::string(vcd) + ".wdb";
    uint64_t bytes = 0, transitions = 0;
    for (auto _ : state) {
        Tolvan::VcdImportResult r = Tolvan::importVcd(vcd, out);
        bytes += r.bytes;
        transitions += r.transitions;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["transitions"] = static_cast<double>(transitions);
}
BENCHMARK(BM_ImportVcd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
