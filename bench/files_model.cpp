// Saving and opening a wave configuration of 10^5 signals over a real result
// file, and the parts of opening measured apart: the XML parse alone and the
// look-ups of the signals by name in the database.
//
// The result file has 1000 scopes of 100 logic signals; the configuration
// holds every signal, in groups of 100, one signal in ten changed by the user
// (so it saves all its properties).

#include <Osk_Model/Configuration.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IBuilder.h>
#include <Osk_Model/IConsole.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/OskReader.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/WVDataObject.h>
#include <Osk_Model/ZAdiFileFactory.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Osk_Model;

constexpr int kScopes = 1000;
constexpr int kPerScope = 100;
constexpr int kSignals = kScopes * kPerScope;

class QuietLiaison : public IUserLiaison {
public:
    virtual ~QuietLiaison() = default;
    void showMessage(const StringBase&, const StringBase&) override {}
    bool askYesNo(const StringBase&, const StringBase&) override { return false; }
    int askChoice(const StringBase&, const StringBase&, const Osk_Common::StringArray&) override {
        return 2;
    }
    StringBase askOpenFileName(const StringBase&, const StringBase&, const StringBase&) override {
        return StringBase();
    }
};

class NoFiles : public ZAdiFileFactory {
public:
    virtual ~NoFiles() = default;
    void createWaveConfiguration(const StringBase&, bool) override {}
    void openWaveConfiguration(const StringBase&, bool) override {}
    IDatabase* openSimulation(const StringBase&, const TopModuleList*, bool) override {
        return nullptr;
    }
};

class QuietConsole : public IConsole {
public:
    void printText(const StringBase&) override { ++lines; }
    void runStarted() override {}
    void runEnded() override {}
    int lines = 0;
};

class NullBuilder : public IBuilder {
public:
    void processStartElement(const StringBase&, xercesc::AttributeList*) override {}
    void addProperty(const StringBase&) override {}
    void processEndElement(const StringBase&) override {}
};

std::string signalName(int i) {
    return "/chip/u" + std::to_string(i / kPerScope) + "/s" + std::to_string(i % kPerScope);
}

// The result file, the database over it, and a saved configuration of every
// signal; made once for all benchmarks.
struct Fixture {
    std::string folder;
    std::string database;
    std::string configuration;
    QuietLiaison liaison;
    NoFiles files;
    QuietConsole console;
    std::unique_ptr<DatabaseList> databases;
    IDatabase* db = nullptr;

    Fixture() {
        folder = (std::filesystem::temp_directory_path() /
                  ("osk_bench_files_model_" + std::to_string(::getpid())))
                     .string();
        std::filesystem::create_directories(folder);
        database = folder + "/chip.wdb";
        configuration = folder + "/all.wcfg";
        {
            Tolvan::WdbWriter w(database);
            w.setPrecision(3);
            const auto logic = w.logicType();
            std::vector<Tolvan::WdbWriter::SignalId> ids;
            w.beginScope("chip");
            for (int s = 0; s < kScopes; ++s) {
                w.beginScope("u" + std::to_string(s));
                for (int k = 0; k < kPerScope; ++k)
                    ids.push_back(w.addSignal("s" + std::to_string(k), logic));
                w.endScope();
            }
            w.endScope();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                w.appendLogic(ids[i], 0, "0");
                w.appendLogic(ids[i], static_cast<int64_t>(1000 + i), "1");
            }
            w.setLatestTime(1000000);
            w.finish();
        }
        databases = std::make_unique<DatabaseList>(files, liaison);
        db = StaticDatabase::getInstance(database);
        databases->addDatabase(db);

        Model model(*databases, console);
        model.getDbRefList().getAutoDbRef();
        Osk_Common::StringArray names;
        for (int i = 0; i < kSignals; ++i)
            names.add(signalName(i));
        std::vector<int> ids;
        model.createWVObject(names, ids);
        WVDataObject* group = nullptr;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (i % kPerScope == 0) {
                group = model.getWVDataObject(model.createSpecialWVObject("group"));
                model.addWVObject(group, nullptr, 0);
            }
            WVDataObject* obj = model.getWVDataObject(ids[i]);
            if (i % 10 == 0) {
                obj->setProperty("Radix", "hex");
                obj->setDefault(false);
            }
            model.insertWVObjectAt(group, kPerScope, obj);
        }
        if (!model.write(configuration))
            std::abort();
    }
    ~Fixture() {
        databases->getDatabase(0)->close();
        databases.reset();
        std::filesystem::remove_all(folder);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Model::read of the whole file: parse, build (one look-up per signal to
// check it exists), replace the configuration, bind every signal (a second
// look-up per signal).
void BM_ModelRead(benchmark::State& state) {
    Fixture& f = fixture();
    Model model(*f.databases, f.console);
    for (auto _ : state) {
        OskReporter reporter;
        if (!model.read(f.configuration, reporter, false))
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kSignals);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(f.configuration)));
}
BENCHMARK(BM_ModelRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parser alone on the same file, handing every element to a builder that
// does nothing.
void BM_ParseOnly(benchmark::State& state) {
    Fixture& f = fixture();
    NullBuilder builder;
    for (auto _ : state) {
        OskReporter reporter;
        if (!OskReader::readConfigurationFile(f.configuration.c_str(), builder, reporter))
            state.SkipWithError("parse failed");
    }
    state.SetItemsProcessed(state.iterations() * kSignals);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The data look-ups that one read makes: two per signal, by full name.
void BM_DataLookups(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<StringBase> names;
    for (int i = 0; i < kSignals; ++i)
        names.emplace_back(signalName(i));
    Tolvan::IReader* reader = f.db->getReader();
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            for (const StringBase& name : names)
                benchmark::DoNotOptimize(reader->findDataObject(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSignals);
}
BENCHMARK(BM_DataLookups)->Unit(benchmark::kMillisecond)->UseRealTime();

// Model::write of the configuration that BM_ModelRead reads.
void BM_ModelWrite(benchmark::State& state) {
    Fixture& f = fixture();
    Model model(*f.databases, f.console);
    OskReporter reporter;
    if (!model.read(f.configuration, reporter, false)) {
        state.SkipWithError("read failed");
        return;
    }
    const std::string path = f.folder + "/written.wcfg";
    for (auto _ : state) {
        if (!model.write(path))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kSignals);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ModelWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
