// oskview's repaint of rows compared with a second run, against the same rows
// plain: a 40-row wave area 2000 pixels wide over run A, zoomed out to the
// whole run (long signals, many stretches of difference in each pixel), with
// run B compared. Run by bench/run_diff.sh on the imports it makes.
// Usage: bench_oskview_compare_repaint A.wdb B.wdb MODE REPAINTS
//   MODE plain     the rows alone (the comparison is made all the same)
//        compared  the comparison's marks, the stretches kept from the last repaint
//        fresh     the same, the stretches worked out again at every repaint
//        both      every compared row shows both runs' waves
// Prints the CPU time of the first repaint and of each later one on average
// (the repaints alone, not the set-up).

#include "OskviewCompare.h"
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 40;
constexpr int kWaveWidth = 2000;
constexpr int kNamesWidth = 250;
constexpr int kValuesWidth = 150;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s A.wdb B.wdb plain|compared|fresh|both REPAINTS\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[3];
    const int repaints = std::atoi(argv[4]);

    Oskview::Dialogs dialogs;
    Oskview::FileFactory factory;
    Oskview::Console console;
    Osk_Model::DatabaseList databases(factory, dialogs);
    Osk_Model::IDatabase* database =
        Osk_Model::StaticDatabase::getInstance(Osk_Model::StringBase(argv[1]));
    databases.addDatabase(database);
    auto model = std::make_unique<Osk_Model::Model>(databases, console);
    model->getDbRefList().getAutoDbRef();
    model->addTracedObjects();
    Osk_Model::Configuration* configuration = model->getConfiguration();
    std::vector<Osk_Model::WVDataObject*> extra;
    for (int i = kRows; i < configuration->getSize(); ++i)
        extra.push_back(configuration->getAt(i));
    for (Osk_Model::WVDataObject* object : extra)
        model->removeWVObject(object);
    auto comparison = std::make_unique<Oskview::Comparison>(argv[1], argv[2], QStringLiteral("B"),
                                                            dialogs, console);
    if (mode == "both") {
        std::vector<Osk_Model::WVDataObject*> rows;
        for (int i = 0; i < configuration->getSize(); ++i)
            rows.push_back(configuration->getAt(i));
        for (Osk_Model::WVDataObject* row : rows)
            if (comparison->isCompared(Oskview::Comparison::fullNameOf(row)))
                row->setProperty(Oskview::Comparison::kBothProperty, "true");
    }

    const int64_t latest = model->getLatestTime();
    Waveview::ViewOptions options;
    options.width = kNamesWidth + kValuesWidth + kWaveWidth;
    options.namesWidth = kNamesWidth;
    options.valuesWidth = kValuesWidth;
    options.hasZoom = true;
    options.hasFrom = true;
    options.hasCursor = true;
    options.cursor = latest / 2;
    options.zoom.fit(latest, kWaveWidth);
    options.height = Waveview::WaveView::kRulerHeight + kRows * 20 + 1;
    QImage image(options.width, options.height, QImage::Format_RGB32);
    std::clock_t first = 0, later = 0;
    for (int i = 0; i < repaints; ++i) {
        // "fresh" moves the window by one time unit at every other repaint:
        // the same picture, and the stretches asked for a range not kept.
        options.from = mode == "fresh" ? i % 2 : 0;
        const std::clock_t begin = std::clock();
        Waveview::WaveView view(*model, options);
        view.layout(Oskview::QtPainter(nullptr, Tolvan::RadixHexadecimal));
        QPainter painter(&image);
        view.paint(Oskview::QtPainter(&painter, Tolvan::RadixHexadecimal));
        if (mode != "plain")
            comparison->paint(painter, view, *configuration, Tolvan::RadixHexadecimal);
        (i == 0 ? first : later) += std::clock() - begin;
    }
    const double ms = 1000.0 / CLOCKS_PER_SEC;
    std::printf("%s: %d rows, %zu signals differ: first repaint %.1f ms CPU, later ones %.2f ms "
                "CPU each; %llu walks of stretches\n",
                mode.c_str(), configuration->getSize(), comparison->report().differences.size(),
                ms * static_cast<double>(first),
                ms * static_cast<double>(later) / std::max(repaints - 1, 1),
                static_cast<unsigned long long>(comparison->spanWalks()));
    comparison.reset();
    model.reset();
    database->close();
    return 0;
}
