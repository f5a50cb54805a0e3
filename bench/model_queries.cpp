// The model over a design of 10^5 signals: lookups by ID, creation by name,
// rebinding, and what a transition query through the model adds to the reader.

#include "ViewerFakes.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Osk_Model;

namespace {

// Each of the 100 scopes holds kSignals / 100 = 1000 signals, and names() splits an index with i /
// 1000 and i % 1000, so the two agree only while kSignals stays 100000.
constexpr int kSignals = 100000;
constexpr int64_t kNs = 1000000;

// A result file of kSignals one-bit signals in 100 scopes, with a busy clock.
const std::string& designPath() {
    // The lambda runs once per process, on the first call, so the file is written once and every
    // fixture after that reuses the same path.
    static const std::string path = [] {
        std::string p = "/tmp/osk_bench_model_design.wdb";
        Tolvan::WdbWriter writer(p);
        writer.setPrecision(0);
        writer.beginScope("top");
        std::vector<Tolvan::WdbWriter::SignalId> ids;
        for (int s = 0; s < 100; ++s) {
            writer.beginScope("s" + std::to_string(s));
            for (int i = 0; i < kSignals / 100; ++i)
                ids.push_back(writer.addSignal("sig" + std::to_string(i), writer.logicType()));
            writer.endScope();
        }
        const auto clk = writer.addSignal("clk", writer.logicType());
        writer.endScope();
        // The clock changes every 5 ns, 10^6 times. Its last change is at 999999 * 5 = 4999995 ns,
        // which lies just under the latest time set below.
        for (int i = 0; i < 1000000; ++i)
            writer.appendLogic(clk, i * 5 * kNs, i % 2 ? "1" : "0");
        // Each signal gets a single value at time 0, so every signal named by names() has data.
        for (std::size_t i = 0; i < ids.size(); ++i)
            writer.appendLogic(ids[i], 0, "0");
        writer.setLatestTime(5000000 * kNs);
        writer.finish();
        return p;
    }();
    return path;
}

// The members are built in order, so databases can take factory and liaison, which are declared
// before it.
struct Fixture {
    OskTest::RecordingFileFactory factory;
    OskTest::RecordingLiaison liaison;
    OskTest::RecordingConsole console;
    DatabaseList databases{factory, liaison};
    IDatabase* database;
    std::unique_ptr<Model> model;

    Fixture()
        : database(StaticDatabase::getInstance(designPath())) {
        databases.addDatabase(database);
        model = std::make_unique<Model>(databases, console);
    }
    // The model is built over databases, so it is destroyed before the database is closed.
    ~Fixture() {
        model.reset();
        database->close();
    }
    Osk_Common::StringArray names() const {
        Osk_Common::StringArray all;
        for (int i = 0; i < kSignals; ++i)
            all.add("/top/s" + std::to_string(i / 1000) + "/sig" + std::to_string(i % 1000));
        return all;
    }
};

// Creates one million dividers in a configuration, then times lookups by ID.
void BM_GetWVDataObjectOfAMillion(benchmark::State& state) {
    Configuration config("c");
    std::vector<int> ids;
    for (int i = 0; i < 1000000; ++i) {
        WVDataObject* obj = WVDataObjectFactory::getInstance().create("divider");
        config.addWVObject(obj);
        ids.push_back(obj->getObjectID());
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(config.getWVDataObject(ids[i]));
        // The step 7919 is coprime with 10^6, because it is divisible by neither 2 nor 5. The
        // lookups therefore jump through the IDs and reach every one of them before any repeats.
        i = (i + 7919) % ids.size();
    }
}
BENCHMARK(BM_GetWVDataObjectOfAMillion);

// Building the fixture and the names is paused, so only the creation of the 10^5 objects by name
// is timed.
void BM_CreateWVObjectsByName(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        const Osk_Common::StringArray names = f.names();
        std::vector<int> ids;
        state.ResumeTiming();
        f.model->createWVObject(names, ids);
        benchmark::DoNotOptimize(ids.data());
        state.PauseTiming();
        // createWVObject appends one ID for each name it finds, so a short vector means some names
        // were not resolved.
        if (ids.size() != static_cast<std::size_t>(kSignals))
            state.SkipWithError("not every signal was found");
        f.model.reset();  // teardown not timed
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSignals);
}
// Iterations(3) keeps the run short, because each iteration builds the model of the whole design.
BENCHMARK(BM_CreateWVObjectsByName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebindConfiguration(benchmark::State& state) {
    Fixture f;
    std::vector<int> ids;
    // Each created object is then added to the configuration, so the rebind below has 10^5 objects
    // to rebind.
    f.model->createWVObject(f.names(), ids);
    for (int id : ids)
        f.model->addWVObject(f.model->getWVDataObject(id), nullptr, 0);
    IDbRef* ref = f.model->getDbRefList().getAutoDbRef();
    for (auto _ : state) {
        ref->setDatabase(f.database);  // disconnect and connect: two rebinds of everything
    }
    state.SetItemsProcessed(state.iterations() * kSignals * 2);
}
BENCHMARK(BM_RebindConfiguration)->Unit(benchmark::kMillisecond);

// Reads the same clock object over the same range and resolution, either through the model or
// straight from the reader, so the difference between the two benchmarks is what the model adds.
void transitions(benchmark::State& state, bool throughModel) {
    Fixture f;
    const int id = f.model->createWVObject("/top/clk");
    WVDataObject* obj = f.model->getWVDataObject(id);
    const Tolvan::IDataObj* data = dynamic_cast<WVBridgeData*>(obj)->getDataObject();
    Tolvan::IReader* reader = f.database->getReader();
    std::vector<Tolvan::Transition> out;
    const int64_t end = 5000000 * kNs;
    // The resolution is 5e12 / 1000 = 5e9, which is 5 us. With a clock change every 5 ns, each
    // step spans about 1000 changes.
    const int64_t resolution = end / 1000;  // 2000 pixels, two pixels per step
    for (auto _ : state) {
        if (throughModel)
            f.model->getTransitions(obj, 0, end, resolution, Tolvan::ValueFormat(), out);
        else
            reader->getTransitions(data, 0, end, resolution, Tolvan::ValueFormat(), out);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_TransitionsFromTheReader(benchmark::State& state) {
    transitions(state, false);
}
void BM_TransitionsThroughTheModel(benchmark::State& state) {
    transitions(state, true);
}
BENCHMARK(BM_TransitionsFromTheReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionsThroughTheModel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
