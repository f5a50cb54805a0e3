// Cost of the time texts and the ruler, which run on every repaint and cursor move.

#include <Osk_Model/IRulerFeaturePainter.h>
#include <Osk_Model/Ruler.h>
#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/ZoomLevel.h>

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace Osk_Model;

namespace {

void BM_TimeFormatterFormat(benchmark::State& state) {
    const ZoomLevel zoom(2, 9, 100);
    const TimeFormatter formatter(zoom, 's', 3);
    // t moves by 987654321 each iteration, so every format call gets a different time.
    int64_t t = 1234567890123;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.format(t));
        t += 987654321;
    }
}
BENCHMARK(BM_TimeFormatterFormat);

void BM_TimeParserParse(benchmark::State& state) {
    const TimeParser parser;
    // The text includes a digit separator and a unit, so the parse covers both.
    const StringBase text("1,234.567 us");
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.parse(text));
}
BENCHMARK(BM_TimeParserParse);

// Adds every argument it receives into m_sum, which keeps the ruler's calls from being optimised
// away. Every label measures 60 pixels.
class CountingPainter : public IRulerFeaturePainter {
public:
    int getLabelWidth(int64_t) const override { return 60; }
    void drawTick(int x, int kind) const override { m_sum += x + kind; }
    void drawLabel(int x, int64_t time, int, int) const override { m_sum += x + time; }
    mutable int64_t m_sum = 0;
};

// One ruler across a window of the given width in pixels.
void BM_RulerPaint(benchmark::State& state) {
    const ZoomLevel zoom(1, 6, 100);
    const Ruler ruler(10);
    const CountingPainter painter;
    const int width = static_cast<int>(state.range(0));
    int64_t start = 0;
    for (auto _ : state) {
        ruler.paint(painter, zoom, width, start);
        start += 12345;
    }
    benchmark::DoNotOptimize(painter.m_sum);
    // One item is counted for each 10 pixels plus one, so an 800-pixel width counts 81 items and a
    // 4000-pixel width counts 401.
    state.SetItemsProcessed(state.iterations() * (width / 10 + 1));
}
BENCHMARK(BM_RulerPaint)->Arg(800)->Arg(4000);

void BM_ZoomLevelTimeUnitsToPixels(benchmark::State& state) {
    ZoomLevel zoom;
    // Fits 7000000 time units into 800 pixels, and t then advances by 1001 per call.
    zoom.fit(7000000, 800);
    int64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zoom.timeUnitsToPixels(t));
        t += 1001;
    }
}
BENCHMARK(BM_ZoomLevelTimeUnitsToPixels);

}  // namespace

BENCHMARK_MAIN();
