// oskview's repaint of a large trace: a 40-row wave area 2000 pixels wide,
// laid out and painted into a QImage through the window's painter, fully
// zoomed out, at one nanosecond per pixel and fully zoomed in (the middle of
// the trace), then at every rung of the zoom ladder in between. The trace is the import of a VCD
// made by bench/run_oskview.sh (OSKVIEW_BENCH_WDB names the result file). With
// OSKVIEW_BENCH_PICTURES set to a folder, the last picture of each zoom is written there as a PNG,
// so that a change to the drawing can be checked to leave the pictures alone.

#include "OskviewDialogs.h"
#include "OskviewPainter.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/StaticDatabase.h>
#include <WaveView.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 40;
constexpr int kWaveWidth = 2000;
constexpr int kNamesWidth = 250;
constexpr int kValuesWidth = 150;

const char* wdbPath() {
    return std::getenv("OSKVIEW_BENCH_WDB");
}

// The window's objects over the trace, with its first 40 traced signals.
struct Trace {
    Oskview::Dialogs dialogs;
    Oskview::FileFactory factory;
    Oskview::Console console;
    Osk_Model::DatabaseList databases{factory, dialogs};
    Osk_Model::IDatabase* database;
    std::unique_ptr<Osk_Model::Model> model;

    explicit Trace(const char* path)
        : database(Osk_Model::StaticDatabase::getInstance(Osk_Model::StringBase(path))) {
        databases.addDatabase(database);
        model = std::make_unique<Osk_Model::Model>(databases, console);
        model->getDbRefList().getAutoDbRef();
        model->addTracedObjects();
        Osk_Model::Configuration* configuration = model->getConfiguration();
        std::vector<Osk_Model::WVDataObject*> extra;
        for (int i = kRows; i < configuration->getSize(); ++i)
            extra.push_back(configuration->getAt(i));
        for (Osk_Model::WVDataObject* object : extra)
            model->removeWVObject(object);
    }
    ~Trace() {
        model.reset();
        database->close();
    }
};

// A window of the trace: fitted to all of it from its start (no zoom
// given), else at the zoom given from the middle of the trace.
void repaint(benchmark::State& state, const Osk_Model::ZoomLevel* zoom, const std::string& name) {
    if (!wdbPath()) {
        state.SkipWithError("OSKVIEW_BENCH_WDB is not set: run bench/run_oskview.sh");
        return;
    }
    Trace trace(wdbPath());
    const int64_t latest = trace.model->getLatestTime();
    Waveview::ViewOptions options;
    options.width = kNamesWidth + kValuesWidth + kWaveWidth;
    options.namesWidth = kNamesWidth;
    options.valuesWidth = kValuesWidth;
    options.hasZoom = true;
    options.hasFrom = true;
    options.hasCursor = true;
    options.cursor = latest / 2;
    if (!zoom) {
        options.zoom.fit(latest, kWaveWidth);
        options.from = 0;
    } else {
        options.zoom = *zoom;
        options.from = latest / 2;
    }
    options.height = Waveview::WaveView::kRulerHeight + kRows * 20 + 1;
    QImage image(options.width, options.height, QImage::Format_RGB32);
    for (auto _ : state) {
        Waveview::WaveView view(*trace.model, options);
        view.layout(Oskview::QtPainter(nullptr, Tolvan::RadixHexadecimal));
        QPainter painter(&image);
        view.paint(Oskview::QtPainter(&painter, Tolvan::RadixHexadecimal));
        state.counters["rows"] = static_cast<double>(view.getRows().size());
    }
    if (const char* folder = std::getenv("OSKVIEW_BENCH_PICTURES"))
        image.save(QString::fromLocal8Bit(folder) + "/repaint_" + QString::fromStdString(name) +
                   ".png");
}

void BM_RepaintZoomedOut(benchmark::State& state) {
    repaint(state, nullptr, "zoomed_out");
}
BENCHMARK(BM_RepaintZoomedOut)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintNanosecondPerPixel(benchmark::State& state) {
    const Osk_Model::ZoomLevel zoom(1, 6, 1);
    repaint(state, &zoom, "ns_per_pixel");
}
BENCHMARK(BM_RepaintNanosecondPerPixel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintZoomedIn(benchmark::State& state) {
    const Osk_Model::ZoomLevel zoom(1, 3, 100);
    repaint(state, &zoom, "zoomed_in");
}
BENCHMARK(BM_RepaintZoomedIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time of a pixel as a name: "20fs", "5ns".
std::string perPixelName(double femtoseconds) {
    static const char* const kUnits[] = {"fs", "ps", "ns", "us", "ms", "s"};
    int unit = 0;
    for (; unit < 5 && femtoseconds >= 1000; ++unit)
        femtoseconds /= 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%g%s", femtoseconds, kUnits[unit]);
    return text;
}

// Every rung of the zoom ladder from the finest to the first whose window
// holds the whole trace, each a benchmark of its own (BM_RepaintRung/<time
// of a pixel>): where a bus's segments just make room for their text is
// somewhere between.
void registerRungs() {
    if (!wdbPath())
        return;
    int64_t latest = 0;
    {
        Trace trace(wdbPath());
        latest = trace.model->getLatestTime();
    }
    for (Osk_Model::ZoomLevel zoom(1, 3, 100); !zoom.isMax(); ++zoom) {
        const std::string name = "rung_" + perPixelName(zoom.getTimeUnitsPerPixel());
        benchmark::RegisterBenchmark(
            ("BM_RepaintRung/" + name.substr(5)).c_str(),
            [zoom, name](benchmark::State& state) { repaint(state, &zoom, name); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (zoom.getTimeUnitsPerPixel() * kWaveWidth >= static_cast<double>(latest))
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerRungs();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
