// oskwave's picture of a large trace: 40 rows, 2000 pixels wide, the whole
// time span (fully zoomed out), through the library's renderer and the
// tool's cairo painter. The trace is the import of a VCD made by
// bench/run_oskwave.sh (OSKWAVE_BENCH_WDB names the result file).

#include "OskwavePainter.h"
#include "OskwaveSession.h"
#include "OskwaveView.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/Model.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int kRows = 40;
constexpr int kWidth = 2000;

const char* wdbPath() {
    return std::getenv("OSKWAVE_BENCH_WDB");
}

// One session over the trace with the first 40 traced signals.
struct Trace {
    std::istringstream in;
    std::ostringstream err;
    Oskwave::Session session{in, err, false};

    explicit Trace(const std::string& path) {
        session.openDatabase(path);
        session.getModel().addTracedObjects();
    }
};

Oskwave::ViewOptions options() {
    Oskwave::ViewOptions o;
    o.width = kWidth;
    return o;
}

void keepFirstRows(Osk_Model::Model& model) {
    std::vector<Osk_Model::WVDataObject*> extra;
    Osk_Model::Configuration* configuration = model.getConfiguration();
    for (int i = kRows; i < configuration->getSize(); ++i)
        extra.push_back(configuration->getAt(i));
    for (Osk_Model::WVDataObject* obj : extra)
        model.removeWVObject(obj);
}

// Layout, painting and the PNG file: what `oskwave render` does after opening.
void BM_RenderPngZoomedOut(benchmark::State& state) {
    if (!wdbPath()) {
        state.SkipWithError("OSKWAVE_BENCH_WDB is not set: run bench/run_oskwave.sh");
        return;
    }
    Trace trace(wdbPath());
    keepFirstRows(trace.session.getModel());
    const std::string out = std::string(wdbPath()) + ".bench.png";
    for (auto _ : state) {
        Oskwave::WaveView view(trace.session.getModel(), options());
        const Oskwave::CairoPainter measure(Oskwave::CairoPainter::Format::Png, std::string(), 1, 1,
                                            Tolvan::RadixHexadecimal);
        view.layout(measure);
        Oskwave::CairoPainter painter(Oskwave::CairoPainter::Format::Png, out, view.getWidth(),
                                      view.getHeight(), Tolvan::RadixHexadecimal);
        view.paint(painter);
        std::string reason;
        if (!painter.finish(reason))
            state.SkipWithError(reason.c_str());
        state.counters["rows"] = static_cast<double>(view.getRows().size());
        state.counters["height"] = view.getHeight();
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_RenderPngZoomedOut)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only the drawing: the waveforms of the 40 rows through the renderer.
void BM_PaintZoomedOut(benchmark::State& state) {
    if (!wdbPath()) {
        state.SkipWithError("OSKWAVE_BENCH_WDB is not set: run bench/run_oskwave.sh");
        return;
    }
    Trace trace(wdbPath());
    keepFirstRows(trace.session.getModel());
    Oskwave::WaveView view(trace.session.getModel(), options());
    const Oskwave::CairoPainter measure(Oskwave::CairoPainter::Format::Png, std::string(), 1, 1,
                                        Tolvan::RadixHexadecimal);
    view.layout(measure);
    Oskwave::CairoPainter painter(Oskwave::CairoPainter::Format::Png, std::string(),
                                  view.getWidth(), view.getHeight(), Tolvan::RadixHexadecimal);
    for (auto _ : state)
        view.paint(painter);
}
BENCHMARK(BM_PaintZoomedOut)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
