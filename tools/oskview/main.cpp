// oskview: the interactive wave window.
//   oskview [--sample] [--script FILE.tcl] [--screenshot OUT.png] [--timing] [--compare B]
//           [FILE.wdb | FILE.vcd | VIEW.wcfg]...

#include "OskviewCommands.h"
#include "OskviewWaveArea.h"
#include "OskviewWindow.h"
#include "OskviewWork.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

#include <cstdio>

namespace {

constexpr int kFirstPaintMs = 2000;  // the window paints in a moment; this only stops a hang

// Without a user at the window, messages go to standard error and every
// question is answered "no".
class BatchDialogs : public Oskview::Dialogs {
public:
    virtual ~BatchDialogs() = default;
    void showMessage(const Osk_Model::StringBase& title,
                     const Osk_Model::StringBase& message) override {
        std::fprintf(stderr, "oskview: %s: %s\n", title.c_str(), message.c_str());
        failed = true;
    }
    bool askYesNo(const Osk_Model::StringBase& title,
                  const Osk_Model::StringBase& message) override {
        std::fprintf(stderr, "oskview: %s: %s (no)\n", title.c_str(), message.c_str());
        return false;
    }
    int askChoice(const Osk_Model::StringBase& title, const Osk_Model::StringBase& message,
                  const Osk_Common::StringArray& choices) override {
        std::fprintf(stderr, "oskview: %s: %s (cancel)\n", title.c_str(), message.c_str());
        return choices.getSize();
    }
    Osk_Model::StringBase askOpenFileName(const Osk_Model::StringBase&,
                                          const Osk_Model::StringBase&,
                                          const Osk_Model::StringBase&) override {
        return Osk_Model::StringBase();
    }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("oskview"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The wave window of simulation results."));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("sample"), QStringLiteral("Open the built-in sample design.")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Open the files, save the window as a picture and exit."),
                      QStringLiteral("OUT.png")});
    parser.addOption({QStringLiteral("script"),
                      QStringLiteral("Run the window's commands of a Tcl script after the files "
                                     "are open (an error names the line and exits with 1)."),
                      QStringLiteral("FILE.tcl")});
    parser.addOption({QStringLiteral("timing"),
                      QStringLiteral("Print how long the window took to be on screen.")});
    parser.addOption({QStringLiteral("compare"),
                      QStringLiteral("Compare the run opened with run B (a result file or a dump): "
                                     "the signals that differ are marked."),
                      QStringLiteral("B")});
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Result files (.wdb), VCDs, configurations (.wcfg)."),
        QStringLiteral("[FILE...]"));
    parser.process(app);
    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    const QString script = parser.value(QStringLiteral("script"));

    BatchDialogs* batch = screenshot.isEmpty() && script.isEmpty() ? nullptr : new BatchDialogs;
    Oskview::Window window{std::unique_ptr<Oskview::Dialogs>(batch)};
    if (parser.isSet(QStringLiteral("timing"))) {
        // The first screen is the first paint that shows the design: a dump
        // being imported shows it as soon as its declarations are read.
        // The repaints until the file is open are those of a growing import.
        struct Paints {
            bool first = true;
            int count = 0;
            qint64 most = 0, total = 0;
        };
        auto paints = std::make_shared<Paints>();
        QObject::connect(window.waveArea(), &Oskview::WaveArea::painted, &window,
                         [&started, &window, paints](qint64 paint) {
                             ++paints->count;
                             paints->most = std::max(paints->most, paint);
                             paints->total += paint;
                             if (!paints->first || window.scopeTree()->topLevelItemCount() == 0)
                                 return;
                             paints->first = false;
                             std::printf(
                                 "oskview: window on screen after %lld ms (paint %lld ms)\n",
                                 static_cast<long long>(started.elapsed()),
                                 static_cast<long long>(paint));
                             std::fflush(stdout);
                         });
        QObject::connect(&window, &Oskview::Window::loaded, &window, [&started, paints](bool) {
            std::printf("oskview: opened after %lld ms (%d paints, %lld ms in all, at most %lld)\n",
                        static_cast<long long>(started.elapsed()), paints->count,
                        static_cast<long long>(paints->total),
                        static_cast<long long>(paints->most));
            std::fflush(stdout);
        });
    }
    // A script builds its own view: the files it is given open without rows.
    window.setOpeningRows(script.isEmpty());
    if (parser.isSet(QStringLiteral("sample")))
        window.openSample();
    // The last dump shows while it is imported; what comes after a dump (another
    // file, a comparison, a script, a picture) waits for the end of its import.
    const QStringList files = parser.positionalArguments();
    const bool after =
        !script.isEmpty() || !screenshot.isEmpty() || parser.isSet(QStringLiteral("compare"));
    for (int i = 0; i < files.size(); ++i) {
        window.openPath(files[i]);
        if (after || i + 1 < files.size())
            Oskview::waitUntil([&window] { return !window.isBusy(); });
    }
    if (parser.isSet(QStringLiteral("compare")) &&
        window.compareWith(parser.value(QStringLiteral("compare"))))
        Oskview::waitUntil([&window] { return !window.isBusy(); });
    window.show();
    if (script.isEmpty() && screenshot.isEmpty())
        return QApplication::exec();

    // The script runs once the window is on screen, laid out and painted;
    // the picture is taken after it.
    bool painted = false;
    QObject::connect(window.waveArea(), &Oskview::WaveArea::painted, &window,
                     [&painted] { painted = true; });
    QTimer::singleShot(0, &window, [&] {
        Oskview::waitUntil([&painted] { return painted; }, kFirstPaintMs);
        if (!script.isEmpty()) {
            QString error;
            if (!window.commands().runScript(script, error)) {
                std::fprintf(stderr, "oskview: %s\n", qPrintable(error));
                QApplication::exit(1);
                return;
            }
            if (window.commands().quitRequested()) {
                QApplication::exit(0);
                return;
            }
            batch->failed = false;  // a failure the script went past is not the picture's
        }
        if (screenshot.isEmpty())
            return;
        const bool saved = window.screenshot(screenshot);
        if (!saved)
            std::fprintf(stderr, "oskview: cannot write %s\n", qPrintable(screenshot));
        QApplication::exit(saved && !batch->failed ? 0 : 1);
    });
    return QApplication::exec();
}
