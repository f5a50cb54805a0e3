// Drawing one 2000-pixel row of a signal with 10^8 transitions, fully zoomed
// out and zoomed in, through a painter that only counts its calls: the cost
// follows the pixels, not the transitions.

#include "ViewerFakes.h"

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/IWaveformPainter.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/WVDataObject.h>
#include <Osk_Model/WaveformRender.h>
#include <Osk_Model/ZoomLevel.h>
#include <Tolvan/WdbWriter.h>

#include <benchmark/benchmark.h>

#include <string>

using namespace Osk_Model;

namespace {

// The clock gets 10^8 changes, and the bus gets one value every tenth period, which makes 10^7
// values.
constexpr int64_t kTransitions = 100000000;
constexpr int64_t kPeriodFs = 1000;  // a change every picosecond
constexpr int kPixels = 2000;

const std::string& designPath() {
    // The lambda runs once per process, so all four benchmarks share one file.
    static const std::string path = [] {
        std::string p = "/tmp/osk_bench_render_row.wdb";
        Tolvan::WdbWriter writer(p);
        writer.setPrecision(0);
        writer.beginScope("top");
        const auto clk = writer.addSignal("clk", writer.logicType());
        const auto bus = writer.addSignal("count", writer.vectorType(15, 0));
        writer.endScope();
        for (int64_t i = 0; i < kTransitions; ++i)
            writer.appendLogic(clk, i * kPeriodFs, (i & 1) ? "1" : "0");
        for (int64_t i = 0; i < kTransitions / 10; ++i)
            writer.appendNumber(bus, i * 10 * kPeriodFs, static_cast<uint64_t>(i));
        // The latest time is 10^8 * 1000 = 10^11 time units, just past the last clock change.
        writer.setLatestTime(kTransitions * kPeriodFs);
        writer.finish();
        return p;
    }();
    return path;
}

// Each drawing call only increments calls. The counter is mutable because the interface's methods
// are const.
class CountingPainter : public IWaveformPainter {
public:
    virtual ~CountingPainter() = default;
    void drawLine(int, int, int, int, const WVColor&, int, int) const override { ++calls; }
    void drawPolyline(const std::vector<WVPoint>&, const WVColor&, int, int) const override {
        ++calls;
    }
    void drawPolygon(const std::vector<WVPoint>&, const WVColor&, int, int) const override {
        ++calls;
    }
    void drawTextInRect(int, int, int, int, const char*, const WVColor&) const override { ++calls; }
    void drawText(int, int, const char*, const WVColor&) const override { ++calls; }
    void drawRect(int, int, int, int, const WVColor&, int) const override { ++calls; }
    bool isFillEnabled() const override { return true; }
    Osk_Common::StringArray getColors() const override {
        return Osk_Common::StringArray(
            "0 0 0,1 1 1,2 2 2,3 3 3,255 255 255,5 5 5,6 6 6,7 7 7,8 8 8,"
            "9 9 9,0 255 0,11 11 11,255 0 0,255 0 0,0 0 255,0 128 0,128 128 128",
            ",", true, nullptr);
    }
    Tolvan::Radix getDefaultRadix() const override { return Tolvan::RadixHexadecimal; }
    mutable int64_t calls = 0;
};

void drawRow(benchmark::State& state, const char* signal, bool zoomedIn) {
    OskTest::RecordingFileFactory factory;
    OskTest::RecordingLiaison liaison;
    OskTest::RecordingConsole console;
    DatabaseList databases(factory, liaison);
    IDatabase* database = StaticDatabase::getInstance(designPath());
    databases.addDatabase(database);
    {
        // The model lives in its own block so that it is destroyed before database->close().
        Model model(databases, console);
        WVDataObject* obj = model.getWVDataObject(model.createWVObject(signal));
        // Zoomed in: 200 changes across the row, each one drawn.
        const int64_t span = zoomedIn ? 200 * kPeriodFs : kTransitions * kPeriodFs;
        // The zoomed-in window starts at the middle of the trace, at 5*10^10.
        const int64_t start = zoomedIn ? kTransitions / 2 * kPeriodFs : 0;
        ZoomLevel zoom;
        zoom.fit(span, kPixels);
        CountingPainter painter;
        for (auto _ : state) {
            // A new renderer is made for each iteration, so every iteration draws the whole row
            // over the same zoom and range.
            WaveformRender renderer(painter, zoom, &model, start, start + span, false);
            obj->accept(renderer);
        }
        // The calls add up across all iterations, so dividing by the number of iterations gives
        // the calls for one row.
        state.counters["painter_calls_per_row"] = benchmark::Counter(
            static_cast<double>(painter.calls) / static_cast<double>(state.iterations()));
    }
    database->close();
}

void BM_LogicRowZoomedOut(benchmark::State& state) {
    drawRow(state, "/top/clk", false);
}
void BM_LogicRowZoomedIn(benchmark::State& state) {
    drawRow(state, "/top/clk", true);
}
void BM_BusRowZoomedOut(benchmark::State& state) {
    drawRow(state, "/top/count", false);
}
void BM_BusRowZoomedIn(benchmark::State& state) {
    drawRow(state, "/top/count", true);
}
BENCHMARK(BM_LogicRowZoomedOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogicRowZoomedIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusRowZoomedOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusRowZoomedIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
