// Costs of the database locks and list look-ups: what the viewer pays per
// query while a run may be going on.

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DatabaseLock.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/ZAdiFileFactory.h>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Osk_Model;

namespace {

// The viewer's side, answering nothing: look-ups here never ask or open.
class SilentLiaison : public IUserLiaison {
public:
    virtual ~SilentLiaison() = default;
    void showMessage(const StringBase&, const StringBase&) override {}
    // Any yes/no question is answered no.
    bool askYesNo(const StringBase&, const StringBase&) override { return false; }
    int askChoice(const StringBase&, const StringBase&, const Osk_Common::StringArray&) override {
        // The choice index returned is always -1, whatever choices are offered.
        return -1;
    }
    StringBase askOpenFileName(const StringBase&, const StringBase&, const StringBase&) override {
        return StringBase();
    }
};

class NoFactory : public ZAdiFileFactory {
public:
    virtual ~NoFactory() = default;
    void createWaveConfiguration(const StringBase&, bool) override {}
    void openWaveConfiguration(const StringBase&, bool) override {}
    // No simulation file is ever opened here: every request returns a null database.
    IDatabase* openSimulation(const StringBase&, const TopModuleList*, bool) override {
        return nullptr;
    }
};

// A list of n sample databases named top, top<2>, ... at paths run/0.wdb, ...
struct Fixture {
    // For n = 3, the paths set are run/0.wdb, run/1.wdb and run/2.wdb, in the order the databases
    // are added to the list.
    explicit Fixture(int n) {
        for (int i = 0; i < n; ++i) {
            FakeDatabase* db = FakeDatabase::getInstance();
            db->setPath(StringBase::doFormat("run/%d.wdb", i));
            list.addDatabase(db);
        }
    }
    // The loop ends only if close() takes the database out of the list, since index 0 is closed
    // until the count reaches zero.
    ~Fixture() {
        while (list.getNumDatabases() > 0)
            list.getDatabase(0)->close();
    }
    SilentLiaison liaison;
    NoFactory factory;
    // Declared after liaison and factory, so both are built before the list takes them and are
    // destroyed after it.
    DatabaseList list{factory, liaison};
};

void BM_DatabaseLock(benchmark::State& state) {
    Fixture f(1);
    for (auto _ : state) {
        // Each iteration builds and destroys one lock, so the time covers a take and a release of
        // the list's lock.
        DatabaseLock lock(f.list);
        benchmark::DoNotOptimize(&lock);
    }
}
BENCHMARK(BM_DatabaseLock);

void BM_GetDatabaseByName(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    // For Arg(64), this is the name of the database at index 63, the last one added.
    const StringBase last = f.list.getDatabase(f.list.getNumDatabases() - 1)->getName();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.list.getDatabase(last));
}
BENCHMARK(BM_GetDatabaseByName)->Arg(4)->Arg(64);

void BM_GetDatabaseByPath(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.list.getDatabaseByPath("run/0.wdb", true));
}
BENCHMARK(BM_GetDatabaseByPath)->Arg(4)->Arg(64);

// A rename goes through the list's forwarding and a reference list.
void BM_RenameForwarded(benchmark::State& state) {
    Fixture f(4);
    // The reference list and its auto reference exist before the loop, so every rename is
    // forwarded through them.
    DbRefList refs(f.list);
    refs.getAutoDbRef();
    IDatabase* db = f.list.getActiveDatabase();
    const StringBase name = db->getName();
    // The same name is set on every iteration, so the list's set of names never changes between
    // calls.
    for (auto _ : state)
        db->setName(name);
}
BENCHMARK(BM_RenameForwarded);

void BM_DbRefByName(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    DbRefList refs(f.list);
    const StringBase first = f.list.getDatabase(0)->getName();
    // The first look-up runs outside the timed loop, so the loop times only repeated look-ups of a
    // name already asked for.
    refs.getDbRefByName(first);
    for (auto _ : state)
        benchmark::DoNotOptimize(refs.getDbRefByName(first));
}
BENCHMARK(BM_DbRefByName)->Arg(4)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
