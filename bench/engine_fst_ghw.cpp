// FST and GHW import throughput. The dumps come from ENGINE_FST and ENGINE_GHW
// (bench/run_fst_ghw.sh makes them with Icarus Verilog and vcd2fst, and with
// GHDL); the results go beside them.

#include <Tolvan/FstImport.h>
#include <Tolvan/GhwImport.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

template <typename Result, typename Import>
void importEach(benchmark::State& state, const char* variable, Import import) {
    const char* dump = std::getenv(variable);
    if (!dump) {
        state.SkipWithError((std::string(variable) + " names no dump").c_str());
        return;
    }
    const std::string out = std::string(dump) + ".wdb";
    uint64_t bytes = 0, transitions = 0;
    for (auto _ : state) {
        const Result r = import(dump, out);
        bytes += r.bytes;
        transitions += r.transitions;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["transitions"] = static_cast<double>(transitions);
}

void BM_ImportFst(benchmark::State& state) {
    importEach<Tolvan::FstImportResult>(
        state, "ENGINE_FST",
        [](const std::string& in, const std::string& out) { return Tolvan::importFst(in, out); });
}
BENCHMARK(BM_ImportFst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportGhw(benchmark::State& state) {
    importEach<Tolvan::GhwImportResult>(
        state, "ENGINE_GHW",
        [](const std::string& in, const std::string& out) { return Tolvan::importGhw(in, out); });
}
BENCHMARK(BM_ImportGhw)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
