// A live run of the user's own design on Icarus Verilog: 10^7 value changes
// (bench/live_vpi_design.v), and a SystemVerilog test bench with automatic
// functions (bench/live_vpi_sv_design.sv), recorded live through our VPI
// module, each against the same vvp run writing its own VCD with $dumpvars; the memory of the live
// data per transition; and value queries of the growing data while the run goes on, against the
// same queries on the finished result file.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/IcarusCompile.h>
#include <Tolvan/SimulatorBackends.h>
#include <Tolvan/StaticSimClient.h>
#include <Tolvan/VelkTcl.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kCounters = 1000;
constexpr int64_t kCycles = 10000;  // 1002 changes a cycle: about 10^7 in all
constexpr int64_t kChanges = kCycles * (kCounters + 2);
constexpr int64_t kEndFs = kCycles * 10 * 1000000;  // 10 ns a cycle

fs::path benchDir() {
    const fs::path dir = fs::temp_directory_path() / "osk_bench_live_vpi";
    fs::create_directories(dir);
    return dir;
}

// The two designs: plain Verilog counters, and a SystemVerilog test bench
// with automatic functions and tasks, a named event and escaped names.
struct Design {
    const char* source;      // in bench/
    const char* name;        // of the compiled files and the dump
    const char* generation;  // iverilog's -g
    int64_t changes;
};
const Design kCounterDesign = {"live_vpi_design.v", "counters", "", kChanges};
const Design kTestBenchDesign = {"live_vpi_sv_design.sv", "sv_bench", "2012",
                                 kCycles * 506};  // about 506 a cycle

// The design compiled once, with or without its own dump.
std::string compiled(bool withVcd, const Design& design = kCounterDesign) {
    const fs::path dir = benchDir();
    const std::string stem = std::string(design.name) + (withVcd ? "_dumping" : "_live");
    const std::string vvp = (dir / (stem + ".vvp")).string();
    if (fs::exists(vvp))
        return vvp;
    Tolvan::IcarusCompileOptions options;
    options.sources = {std::string(OSK_TEST_DATA_DIR) + "/../../bench/" + design.source};
    options.generation = design.generation;
    if (withVcd)
        options.defines = {"OSK_VCD=\"" + (dir / (std::string(design.name) + ".vcd")).string() +
                           "\""};
    std::string messages;
    if (!Tolvan::compileVerilog(options, vvp, messages))
        return std::string();
    return vvp;
}

bool runVvp(const std::string& vvp) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "vvp", flag = "-n", design = vvp;
    char* argv[] = {program.data(), flag.data(), design.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "vvp", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The same simulation writing its VCD with $dumpvars: the baseline.
void vvpWritingVcd(benchmark::State& state, const Design& design) {
    const std::string vvp = compiled(true, design);
    if (vvp.empty()) {
        state.SkipWithError("the design did not compile");
        return;
    }
    for (auto _ : state)
        if (!runVvp(vvp))
            state.SkipWithError("vvp failed");
    state.counters["changes"] = static_cast<double>(design.changes);
    state.counters["vcd_bytes"] =
        static_cast<double>(fs::file_size(benchDir() / (std::string(design.name) + ".vcd")));
}
void BM_VvpWritingVcd(benchmark::State& state) {
    vvpWritingVcd(state, kCounterDesign);
}
BENCHMARK(BM_VvpWritingVcd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_SvVvpWritingVcd(benchmark::State& state) {
    vvpWritingVcd(state, kTestBenchDesign);
}
BENCHMARK(BM_SvVvpWritingVcd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The live run: vvp with our module, every change recorded into the live data.
void liveRun(benchmark::State& state, const Design& design) {
    const std::string vvp = compiled(false, design);
    if (vvp.empty()) {
        state.SkipWithError("the design did not compile");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        Tolvan::VelkTcl engine(vvp + " -dir " + benchDir().string(), "", nullptr, false, false,
                               &Tolvan::simulatorBackends());
        if (!engine.startEngineProcess("", true)) {
            state.SkipWithError("the engine did not start");
            return;
        }
        engine.getSimulationControl()->runContinue();
        bytes = engine.getLiveMemoryBytes();
        state.PauseTiming();
        engine.shutDown();  // writes the result file: not part of the run
        state.ResumeTiming();
    }
    state.counters["changes"] = static_cast<double>(design.changes);
    state.counters["bytes_per_transition"] =
        static_cast<double>(bytes) / static_cast<double>(design.changes);
}
void BM_LiveRunOnIcarus(benchmark::State& state) {
    liveRun(state, kCounterDesign);
}
BENCHMARK(BM_LiveRunOnIcarus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_SvLiveRunOnIcarus(benchmark::State& state) {
    liveRun(state, kTestBenchDesign);
}
BENCHMARK(BM_SvLiveRunOnIcarus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One value query at a random time of a random counter.
template <typename Latest>
void query(benchmark::State& state, const Tolvan::IReader& reader, Latest latest) {
    std::vector<const Tolvan::IDataObj*> counters;
    for (int i = 0; i < kCounters; i += 97)
        counters.push_back(
            reader.findDataObject("/bench/counter[" + std::to_string(i) + "]/count"));
    std::mt19937_64 random(7);
    Tolvan::Value value;
    for (auto _ : state) {
        const int64_t end = std::max<int64_t>(latest(), 1);
        const int64_t time = static_cast<int64_t>(random() % static_cast<uint64_t>(end));
        reader.getValue(counters[random() % counters.size()], time,
                        Tolvan::ValueFormat(Tolvan::RadixHexadecimal, 0, false), value);
        benchmark::DoNotOptimize(value);
    }
}

void BM_QueryWhileRunning(benchmark::State& state) {
    const std::string vvp = compiled(false);
    Tolvan::VelkTcl engine(vvp + " -dir " + benchDir().string(), "", nullptr, false, false,
                           &Tolvan::simulatorBackends());
    if (vvp.empty() || !engine.startEngineProcess("", true)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    Tolvan::IReader* reader = engine.getReader();
    std::thread run([&] { engine.getSimulationControl()->runContinue(); });
    query(state, *reader, [reader] { return reader->getLatestTime(); });
    state.counters["reached_fs"] = static_cast<double>(reader->getLatestTime());
    engine.getSimulationControl()->runBreak();
    run.join();
    engine.shutDown();
}
BENCHMARK(BM_QueryWhileRunning)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_QueryStaticResult(benchmark::State& state) {
    const std::string result = (benchDir() / "bench_live.wdb").string();
    if (!fs::exists(result)) {
        state.SkipWithError("no result file: run BM_LiveRunOnIcarus first");
        return;
    }
    Tolvan::StaticSimClient client(result);
    query(state, *client.getReader(), [] { return kEndFs; });
}
BENCHMARK(BM_QueryStaticResult)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
