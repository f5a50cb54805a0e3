// Opening a result file and querying a signal of 10^8 transitions: windows
// fully zoomed out and zoomed in at 2000 pixels, values and next edges. The
// file is made once under ENGINE_DATA_DIR (default: the working folder).

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/WdbWriter.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int64_t kTransitions = 100000000;
constexpr int64_t kStep = 1000;  // fs between transitions of the clock
constexpr int kPixels = 2000;

std::string dataFile() {
    const char* dir = std::getenv("ENGINE_DATA_DIR");
    return std::string(dir ? dir : ".") + "/engine_query_1e8.wdb";
}

// A clock of 10^8 transitions, and a counter beside it that changes every 16
// clock edges, so that the file also holds data the clock's blocks do not.
const std::string& ensureFile() {
    static const std::string path = [] {
        std::string p = dataFile();
        if (std::ifstream(p).good())
            return p;
        Tolvan::WdbWriter w(p);
        w.setPrecision(0);
        auto logic = w.logicType();
        auto vec = w.vectorType(31, 0);
        w.beginScope("top");
        auto clk = w.addSignal("clk", logic);
        auto cnt = w.addSignal("count", vec);
        w.endScope();
        Tolvan::WdbWriter::Batch batch(w);
        const uint8_t zero = 2, one = 3;
        for (int64_t i = 0; i < kTransitions; ++i) {
            w.appendPackedLogic(clk, i * kStep, (i & 1) ? &one : &zero);
            if (i % 16 == 0)
                w.appendNumber(cnt, i * kStep, static_cast<uint64_t>(i / 16));
        }
        w.setLatestTime(kTransitions * kStep);
        w.finish();
        return p;
    }();
    return path;
}

void BM_Open(benchmark::State& state) {
    const std::string& path = ensureFile();
    for (auto _ : state) {
        Tolvan::StaticSimClient client(path);
        benchmark::DoNotOptimize(client.getReader()->getTopScope());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

struct Fixture {
    Tolvan::StaticSimClient client{ensureFile()};
    Tolvan::IReader& reader = *client.getReader();
    const Tolvan::IDataObj* clk = reader.findDataObject("/top/clk");
    const Tolvan::IDataObj* count = reader.findDataObject("/top/count");
    int64_t end = reader.getLatestTime();
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The renderer asks with twice the time of a pixel for logic rows.
void BM_WindowZoomedOut(benchmark::State& state) {
    Fixture& f = fixture();
    const auto* obj = state.range(0) ? f.count : f.clk;
    std::vector<Tolvan::Transition> out;
    for (auto _ : state) {
        f.reader.getTransitions(obj, 0, f.end, 2 * f.end / kPixels, Tolvan::ValueFormat(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["transitions"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WindowZoomedOut)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 2000 pixels of one transition each, at random places of the signal.
void BM_WindowZoomedIn(benchmark::State& state) {
    Fixture& f = fixture();
    const auto* obj = state.range(0) ? f.count : f.clk;
    std::vector<Tolvan::Transition> out;
    std::mt19937_64 rng(7);
    const int64_t span = kPixels * kStep;
    for (auto _ : state) {
        int64_t start = static_cast<int64_t>(rng() % static_cast<uint64_t>(f.end - span));
        f.reader.getTransitions(obj, start, start + span, 2 * kStep / 2, Tolvan::ValueFormat(),
                                out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["transitions"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WindowZoomedIn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Value(benchmark::State& state) {
    Fixture& f = fixture();
    std::mt19937_64 rng(11);
    Tolvan::Value v;
    for (auto _ : state) {
        f.reader.getValue(f.count, static_cast<int64_t>(rng() % static_cast<uint64_t>(f.end)),
                          Tolvan::ValueFormat(), v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Value)->Unit(benchmark::kMicrosecond);

void BM_NextEdge(benchmark::State& state) {
    Fixture& f = fixture();
    std::mt19937_64 rng(13);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.reader.getNextTransitionTime(
            f.clk, static_cast<int64_t>(rng() % static_cast<uint64_t>(f.end))));
}
BENCHMARK(BM_NextEdge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
