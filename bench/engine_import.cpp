// VCD import throughput, and queries on the imported file. The dump comes from
// ENGINE_VCD (bench/run_engine.sh makes it with the simulators); the result
// goes beside it. With ENGINE_WDB naming an imported file, the query
// benchmarks open it and draw the first 40 signals of its tree at 2000 pixels.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VcdImport.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPixels = 2000;
constexpr size_t kRows = 40;

void BM_ImportVcd(benchmark::State& state) {
    const char* vcd = std::getenv("ENGINE_VCD");
    if (!vcd) {
        state.SkipWithError("ENGINE_VCD names no dump");
        return;
    }
    const std::string out = std::string(vcd) + ".wdb";
    const char* threads = std::getenv("ENGINE_THREADS");  // default: one per core
    uint64_t bytes = 0, transitions = 0;
    for (auto _ : state) {
        Tolvan::VcdImportResult r = Tolvan::importVcd(
            vcd, out, Tolvan::VcdProgress(),
            threads ? static_cast<unsigned>(std::strtoul(threads, nullptr, 10)) : 0);
        bytes += r.bytes;
        transitions += r.transitions;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["transitions"] = static_cast<double>(transitions);
}
BENCHMARK(BM_ImportVcd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

const char* importedFile() {
    return std::getenv("ENGINE_WDB");
}

void BM_QueryOpen(benchmark::State& state) {
    if (!importedFile()) {
        state.SkipWithError("ENGINE_WDB names no file");
        return;
    }
    for (auto _ : state) {
        Tolvan::StaticSimClient client(importedFile());
        benchmark::DoNotOptimize(client.getReader()->getTopScope());
    }
}
BENCHMARK(BM_QueryOpen)->Unit(benchmark::kMillisecond);

// The first signals of the tree, scopes walked depth first.
struct Rows {
    Tolvan::StaticSimClient client{importedFile()};
    Tolvan::IReader& reader = *client.getReader();
    std::vector<const Tolvan::IDataObj*> rows;
    int64_t end = reader.getLatestTime();
    Rows() {
        std::vector<const Tolvan::IScope*> stack{reader.getTopScope()};
        while (!stack.empty() && rows.size() < kRows) {
            const Tolvan::IScope* s = stack.back();
            stack.pop_back();
            for (int i = 0; i < s->getNumSignals() && rows.size() < kRows; ++i)
                rows.push_back(s->getSignal(i));
            for (int i = s->getNumChildren(); i-- > 0;)
                stack.push_back(s->getChild(i));
        }
    }
};

// 40 rows over the whole time range (zoomed out) or a thousandth of it.
void BM_QueryRows(benchmark::State& state) {
    if (!importedFile()) {
        state.SkipWithError("ENGINE_WDB names no file");
        return;
    }
    static Rows r;
    const int64_t span = state.range(0) ? std::max<int64_t>(r.end / 1000, kPixels) : r.end;
    std::mt19937_64 rng(5);
    std::vector<Tolvan::Transition> out;
    size_t total = 0;
    for (auto _ : state) {
        const int64_t start =
            span < r.end ? static_cast<int64_t>(rng() % static_cast<uint64_t>(r.end - span)) : 0;
        for (const Tolvan::IDataObj* obj : r.rows) {
            r.reader.getTransitions(obj, start, start + span, 2 * span / kPixels,
                                    Tolvan::ValueFormat(), out);
            total += out.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows"] = static_cast<double>(r.rows.size());
}
BENCHMARK(BM_QueryRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
