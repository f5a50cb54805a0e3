// oskview: the interactive wave window.
//   oskview [--sample] [--screenshot OUT.png] [--timing] [--compare B] [FILE.wdb | FILE.vcd |
//   VIEW.wcfg]...

#include "OskviewWaveArea.h"
#include "OskviewWindow.h"
#include "OskviewWork.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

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

    BatchDialogs* batch = screenshot.isEmpty() ? nullptr : new BatchDialogs;
    Oskview::Window window{std::unique_ptr<Oskview::Dialogs>(batch)};
    if (parser.isSet(QStringLiteral("timing"))) {
        auto first = std::make_shared<bool>(true);
        QObject::connect(window.waveArea(), &Oskview::WaveArea::painted, &window,
                         [&started, first](qint64 paint) {
                             if (!*first)
                                 return;
                             *first = false;
                             std::printf(
                                 "oskview: window on screen after %lld ms (paint %lld ms)\n",
                                 static_cast<long long>(started.elapsed()),
                                 static_cast<long long>(paint));
                             std::fflush(stdout);
                         });
    }
    if (parser.isSet(QStringLiteral("sample")))
        window.openSample();
    for (const QString& path : parser.positionalArguments()) {
        window.openPath(path);
        Oskview::waitUntil([&window] { return !window.isBusy(); });
    }
    if (parser.isSet(QStringLiteral("compare")))
        window.compareWith(parser.value(QStringLiteral("compare")));
    window.show();
    if (screenshot.isEmpty())
        return QApplication::exec();

    // Laid out and painted once before the picture is taken.
    QTimer::singleShot(200, &window, [&] {
        const bool saved = window.grab().save(screenshot);
        if (!saved)
            std::fprintf(stderr, "oskview: cannot write %s\n", qPrintable(screenshot));
        QApplication::exit(saved && !batch->failed ? 0 : 1);
    });
    return QApplication::exec();
}
