// Costs of the wave object tree on large configurations: search by exact name
// and by pattern, cloning, and index look-ups in huge arrays.

#include <Osk_Model/IWVObjectSite.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/WVGroup.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Osk_Model;

// Owns what it registers, as a configuration does.
class BenchSite : public IWVObjectSite {
public:
    // Copying is deleted because the destructor deletes every registered object, so a copy would
    // delete each one a second time.
    BenchSite() = default;
    BenchSite(const BenchSite&) = delete;
    BenchSite& operator=(const BenchSite&) = delete;
    // Deletes every object that went through addWVObject, including those that make and clone
    // registered here.
    virtual ~BenchSite() {
        for (WVDataObject* obj : m_objects)
            delete obj;
    }
    // Each object must be added only once: the destructor deletes every entry of m_objects.
    void addWVObject(WVDataObject* obj) override { m_objects.push_back(obj); }
    IDbRef* importDbRef(IDbRef* ref) override { return ref; }
    // Returns null, so this site builds no child objects from data objects.
    WVDataObject* createChildWVObject(IDbRef*, const Tolvan::IDataObj*, WVCompound*) override {
        return nullptr;
    }

    // Creates the object for the keyword through the factory singleton and registers it, so the
    // site owns it.
    WVDataObject* make(const char* keyword) {
        WVDataObject* obj = WVDataObjectFactory::getInstance().create(StringBase(keyword));
        addWVObject(obj);
        return obj;
    }

private:
    std::vector<WVDataObject*> m_objects;
};

// A tree of `count` objects: groups of 100 signals, ten groups to a parent
// group, every signal with the default properties and a short name.
WVGroup* buildTree(BenchSite& site, int count) {
    ModelHelper helper;
    auto* root = dynamic_cast<WVGroup*>(site.make("group"));
    WVGroup* outer = nullptr;
    WVGroup* inner = nullptr;
    // For count 100000 this makes 100 outer groups and 1000 inner groups of 100 signals each, plus
    // the root: 101101 registered objects.
    for (int i = 0; i < count; ++i) {
        // The outer test comes first so that at i = 1000 the new inner group goes into the new
        // outer group, not the previous one.
        if (i % 1000 == 0) {
            outer = dynamic_cast<WVGroup*>(site.make("group"));
            root->append(outer);
        }
        if (i % 100 == 0) {
            inner = dynamic_cast<WVGroup*>(site.make("group"));
            outer->append(inner);
        }
        WVDataObject* signal = site.make("logic");
        // For i = 12345 the path is "/top/block123/sig12345": the block number i / 100 is the
        // index of the inner group holding the signal.
        const StringBase path = StringBase::doFormat("/top/block%d/sig%d", i / 100, i);
        helper.setDefaultProperty(signal, path);
        signal->setProperty("ObjectShortName", StringBase::doFormat("sig%d", i));
        inner->append(signal);
    }
    return root;
}

void BM_FindExactName(benchmark::State& state) {
    BenchSite site;
    const WVGroup* root = buildTree(site, static_cast<int>(state.range(0)));
    // The full path of the last signal built: for 100000 it is "/top/block999/sig99999".
    const StringBase last =
        StringBase::doFormat("/top/block%d/sig%d", static_cast<int>(state.range(0) - 1) / 100,
                             static_cast<int>(state.range(0) - 1));
    for (auto _ : state) {
        // A fresh results array each iteration keeps earlier matches from piling up.
        Osk_Common::PtrArray<WVDataObject*> results;
        root->find(last, results);
        benchmark::DoNotOptimize(results.getSize());
    }
    // Reports throughput per object in the tree, not per search.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindExactName)->Arg(100000)->Unit(benchmark::kMillisecond);

// The pattern matches only the last signal: the whole tree is searched.
void BM_MatchDisplayName(benchmark::State& state) {
    BenchSite site;
    const WVGroup* root = buildTree(site, static_cast<int>(state.range(0)));
    // For 100000 the pattern is "*sig99999*".
    const StringBase pattern =
        StringBase::doFormat("*sig%d*", static_cast<int>(state.range(0) - 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(root->match(nullptr, pattern, false, false));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MatchDisplayName)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MatchBackwardName(benchmark::State& state) {
    BenchSite site;
    const WVGroup* root = buildTree(site, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(root->matchBackward(nullptr, "*/sig0", true, true));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MatchBackwardName)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CloneTree(benchmark::State& state) {
    BenchSite site;
    const WVGroup* root = buildTree(site, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Creating the site is not timed; only the clone call is.
        state.PauseTiming();
        // A new site for each iteration holds that iteration's clones, so the clones of every
        // iteration are destroyed before the next one.
        auto cloneSite = std::make_unique<BenchSite>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(root->clone(*cloneSite));
        state.PauseTiming();
        cloneSite.reset();  // destroys the clones
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CloneTree)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every element of a huge array asks for its index (and its neighbours):
// answered from the cache, not by scanning the element list.
void BM_ArrayIndexOfEveryElement(benchmark::State& state) {
    BenchSite site;
    auto* array = dynamic_cast<WVArray*>(site.make("array"));
    const int count = static_cast<int>(state.range(0));
    // The pointers are kept apart from the array so the timed loop can ask the array for the index
    // of each element.
    std::vector<WVDataObject*> elements;
    elements.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        elements.push_back(site.make("logic"));
        array->append(elements.back());
    }
    for (auto _ : state) {
        long sum = 0;
        for (const WVDataObject* element : elements)
            sum += array->getIndex(element);
        // Using the sum keeps the getIndex calls from being dropped as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ArrayIndexOfEveryElement)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ArrayWalkWithNext(benchmark::State& state) {
    BenchSite site;
    auto* array = dynamic_cast<WVArray*>(site.make("array"));
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
        array->append(site.make("logic"));
    for (auto _ : state) {
        int visited = 0;
        // Starts at element 0 and follows next() until it returns null.
        for (const WVDataObject* e = array->getAt(0); e != nullptr; e = e->next())
            ++visited;
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ArrayWalkWithNext)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every benchmark registered above with its arguments.
BENCHMARK_MAIN();
