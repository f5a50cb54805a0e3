/*
 * Runs a live simulation for the wave window, from the design dialog to the end of the run. start
 * turns the dialog's fields into a run request, compiles the sources inside a Work and waits for
 * it, then makes a SimulationHost watched by a HostFollower and starts the run through
 * Waveview::startRun. The follower only raises an atomic flag from the host's threads. A 33 ms
 * timer on the window's thread updates the live database's latest time, calls follow when the flag
 * was raised, and asks the site to repaint. Run commands go to the console's interpreter as typed
 * lines, while break and restart go straight to the engine's simulation control. end stops the
 * timer, cleans up the host, closes the live database unless it is kept, and tells the site.
 */
#include "OskviewLive.h"

#include "OskviewDialogs.h"
#include "OskviewWork.h"

#include <LiveRuns.h>

#include <Osk_Common/Observer.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/SimulationHost.h>
#include <Osk_Model/TimeParser.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/ISimulationControl.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

using Osk_Model::SimulationHost;
using Osk_Model::StringBase;

namespace Oskview {

namespace {

// Bound of the wait, inside startRun's callback, for the host to leave Idle; when it is reached
// the callback reports failure rather than blocking the window for ever.
constexpr int kStartBoundMs = 30000;  // a live engine starts in a moment; this only stops a hang
constexpr int kLiveFrameMs = 33;      // about 30 repaints a second while a run grows the data

// TimeParser takes a StringBase: this converts the typed time through std::string.
StringBase s(const QString& text) {
    return StringBase(text.toStdString());
}

// The reader's text on one line: line breaks and runs of blanks become one blank.
QString oneLine(const std::string& text) {
    return QString::fromStdString(text).simplified();
}

// Converts the dialog's lists field by field into the request's vectors; an empty list gives an
// empty vector.
std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& item : list)
        out.push_back(item.toStdString());
    return out;
}

// Text for the status bar in follow; Idle and any state not listed read "idle".
const char* stateName(SimulationHost::State state) {
    switch (state) {
    case SimulationHost::Starting:
        return "starting";
    case SimulationHost::Paused:
        return "paused";
    case SimulationHost::Running:
        return "running";
    case SimulationHost::Finished:
        return "finished";
    default:
        return "idle";
    }
}

// The engine asks the host to change state from any thread; the host answers.
// Every other event of the host (its state, its database) is told to the
// controller, which looks at it on the window's thread.
class HostFollower : public Osk_Common::Observer {
public:
    // The callback is stored and called from whatever thread sends the event, so it must not touch
    // widgets.
    HostFollower(SimulationHost& host, std::function<void()> changed)
        : m_host(host)
        , m_changed(std::move(changed)) {}
    // A SetStateEvent is answered at once, on the sending thread, by setting the host's state;
    // every other event only calls the callback. Returns true for every event.
    bool update(const Osk_Common::Event* event) override {
        if (const auto* set = dynamic_cast<const SimulationHost::SetStateEvent*>(event))
            m_host.setState(set->getState());
        else
            m_changed();
        return true;
    }

private:
    SimulationHost& m_host;
    std::function<void()> m_changed;  // called on any thread
};

}  // namespace

LiveController::LiveController(LiveSite& site, Osk_Model::DatabaseList& databases,
                               Osk_Model::ZAdiFileFactory& files, Osk_Model::IUserLiaison& dialogs,
                               Console& console)
    : m_site(site)
    , m_databases(databases)
    , m_files(files)
    , m_dialogs(dialogs)
    , m_console(console) {
    // Made here but started only once start succeeds, and stopped first thing in end, so it ticks
    // only while m_host is set.
    m_timer = new QTimer(this);
    m_timer->setInterval(kLiveFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The live database learns the engine's time when asked.
        if (Osk_Model::IDatabase* database = m_host ? m_host->getLiveDatabase() : nullptr)
            database->updateLatestTime();
        // exchange reads and clears the flag in one step, so a change raised between the test and
        // the reset is not lost; however many events came, follow runs at most once per frame.
        if (m_hostChanged.exchange(false))
            follow();
        // Called on every tick, changed or not: the run's data may have grown without any host
        // event.
        m_site.liveGrew();
    });
}

// The run is ended without keeping its data, which also closes the live database before the host
// goes.
LiveController::~LiveController() {
    if (m_host)
        end(false);
}

bool LiveController::compile(Waveview::LiveRunStart& start) {
    if (!start.needsCompile())
        return true;
    // The first source names the compile in the console; any further ones show as " ...", e.g.
    // {"a.v","b.v"} gives "oskview: compiling a.v ...".
    const std::vector<std::string>& sources = start.request().sources;
    m_site.liveText(tr("oskview: compiling %1")
                        .arg(QString::fromStdString(sources[0]) +
                             (sources.size() > 1 ? QStringLiteral(" ...") : QString())));
    // A large design compiles for seconds: the window stays alive meanwhile.
    std::string messages, error;
    // Stays true for the whole wait, so isCompiling reports the compile to the window while it
    // runs.
    m_compiling = true;
    {
        // An exception is caught inside the job and kept as text in `error`, so the outcome is
        // judged only after the wait; `messages` and `error` are captured by reference and outlive
        // the Work, which the inner scope destroys first.
        Work compiler([&] {
            try {
                start.compile(messages);
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        compiler.wait();
    }
    m_compiling = false;
    // The compiler's messages are shown even on success, so its warnings reach the console.
    if (!messages.empty())
        m_site.liveText(QString::fromStdString(messages).trimmed());
    if (error.empty())
        return true;
    // The failure reason comes first, then the messages flattened to one line after ": ".
    m_site.liveFailed(QString::fromStdString(error) +
                      (messages.empty() ? QString() : QStringLiteral(": ") + oneLine(messages)));
    return false;
}

// Undoes a half-started run: the follower is detached before it is destroyed, and host, follower
// and compiled design are all dropped so isLive turns false. Needs m_host set. Returns false so
// start can return its result directly.
bool LiveController::abandon(const QString& reason) {
    Waveview::abandonRun(*m_host);
    m_host->detach(m_follower.get());
    m_host.reset();
    m_follower.reset();
    m_start.reset();
    m_site.liveFailed(reason);
    return false;
}

bool LiveController::start(const LiveDesign& live) {
    Waveview::LiveRunRequest request;
    request.sources = strings(live.sources);
    request.top = live.top.toStdString();
    request.includeDirs = strings(live.includeDirs);
    request.defines = strings(live.defines);
    request.generation = live.generation.toStdString();
    request.vhdlStandard = live.vhdlStandard.toStdString();
    request.workdir = live.workdir.toStdString();
    request.generics = strings(live.generics);
    try {
        // A request the run cannot serve throws LiveRunError here; it is reported and nothing has
        // been made yet.
        m_start = std::make_unique<Waveview::LiveRunStart>(request);
    } catch (const Waveview::LiveRunError& e) {
        m_site.liveFailed(QString::fromStdString(e.what()));
        return false;
    }
    // A failed compile drops the compiled design; no host exists yet, so there is nothing else to
    // undo.
    if (!compile(*m_start)) {
        m_start.reset();
        return false;
    }
    // The host is made only once the design is compiled, so a compile failure never leaves a host
    // behind.
    m_host = std::make_unique<SimulationHost>(nullptr, nullptr, m_dialogs, m_files, m_console,
                                              m_tclFactory);
    // Any thread: the timer looks at the host on the window's thread.
    m_follower = std::make_unique<HostFollower>(*m_host, [this] { m_hostChanged = true; });
    // Attached before startRun, so the follower is already there to answer any state request the
    // start makes.
    m_host->attach(m_follower.get());
    m_site.liveText(tr("oskview: running %1 live").arg(QString::fromStdString(m_start->design())));
    try {
        // startRun is given a callback that waits up to kStartBoundMs for the host to leave Idle
        // and then reports whether it did.
        Waveview::startRun(*m_host, m_databases, m_start->commandLine(), std::string(), [this] {
            waitUntil([this] { return m_host->getState() != SimulationHost::Idle; }, kStartBoundMs);
            return m_host->getState() != SimulationHost::Idle;
        });
    } catch (const std::exception& e) {
        // Any exception from starting tears the run down through abandon, with its text as the
        // reason.
        return abandon(QString::fromStdString(e.what()));
    }
    // Once the run is going, the model gets its automatic database reference and the traced
    // objects; then the site shows the run, the timer starts and liveChanged(true) goes out.
    Osk_Model::Model& model = m_site.liveModel();
    model.getDbRefList().getAutoDbRef();
    model.addTracedObjects();
    m_site.liveBegan();
    m_timer->start();
    Q_EMIT liveChanged(true);
    return true;
}

// Runs go to the run's interpreter as if typed in the console: a run lasts as
// long as the simulation does (for ever, for some designs), and the window
// must not wait for it. Break, Restart and Quit act at once.
void LiveController::command(const QString& line) {
    // Echoed with "% " before it, like a prompt, whether or not the interpreter takes it.
    m_site.liveText(QStringLiteral("% ") + line);
    // giveLine returning false means the line was not taken; the console says so instead of
    // staying silent.
    if (!m_console.giveLine(line.toStdString()))
        m_site.liveText(tr("(the run's interpreter is not reading commands)"));
}

// Nothing is sent when there is no run.
void LiveController::runFor(const QString& time) {
    if (!m_host)
        return;
    try {
        // Only checks the format: a time TimeParser rejects is reported and no command is sent;
        // for example " 10  ns" passes and is sent as "run 10 ns".
        Osk_Model::TimeParser().parse(s(time));
        command(QStringLiteral("run ") + time.simplified());
    } catch (const Osk_Model::TimeParser::BadFormatException& e) {
        m_site.liveFailed(
            tr("bad time '%1': %2").arg(time, QString::fromStdString(e.getMessage().str())));
    }
}

void LiveController::runAll() {
    if (m_host)
        command(QStringLiteral("run all"));
}

// Goes to the engine's control directly, not through the interpreter, so it acts while a run
// command is still executing; nothing happens without a host or a control.
void LiveController::breakRun() {
    if (Tolvan::ISimulationControl* control =
            m_host ? m_host->getEngineSimulationControl() : nullptr)
        control->runBreak();
}

// Like breakRun, direct to the engine's control and a no-op without a host or control.
void LiveController::restartRun() {
    if (Tolvan::ISimulationControl* control =
            m_host ? m_host->getEngineSimulationControl() : nullptr)
        control->runRestart();
}

void LiveController::end(bool keep) {
    if (!m_host)
        return;
    m_timer->stop();
    // m_host is moved out first: from here isLive is false, and a second end, or the destructor,
    // finds no host and returns at once.
    std::unique_ptr<SimulationHost> host = std::move(m_host);
    m_console.closeInput();
    // Taken before cleanUpSimulation, because the site is given this pointer after the host is
    // gone; it may be null.
    Osk_Model::IDatabase* database = host->getLiveDatabase();
    // A failure of the clean-up is reported, but the teardown below goes on so that no host is
    // left half ended.
    try {
        host->cleanUpSimulation(keep);
    } catch (const Orvo::OpenException& e) {
        m_site.liveFailed(
            tr("cannot read the run's result: %1").arg(QString::fromStdString(e.getReason())));
    } catch (const std::exception& e) {
        m_site.liveFailed(QString::fromLatin1(e.what()));
    }
    // A host that was still starting, paused or running is set to Finished before it is dropped.
    const SimulationHost::State state = host->getState();
    if (state != SimulationHost::Finished && state != SimulationHost::Idle)
        host->setState(SimulationHost::Finished);
    // Not kept, the live database reads from the run's data: it closes
    // before the host (and those data) go.
    if (database && !keep)
        database->close();
    // Detached before the follower is destroyed, so the host is never left holding a dangling
    // observer.
    host->detach(m_follower.get());
    host.reset();
    m_follower.reset();
    m_start.reset();  // the compiled design, once its simulator is gone
    Q_EMIT liveChanged(false);
    // The site gets the database open when kept and already closed otherwise.
    m_site.liveEnded(database, keep);
    m_site.liveStatus(tr("The run is over"));
}

// Runs on the window's thread from the timer; with no host any more, a late flag is ignored.
void LiveController::follow() {
    if (!m_host)
        return;
    m_site.liveChanged();
    m_site.liveStatus(tr("Simulation %1").arg(QLatin1String(stateName(m_host->getState()))));
}

// Builds a modal form; the dialog owns every widget, and its fields go into `live` only on OK.
bool askLiveDesign(QWidget* parent, LiveDesign& live) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Run live"));
    auto* form = new QFormLayout(&dialog);
    // Prefilled with "sample", so an immediate OK runs the built-in sample.
    auto* design = new QLineEdit(QStringLiteral("sample"), &dialog);
    design->setMinimumWidth(420);
    design->setToolTip(
        QObject::tr("Verilog sources (compiled with Icarus Verilog), a compiled design (.vvp), "
                    "VHDL sources (analysed with GHDL, in the order given), ghdl:UNIT for a "
                    "unit of a work library; or, on the built-in engine, \"sample\", a result "
                    "file or a VCD. Names with blanks in double quotes."));
    auto* browse = new QPushButton(QObject::tr("Browse..."), &dialog);
    // Picked names with a blank are wrapped in double quotes, e.g. /my dir/a.v becomes "/my
    // dir/a.v", so splitCommand below keeps each name whole; cancelling the file dialog leaves the
    // text as it was.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QStringList files = QFileDialog::getOpenFileNames(
            &dialog, QObject::tr("Design"), QString(),
            QObject::tr("Designs (*.v *.sv *.vhd *.vhdl *.vvp *.wdb *.vcd);;All files (*)"));
        QStringList quoted;
        for (const QString& file : files)
            quoted << (file.contains(QLatin1Char(' ')) ? QLatin1Char('"') + file + QLatin1Char('"')
                                                       : file);
        if (!quoted.isEmpty())
            design->setText(quoted.join(QLatin1Char(' ')));
    });
    auto* designRow = new QHBoxLayout;
    designRow->addWidget(design, 1);
    designRow->addWidget(browse);
    auto* top = new QLineEdit(&dialog);
    auto* includes = new QLineEdit(&dialog);
    auto* defines = new QLineEdit(&dialog);
    auto* generation = new QLineEdit(&dialog);
    generation->setPlaceholderText(QStringLiteral("2012"));
    auto* standard = new QLineEdit(&dialog);
    standard->setPlaceholderText(QStringLiteral("08"));
    auto* workdir = new QLineEdit(&dialog);
    auto* generics = new QLineEdit(&dialog);
    generics->setPlaceholderText(QStringLiteral("WIDTH=16 MODE=fast"));
    form->addRow(QObject::tr("&Design:"), designRow);
    form->addRow(QObject::tr("&Top module or unit:"), top);
    form->addRow(QObject::tr("&Include folders:"), includes);
    form->addRow(QObject::tr("D&efines:"), defines);
    form->addRow(QObject::tr("&Generation:"), generation);
    form->addRow(QObject::tr("VHDL &standard:"), standard);
    form->addRow(QObject::tr("&Work folder:"), workdir);
    form->addRow(QObject::tr("Gene&rics:"), generics);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // splitCommand splits on blanks and honours double quotes, the same rule the browse button
    // quotes for.
    live.sources = QProcess::splitCommand(design->text());
    live.top = top->text().trimmed();
    live.includeDirs = QProcess::splitCommand(includes->text());
    live.defines = QProcess::splitCommand(defines->text());
    live.generation = generation->text().trimmed();
    live.vhdlStandard = standard->text().trimmed();
    live.workdir = workdir->text().trimmed();
    live.generics = QProcess::splitCommand(generics->text());
    // An OK with an empty design field also returns false.
    return !live.sources.isEmpty();
}

}  // namespace Oskview
