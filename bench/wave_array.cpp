// Costs of a huge array bound to real data: a vector of 10^6 bits in a result
// written in memory. Binding costs nothing until an element is asked for;
// then every element is made once, and index questions come from the cache.

#include <Osk_Model/IWVObjectSite.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/WdbWriter.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Osk_Model;

// Makes children as the model does: by the class name of the data type,
// with defaults, bound, registered, appended. Owns what it registers.
class BenchSite : public IWVObjectSite {
public:
    BenchSite() = default;
    BenchSite(const BenchSite&) = delete;
    BenchSite& operator=(const BenchSite&) = delete;
    // Deletes every object it registered, and that includes the elements that arrays create later
    // through this site.
    virtual ~BenchSite() {
        for (WVDataObject* obj : m_objects)
            delete obj;
    }
    void addWVObject(WVDataObject* obj) override { m_objects.push_back(obj); }
    IDbRef* importDbRef(IDbRef* ref) override { return ref; }
    // Returns nullptr for null data or for a type the factory cannot make. Otherwise the new
    // object is registered before it is appended to parent.
    WVDataObject* createChildWVObject(IDbRef* ref, const Tolvan::IDataObj* data,
                                      WVCompound* parent) override {
        if (data == nullptr)
            return nullptr;
        WVDataObject* obj = WVDataObjectFactory::getInstance().create(data->getType());
        if (obj == nullptr)
            return nullptr;
        m_helper.setDefaultProperty(obj, data->getFullName());
        // Only bridge objects are bound to the reference and the data and given the three path
        // properties.
        if (auto* bridge = dynamic_cast<WVBridgeData*>(obj)) {
            bridge->setDbRef(ref);
            bridge->setDataObject(data);
            obj->setProperty("FullPathName", data->getFullPathName(true, false));
            obj->setProperty("ElementShortName", data->getElementShortName(true, false));
            obj->setProperty("ObjectShortName", data->getObjectShortName(true, false));
        }
        addWVObject(obj);
        if (parent != nullptr)
            parent->append(obj);
        // Only an array over compound data gets this site, which it later uses to make its
        // elements through createChildWVObject.
        auto* array = dynamic_cast<WVArray*>(obj);
        if (array != nullptr && dynamic_cast<const Tolvan::ICompoundDataObj*>(data) != nullptr)
            array->setWVObjectSite(this);
        return obj;
    }

private:
    ModelHelper m_helper;
    std::vector<WVDataObject*> m_objects;
};

// A result holding one vector of `width` bits, /big/v.
struct WideVector {
    explicit WideVector(int64_t width)
        : writer(std::string(), false) {
        // The range width - 1 down to 0 gives exactly width bits.
        const auto type = writer.vectorType(width - 1, 0);
        writer.beginScope("big");
        const auto signal = writer.addSignal("v", type);
        writer.endScope();
        writer.appendLogic(signal, 0, "0");
        writer.setLatestTime(1000);
        // The vector is looked up again through the writer's reader, and the children are made
        // from this data object.
        data = writer.getReader()->findDataObject("/big/v");
    }
    Tolvan::WdbWriter writer;
    const Tolvan::IDataObj* data = nullptr;
};

// The same site is used for every iteration, so each array made here stays registered until the
// site is destroyed after the loop.
void BM_BindHugeArrayUnasked(benchmark::State& state) {
    WideVector vector(state.range(0));
    BenchSite site;
    for (auto _ : state) {
        auto* array =
            dynamic_cast<WVArray*>(site.createChildWVObject(nullptr, vector.data, nullptr));
        benchmark::DoNotOptimize(array->getSize());  // 0: nothing made yet
    }
    state.counters["elements_made"] = 0;
}
BENCHMARK(BM_BindHugeArrayUnasked)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A new site is made for each iteration, and freeing its million elements happens while timing is
// paused.
void BM_HugeArrayFirstAccess(benchmark::State& state) {
    WideVector vector(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto site = std::make_unique<BenchSite>();
        auto* array =
            dynamic_cast<WVArray*>(site->createChildWVObject(nullptr, vector.data, nullptr));
        state.ResumeTiming();
        benchmark::DoNotOptimize(array->getAt(0));  // makes every element
        state.PauseTiming();
        state.counters["elements_made"] = array->getSize();
        site.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Iterations(2) keeps the run short, because each iteration makes 10^6 elements.
BENCHMARK(BM_HugeArrayFirstAccess)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HugeArrayIndexOfEveryElement(benchmark::State& state) {
    WideVector vector(state.range(0));
    BenchSite site;
    auto* array = dynamic_cast<WVArray*>(site.createChildWVObject(nullptr, vector.data, nullptr));
    // This first getAt makes every element, so the loop below only collects elements that already
    // exist.
    array->getAt(0);
    std::vector<WVDataObject*> elements;
    for (int i = 0; i < array->getSize(); ++i)
        elements.push_back(array->getAt(i));
    for (auto _ : state) {
        long sum = 0;
        for (const WVDataObject* element : elements)
            sum += array->getIndex(element);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(elements.size()));
}
BENCHMARK(BM_HugeArrayIndexOfEveryElement)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
