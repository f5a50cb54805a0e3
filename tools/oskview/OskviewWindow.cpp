#include "OskviewWindow.h"

#include "OskviewWaveArea.h"

#include <Dumps.h>
#include <Kiv/UT_STR.h>
#include <LiveRuns.h>
#include <Osk_Common/StringArray.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Measure.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/SimulationHost.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObject.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ISimulationControl.h>
#include <Tolvan/IType.h>
#include <WaveView.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using Osk_Model::StringBase;
using Osk_Model::WVDataObject;

namespace Oskview {

namespace {

constexpr int kMaxRecent = 8;
constexpr int kStartBoundMs = 30000;   // a live engine starts in a moment; this only stops a hang
constexpr int kProgressDelayMs = 300;  // long work shows its progress after this
constexpr int kFrameMs = 16;           // a read gives the window its events this often

QString q(const StringBase& text) {
    return QString::fromStdString(text.str());
}

StringBase s(const QString& text) {
    return StringBase(text.toStdString());
}

// The reader's text on one line: line breaks and runs of blanks become one blank.
QString oneLine(const std::string& text) {
    return QString::fromStdString(text).simplified();
}

// The width of a data object: elements of a vector, else 1.
QString widthOf(const Tolvan::IDataObj* data) {
    const auto* array = dynamic_cast<const Tolvan::IArrayType*>(data->getType());
    return QString::number(array ? array->getLength() : 1);
}

// A drag from the design's object list carries the full names as text.
class ObjectTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        QStringList names;
        for (const QTreeWidgetItem* item : items)
            names << item->data(0, Qt::UserRole).toString();
        auto* mime = new QMimeData;
        mime->setText(names.join(QLatin1Char('\n')));
        return mime;
    }
};

// The engine asks the host to change state from any thread; the host answers.
// Every other event of the host (its state, its database) is told to the
// window, on the window's thread.
class HostFollower : public Osk_Common::Observer {
public:
    HostFollower(Osk_Model::SimulationHost& host, std::function<void()> changed)
        : m_host(host)
        , m_changed(std::move(changed)) {}
    bool update(const Osk_Common::Event* event) override {
        if (const auto* set = dynamic_cast<const Osk_Model::SimulationHost::SetStateEvent*>(event))
            m_host.setState(set->getState());
        else
            m_changed();
        return true;
    }

private:
    Osk_Model::SimulationHost& m_host;
    std::function<void()> m_changed;  // called on any thread
};

std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& item : list)
        out.push_back(item.toStdString());
    return out;
}

const char* stateName(Osk_Model::SimulationHost::State state) {
    switch (state) {
    case Osk_Model::SimulationHost::Starting:
        return "starting";
    case Osk_Model::SimulationHost::Paused:
        return "paused";
    case Osk_Model::SimulationHost::Running:
        return "running";
    case Osk_Model::SimulationHost::Finished:
        return "finished";
    default:
        return "idle";
    }
}

}  // namespace

struct Window::Import {
    QString dump;  // VCD, FST or GHW
    QString wdb;
    std::thread worker;
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};  // the worker is done
    std::string error;                  // written by the worker before it tells it is finished
    QProgressDialog* dialog = nullptr;  // owned by the window
    QTimer* poll = nullptr;             // owned by the window
};

Window::Window(std::unique_ptr<Dialogs> dialogs)
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<Dialogs>())
    , m_databases(m_factory, *m_dialogs)
    , m_model(std::make_unique<Osk_Model::Model>(m_databases, m_console)) {
    m_dialogs->setParent(this);
    m_model->attach(this);
    setWindowTitle(QStringLiteral("oskview"));
    m_area = new WaveArea(m_model.get(), this);
    setCentralWidget(m_area);
    m_liveTimer = new QTimer(this);
    m_liveTimer->setInterval(33);  // about 30 repaints a second while a run grows the data
    connect(m_liveTimer, &QTimer::timeout, this, [this] {
        // The live database learns the engine's time when asked.
        if (Osk_Model::IDatabase* database = m_host ? m_host->getLiveDatabase() : nullptr)
            database->updateLatestTime();
        if (m_hostChanged.exchange(false))
            followHost();
        m_area->requestRepaint();
    });
    buildDocks();
    buildMenus();
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    connect(m_area, &WaveArea::edited, this, [this] { setModified(true); });
    connect(m_area, &WaveArea::namesDropped, this, &Window::addSignals);
    connect(m_area, &WaveArea::cursorMoved, this, [this](int64_t time) {
        const auto view = m_area->layoutView();
        m_status->setText(
            QStringLiteral("Cursor %1").arg(QString::fromStdString(view->formatTime(time, 3))));
    });
    connect(&m_console, &Console::textArrived, this, [this](const QString& text) {
        m_output->moveCursor(QTextCursor::End);
        m_output->insertPlainText(text);
        m_output->moveCursor(QTextCursor::End);
    });
    resize(1280, 760);
}

Window::~Window() {
    if (m_import) {
        m_import->cancel = true;
        m_import->worker.join();
    }
    if (m_host)
        endLive(false);
    m_model->detach(this);
    m_markers.clear();
    m_measures.clear();
    m_model.reset();
    for (Osk_Model::IDatabase* database : m_factory.takeOpened())
        m_opened.push_back(database);
    for (Osk_Model::IDatabase* database : m_opened)
        database->close();
}

// ---- building ----

namespace {

// One menu entry: its text, its key (none when empty) and what it does, a
// slot of the receiver or a function.
template <typename Receiver, typename Slot>
QAction* addEntry(QMenu* menu, const QString& text, const QKeySequence& key, Receiver* receiver,
                  Slot slot) {
    QAction* action = menu->addAction(text);
    if (!key.isEmpty())
        action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, receiver, slot);
    return action;
}

// A submenu of named choices: each entry hands its keyword to `choose`.
using Choices = std::vector<std::pair<const char*, const char*>>;  // label, keyword
void addChoices(QMenu* menu, const Choices& choices,
                const std::function<void(const std::string&)>& choose) {
    for (const auto& [label, keyword] : choices) {
        const std::string word = keyword;
        addEntry(menu, QCoreApplication::translate("Oskview::Window", label), QKeySequence(), menu,
                 [choose, word] { choose(word); });
    }
}

}  // namespace

void Window::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    addEntry(file, tr("&Open..."), QKeySequence::Open, this, &Window::open);
    m_recent = file->addMenu(tr("Open &recent"));
    fillRecent();
    addEntry(file, tr("Open the &sample design"), QKeySequence(), this, &Window::openSample);
    addEntry(file, tr("Re&load"), QKeySequence(Qt::Key_F5), this, &Window::reload);
    addEntry(file, tr("&Close database"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
             &Window::closeDatabases);
    file->addSeparator();
    addEntry(file, tr("&Save configuration"), QKeySequence::Save, this, &Window::save);
    addEntry(file, tr("Save configuration &as..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
             this, &Window::saveAs);
    file->addSeparator();
    addEntry(file, tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), static_cast<QWidget*>(this),
             &QWidget::close);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    addEntry(view, tr("Zoom &in"), QKeySequence(Qt::CTRL | Qt::Key_Equal), m_area,
             &WaveArea::zoomIn);
    addEntry(view, tr("Zoom &out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), m_area,
             &WaveArea::zoomOut);
    addEntry(view, tr("Zoom to &fit"), QKeySequence(Qt::CTRL | Qt::Key_0), m_area,
             &WaveArea::zoomFit);
    addEntry(view, tr("Zoom around the &cursor"), QKeySequence(Qt::CTRL | Qt::Key_Period), m_area,
             &WaveArea::zoomAroundCursor);
    view->addSeparator();
    addEntry(view, tr("&Go to time..."), QKeySequence(Qt::CTRL | Qt::Key_G), this,
             &Window::goToTime);
    addEntry(view, tr("&Next edge"), QKeySequence(Qt::CTRL | Qt::Key_Right), m_area,
             [this] { m_area->jumpToEdge(true); });
    addEntry(view, tr("&Previous edge"), QKeySequence(Qt::CTRL | Qt::Key_Left), m_area,
             [this] { m_area->jumpToEdge(false); });
    addEntry(view, tr("Find &value..."), QKeySequence::Find, this, &Window::findValue);

    QMenu* signal = menuBar()->addMenu(tr("&Signal"));
    addChoices(signal->addMenu(tr("&Radix")),
               {
                   {"Default", ""},
                   {"Binary", "BINARYRADIX"},
                   {"Octal", "OCTALRADIX"},
                   {"Hexadecimal", "HEXRADIX"},
                   {"Unsigned decimal", "UNSIGNEDDECRADIX"},
                   {"Signed decimal", "SIGNEDDECRADIX"},
                   {"ASCII", "ASCIIRADIX"},
               },
               [this](const std::string& word) { setSelectedProperty("Radix", word); });
    addChoices(signal->addMenu(tr("&Analog")),
               {{"Off", ""}, {"Step", "step"}, {"Interpolated", "linear"}},
               [this](const std::string& word) { setSelectedProperty("AnalogStyle", word); });
    addChoices(signal->addMenu(tr("&Line style")),
               {{"Solid", "Solid"}, {"Dash", "Dash"}, {"Dot", "Dot"}},
               [this](const std::string& word) {
                   setSelectedProperty(Waveview::WaveView::kLineStyle, word);
               });
    addEntry(signal, tr("Re&name..."), QKeySequence(Qt::Key_F2), this, &Window::renameObject);
    addEntry(signal, tr("&Colour..."), QKeySequence(), this, &Window::colorObject);
    addEntry(signal, tr("Row &height..."), QKeySequence(), this, &Window::rowHeight);
    signal->addSeparator();
    addEntry(signal, tr("&Group selected"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this,
             &Window::groupSelected);
    addEntry(signal, tr("Insert &divider"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
             &Window::insertDivider);
    addEntry(signal, tr("&Virtual bus of selected bits"), QKeySequence(Qt::CTRL | Qt::Key_B), this,
             &Window::virtualBus);
    addEntry(signal, tr("&Delete"), QKeySequence::Delete, this, &Window::deleteSelected);
    addEntry(signal, tr("Cop&y names and values"), QKeySequence::Copy, this,
             &Window::copyNamesValues);
    m_area->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_area->addActions(signal->actions());

    QMenu* markers = menuBar()->addMenu(tr("&Markers"));
    addEntry(markers, tr("&Add marker at the cursor"), QKeySequence(Qt::CTRL | Qt::Key_M), this,
             &Window::addMarker);
    addEntry(markers, tr("&Rename nearest marker..."), QKeySequence(), this, &Window::renameMarker);
    addEntry(markers, tr("&Delete nearest marker"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
             this, &Window::deleteMarker);
    addEntry(markers, tr("&Measure between the markers around the cursor"),
             QKeySequence(Qt::CTRL | Qt::Key_E), this, &Window::measureMarkers);

    QMenu* simulation = menuBar()->addMenu(tr("Si&mulation"));
    addEntry(simulation, tr("Run &live..."), QKeySequence(Qt::CTRL | Qt::Key_L), this,
             &Window::runLiveDialog);
    QToolBar* bar = addToolBar(tr("Simulation"));
    bar->setObjectName(QStringLiteral("simulation"));
    m_runTime = new QLineEdit(QStringLiteral("100 ns"), bar);
    m_runTime->setMaximumWidth(90);
    auto live = [&](const QString& text, const QKeySequence& key, std::function<void()> run) {
        QAction* action = addEntry(simulation, text, key, this, std::move(run));
        action->setEnabled(false);
        bar->addAction(action);
        m_liveActions.push_back(action);
    };
    live(tr("Run &for"), QKeySequence(Qt::Key_F9), [this] { runFor(m_runTime->text()); });
    bar->addWidget(m_runTime);
    live(tr("Run &all"), QKeySequence(Qt::SHIFT | Qt::Key_F9), [this] { runAll(); });
    live(tr("&Break"), QKeySequence(Qt::Key_F10), [this] { breakRun(); });
    live(tr("Re&start"), QKeySequence(Qt::CTRL | Qt::Key_F9), [this] { restartRun(); });
    live(tr("&Quit run"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9), [this] { quitRun(); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    addEntry(help, tr("&Keyboard shortcuts"), QKeySequence(Qt::Key_F1), this,
             &Window::showShortcuts);
}

void Window::buildDocks() {
    auto* design = new QWidget(this);
    auto* layout = new QVBoxLayout(design);
    layout->setContentsMargins(2, 2, 2, 2);
    m_filter = new QLineEdit(design);
    m_filter->setPlaceholderText(tr("Filter objects: clk, data*, *_n"));
    m_filter->setClearButtonEnabled(true);
    m_scopes = new QTreeWidget(design);
    m_scopes->setHeaderLabels({tr("Scope"), tr("Kind")});
    m_objects = new ObjectTree(design);
    m_objects->setHeaderLabels({tr("Object"), tr("Type"), tr("Width")});
    m_objects->setRootIsDecorated(false);
    m_objects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_objects->setDragEnabled(true);
    auto* split = new QSplitter(Qt::Vertical, design);
    split->addWidget(m_scopes);
    split->addWidget(m_objects);
    auto* add = new QPushButton(tr("Add"), design);
    auto* traced = new QPushButton(tr("Add all traced"), design);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(traced);
    layout->addWidget(m_filter);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    auto* dock = new QDockWidget(tr("Design"), this);
    dock->setObjectName(QStringLiteral("design"));
    dock->setWidget(design);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    connect(m_scopes, &QTreeWidget::currentItemChanged, this, &Window::fillObjects);
    connect(m_filter, &QLineEdit::textChanged, this, &Window::fillObjects);
    connect(m_objects, &QTreeWidget::itemDoubleClicked, this, &Window::addSelectedObjects);
    connect(add, &QPushButton::clicked, this, &Window::addSelectedObjects);
    connect(traced, &QPushButton::clicked, this, &Window::addTraced);

    auto* console = new QWidget(this);
    auto* column = new QVBoxLayout(console);
    column->setContentsMargins(2, 2, 2, 2);
    m_output = new QPlainTextEdit(console);
    m_output->setReadOnly(true);
    m_output->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    m_input = new QLineEdit(console);
    m_input->setPlaceholderText(tr("Tcl command of a live run"));
    column->addWidget(m_output, 1);
    column->addWidget(m_input);
    auto* consoleDock = new QDockWidget(tr("Console"), this);
    consoleDock->setObjectName(QStringLiteral("console"));
    consoleDock->setWidget(console);
    addDockWidget(Qt::BottomDockWidgetArea, consoleDock);
    connect(m_input, &QLineEdit::returnPressed, this, &Window::consoleLine);
    m_input->installEventFilter(this);
    resizeDocks({consoleDock}, {110}, Qt::Vertical);
    resizeDocks({dock}, {260}, Qt::Horizontal);
}

// ---- the model and the databases ----

bool Window::update(const Osk_Common::Event* event) {
    // Reading a large configuration: the model tells how far it is.
    using Model = Osk_Model::Model;
    // A configuration being read has a dialog of its own.
    if (m_readingConfiguration && (dynamic_cast<const Model::StartProgressBarEvent*>(event) ||
                                   dynamic_cast<const Model::SetProgressBarValueEvent*>(event) ||
                                   dynamic_cast<const Model::HideProgressBarEvent*>(event)))
        return true;
    if (const auto* start = dynamic_cast<const Model::StartProgressBarEvent*>(event)) {
        delete m_reading;
        m_reading = new QProgressDialog(tr("Reading the configuration"), QString(), 0,
                                        start->getMaximum(), this);
        m_reading->setWindowModality(Qt::WindowModal);
        m_reading->setMinimumDuration(300);
        return true;
    }
    if (const auto* value = dynamic_cast<const Model::SetProgressBarValueEvent*>(event)) {
        if (m_reading)
            m_reading->setValue(value->getValue());
        return true;
    }
    if (dynamic_cast<const Model::HideProgressBarEvent*>(event)) {
        delete m_reading;
        m_reading = nullptr;
        return true;
    }
    // Events come in the middle of the model's work (a reference connecting):
    // the window looks at the model again once that is over.
    if ((dynamic_cast<const Osk_Model::Model::DisconnectedEvent*>(event) ||
         dynamic_cast<const Osk_Model::Model::UpdateEvent*>(event)) &&
        !m_refreshPending) {
        m_refreshPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refreshPending = false;
                fillScopes();
                m_area->refresh();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void Window::fail(const QString& text) {
    m_dialogs->showMessage(StringBase("oskview"), s(text));
}

void Window::setModified(bool modified) {
    m_modified = modified;
    setWindowModified(modified);
    setWindowTitle(QStringLiteral("%1[*] - oskview")
                       .arg(m_path.isEmpty() ? tr("untitled") : QFileInfo(m_path).fileName()));
}

void Window::setPath(const QString& path) {
    m_path = path;
    setModified(false);
}

bool Window::confirmDiscard() {
    if (!m_modified)
        return true;
    return m_dialogs->askYesNo(StringBase("oskview"),
                               StringBase("The configuration has unsaved changes. Discard them?"));
}

void Window::resetModel() {
    m_model->detach(this);
    m_markers.clear();
    m_measures.clear();
    m_model = std::make_unique<Osk_Model::Model>(m_databases, m_console);
    m_model->attach(this);
    for (Osk_Model::IDatabase* database : m_factory.takeOpened())
        m_opened.push_back(database);
    for (Osk_Model::IDatabase* database : m_opened)
        database->close();
    m_opened.clear();
    m_area->setModel(m_model.get());
    fillScopes();
    setPath(QString());
}

void Window::closeDatabases() {
    if (m_host || !confirmDiscard())
        return;
    resetModel();
}

void Window::openSample() {
    if (!confirmDiscard())
        return;
    resetModel();
    Osk_Model::IDatabase* database = Osk_Model::FakeDatabase::getInstance();
    m_opened.push_back(database);
    m_databases.addDatabase(database);
    m_model->getDbRefList().getAutoDbRef();
    m_model->addTracedObjects();
    fillScopes();
    m_area->refresh();
    setPath(QString::fromLatin1(kSamplePath));
}

bool Window::openPath(const QString& path) {
    if (isBusy() || !confirmDiscard())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("wcfg"))
        return openConfiguration(path);
    // Dumps are imported first: VCD by its name, FST and GHW by their name
    // or their first bytes.
    const bool dump =
        suffix == QLatin1String("vcd") || suffix == QLatin1String("fst") ||
        suffix == QLatin1String("ghw") || path.toLower().endsWith(QLatin1String(".ghw.gz")) ||
        (suffix != QLatin1String("wdb") && Waveview::isFstOrGhwByContent(path.toStdString()));
    if (!dump)
        return openDatabase(path);
    const QFileInfo vcd(path);
    if (!vcd.isReadable()) {
        fail(tr("cannot open %1: no such file or not readable").arg(path));
        Q_EMIT loaded(false);
        return false;
    }
    // The result file beside the dump, or in the cache when that folder is not
    // ours: "run.wdb" for "run.vcd", "run.fst.wdb" for "run.fst", so that the
    // dumps of one run in two formats do not take each other's results.
    const QString base = suffix == QLatin1String("vcd") ? vcd.completeBaseName() : vcd.fileName();
    QString wdb = vcd.absolutePath() + QLatin1Char('/') + base + ".wdb";
    if (!QFileInfo(vcd.absolutePath()).isWritable()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(cache);
        const QByteArray key =
            QCryptographicHash::hash(vcd.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(16);
        wdb = cache + QLatin1Char('/') + base + "-" + key + ".wdb";
    }
    // An import of the same, unchanged dump is used again.
    const QFileInfo previous(wdb);
    if (previous.exists() && previous.lastModified() >= vcd.lastModified()) {
        addRecent(vcd.absoluteFilePath());
        return openDatabase(wdb, false);
    }
    addRecent(vcd.absoluteFilePath());
    startImport(vcd.absoluteFilePath(), wdb);
    return true;
}

bool Window::openDatabase(const QString& path, bool remember) {
    resetModel();
    const QString full = QFileInfo(path).absoluteFilePath();
    Osk_Model::IDatabase* database = nullptr;
    try {
        database = Osk_Model::StaticDatabase::getInstance(s(full));
    } catch (const Orvo::OpenException& e) {
        fail(tr("cannot open %1: %2").arg(path, QString::fromStdString(e.getReason())));
        Q_EMIT loaded(false);
        return false;
    }
    m_opened.push_back(database);
    m_databases.addDatabase(database);
    m_model->getDbRefList().getAutoDbRef();
    m_model->addTracedObjects();
    fillScopes();
    m_area->refresh();
    setPath(full);
    if (remember)
        addRecent(full);
    Q_EMIT loaded(true);
    return true;
}

bool Window::openConfiguration(const QString& path) {
    if (!QFileInfo::exists(path)) {
        fail(tr("cannot read %1: no such file").arg(path));
        Q_EMIT loaded(false);
        return false;
    }
    resetModel();
    // A configuration of 10^5 objects takes seconds: the window stays alive
    // and the read can be cancelled.
    QProgressDialog progress(tr("Reading %1").arg(QFileInfo(path).fileName()), tr("Cancel"), 0, 0,
                             this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressDelayMs);
    // A file that does not announce its size shows a busy bar: value 0 of 0,
    // which must not count as done.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    m_readCancelled = false;
    m_readingConfiguration = true;
    const auto tell = [&](int done, int total) {
        if (sinceEvents.elapsed() < kFrameMs)
            return !m_readCancelled;
        sinceEvents.restart();
        if (total > 0 && progress.maximum() != total)
            progress.setMaximum(total);
        progress.setValue(total > 0 ? std::min(done, total) : 0);
        QApplication::processEvents();  // the dialog paints and hears its button
        if (progress.wasCanceled())
            m_readCancelled = true;
        return !m_readCancelled;
    };
    Osk_Model::OskReporter reporter;
    const bool read = m_model->read(s(path), reporter, false, tell);
    m_readingConfiguration = false;
    progress.hide();
    for (Osk_Model::IDatabase* database : m_factory.takeOpened())
        m_opened.push_back(database);
    if (!read && m_readCancelled) {
        resetModel();
        m_status->setText(tr("Reading of %1 cancelled").arg(path));
        Q_EMIT loaded(false);
        if (m_closeAfterRead)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
    if (!read) {
        QString reason = tr("its database could not be connected");
        if (reporter.hasError())
            reason = oneLine(reporter.getErrorText().str());
        else if (!m_factory.getLastError().empty())
            reason = tr("cannot open its database %1")
                         .arg(QString::fromStdString(m_factory.getLastError()));
        resetModel();
        fail(tr("%1: %2").arg(path, reason));
        Q_EMIT loaded(false);
        return false;
    }
    fillScopes();
    m_area->refresh();
    setPath(QFileInfo(path).absoluteFilePath());
    addRecent(m_path);
    Q_EMIT loaded(true);
    return true;
}

void Window::startImport(const QString& dump, const QString& wdb) {
    m_import = std::make_unique<Import>();
    Import& job = *m_import;
    job.dump = dump;
    job.wdb = wdb;
    job.dialog = new QProgressDialog(tr("Importing %1").arg(QFileInfo(dump).fileName()),
                                     tr("Cancel"), 0, 1000, this);
    job.dialog->setWindowModality(Qt::WindowModal);
    job.dialog->setMinimumDuration(300);
    connect(job.dialog, &QProgressDialog::canceled, this, [this] {
        if (m_import)
            m_import->cancel = true;
    });
    job.poll = new QTimer(this);
    connect(job.poll, &QTimer::timeout, this, [this] {
        if (m_import && m_import->finished) {
            importFinished();
            return;
        }
        if (m_import && m_import->total > 0)
            m_import->dialog->setValue(
                static_cast<int>(m_import->done * 1000 / std::max<uint64_t>(1, m_import->total)));
    });
    job.poll->start(100);
    // The poll sees the end: nothing of the worker goes through Qt.
    job.worker = std::thread([&job] {
        runImport(job);
        job.finished = true;
    });
}

// On the worker: the import, stopped from its progress when cancelled; the
// outcome is left in `job.error`.
void Window::runImport(Import& job) {
    struct Cancelled {};
    try {
        Waveview::importDump(job.dump.toStdString(), job.wdb.toStdString(),
                             [&job](uint64_t done, uint64_t total) {
                                 job.done = done;
                                 job.total = total;
                                 if (job.cancel)
                                     throw Cancelled();
                             });
    } catch (const Cancelled&) {
        job.error = "cancelled";
    } catch (const Waveview::DumpError& e) {
        job.error = e.what();
    } catch (const std::exception& e) {
        job.error = "cannot import " + job.dump.toStdString() + ": " + e.what();
    }
}

void Window::importFinished() {
    if (!m_import)
        return;
    m_import->worker.join();
    const std::unique_ptr<Import> import = std::move(m_import);
    import->poll->deleteLater();
    import->dialog->reset();
    import->dialog->deleteLater();
    if (import->cancel) {
        m_status->setText(tr("Import of %1 cancelled").arg(import->dump));
        Q_EMIT loaded(false);
        return;
    }
    if (!import->error.empty()) {
        fail(QString::fromStdString(import->error));
        Q_EMIT loaded(false);
        return;
    }
    openDatabase(import->wdb, false);
}

void Window::reload() {
    if (m_path.isEmpty() || isBusy() || m_host)
        return;
    if (m_path.endsWith(QLatin1String(".wcfg"))) {
        m_modified = false;
        openConfiguration(m_path);
        return;
    }
    // Keep what is shown: the configuration goes through a file of its own.
    const QString shown = m_path;
    const QString keep = QDir::temp().filePath(
        QStringLiteral("oskview-reload-%1.wcfg").arg(QApplication::applicationPid()));
    const bool kept = m_model->write(s(keep));
    if (shown == QLatin1String(kSamplePath)) {
        m_modified = false;
        openSample();
    } else if (!openDatabase(shown)) {
        QFile::remove(keep);
        return;
    }
    if (kept) {
        Osk_Model::OskReporter reporter;
        m_model->read(s(keep), reporter, true);
        QFile::remove(keep);
        m_path = shown;
        fillScopes();
        m_area->refresh();
    }
}

bool Window::saveConfiguration(const QString& path) {
    if (!m_model->write(s(path))) {
        fail(tr("cannot write %1").arg(path));
        return false;
    }
    setPath(QFileInfo(path).absoluteFilePath());
    addRecent(m_path);
    return true;
}

void Window::open() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open"), QString(),
        tr("Simulation results, dumps and configurations (*.wdb *.vcd *.fst *.ghw *.ghw.gz "
           "*.wcfg);;All files (*)"));
    if (!path.isEmpty())
        openPath(path);
}

void Window::save() {
    if (m_path.endsWith(QLatin1String(".wcfg")))
        saveConfiguration(m_path);
    else
        saveAs();
}

void Window::saveAs() {
    QString path = QFileDialog::getSaveFileName(this, tr("Save configuration"), QString(),
                                                tr("Wave configurations (*.wcfg)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".wcfg")))
        path += QLatin1String(".wcfg");
    saveConfiguration(path);
}

void Window::addRecent(const QString& path) {
    QSettings settings(QStringLiteral("oskview"), QStringLiteral("oskview"));
    QStringList recent = settings.value(QStringLiteral("recent")).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kMaxRecent)
        recent.removeLast();
    settings.setValue(QStringLiteral("recent"), recent);
    fillRecent();
}

void Window::fillRecent() {
    m_recent->clear();
    QSettings settings(QStringLiteral("oskview"), QStringLiteral("oskview"));
    for (const QString& path : settings.value(QStringLiteral("recent")).toStringList())
        connect(m_recent->addAction(path), &QAction::triggered, this,
                [this, path] { openPath(path); });
}

void Window::closeEvent(QCloseEvent* event) {
    // The read of a configuration stops first; the window closes after it.
    if (m_readingConfiguration) {
        m_readCancelled = true;
        m_closeAfterRead = true;
        event->ignore();
        return;
    }
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    if (m_host)
        endLive(true);
    event->accept();
}

// ---- the design browser ----

void Window::fillScopes() {
    m_scopes->clear();
    m_objects->clear();
    // The design of the first connected reference. The automatic reference is
    // not asked for: it would be made, unconnected, before a database is open.
    Tolvan::IReader* reader = nullptr;
    const Osk_Model::DbRefList& refs = m_model->getDbRefList();
    for (int i = 0; i < refs.getNumDbRefs() && !reader; ++i)
        if (Osk_Model::IDatabase* database = refs.getDbRef(i)->getDatabase())
            reader = database->getReader();
    if (!reader || !reader->getTopScope())
        return;
    std::function<void(const Tolvan::IScope*, QTreeWidgetItem*)> add =
        [&](const Tolvan::IScope* scope, QTreeWidgetItem* parent) {
            for (int i = 0; i < scope->getNumChildren(); ++i) {
                const Tolvan::IScope* child = scope->getChild(i);
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_scopes);
                item->setText(0, q(child->getName()));
                item->setText(1, q(child->getKind()));
                item->setData(0, Qt::UserRole,
                              QVariant::fromValue(static_cast<const void*>(child)));
                add(child, item);
            }
        };
    add(reader->getTopScope(), nullptr);
    m_scopes->expandToDepth(1);
    if (m_scopes->topLevelItemCount() > 0)
        m_scopes->setCurrentItem(m_scopes->topLevelItem(0));
}

void Window::fillObjects() {
    m_objects->clear();
    QTreeWidgetItem* item = m_scopes->currentItem();
    if (!item)
        return;
    const auto* scope =
        static_cast<const Tolvan::IScope*>(item->data(0, Qt::UserRole).value<const void*>());
    const std::string pattern = m_filter->text().trimmed().toStdString();
    for (int i = 0; i < scope->getNumSignals(); ++i) {
        const Tolvan::IDataObj* object = scope->getSignal(i);
        const std::string name = object->getName().str();
        if (!pattern.empty() && !UT_STR::Match(name.c_str(), pattern.c_str()) &&
            name.find(pattern) == std::string::npos)
            continue;
        auto* row = new QTreeWidgetItem(m_objects);
        row->setText(0, QString::fromStdString(name));
        row->setText(1, q(object->getType()->getName()));
        row->setText(2, widthOf(object));
        row->setData(0, Qt::UserRole, q(object->getFullName()));
    }
}

bool Window::addSignals(const QStringList& fullNames) {
    bool all = true;
    for (const QString& name : fullNames) {
        const int id = m_model->createWVObject(s(name));
        WVDataObject* object = m_model->getWVDataObject(id);
        if (!object || !m_model->addWVObject(object, nullptr, 1)) {
            all = false;
            continue;
        }
    }
    m_area->refresh();
    setModified(true);
    return all;
}

void Window::addSelectedObjects() {
    QStringList names;
    for (const QTreeWidgetItem* item : m_objects->selectedItems())
        names << item->data(0, Qt::UserRole).toString();
    if (!names.isEmpty())
        addSignals(names);
}

void Window::addTraced() {
    m_model->addTracedObjects();
    m_area->refresh();
    setModified(true);
}

// ---- editing the rows ----

std::vector<WVDataObject*> Window::selected() const {
    std::vector<WVDataObject*> objects;
    const auto view = m_area->layoutView();
    for (const Waveview::WaveView::Row& row : view->getRows())
        if (m_model->getConfiguration()->isWVDataObjectSelected(row.object))
            objects.push_back(row.object);
    return objects;
}

void Window::setSelectedProperty(const char* name, const std::string& value) {
    for (WVDataObject* object : selected())
        setOwnProperty(object, name, value);
    m_area->refresh();
    setModified(true);
}

void Window::renameObject() {
    WVDataObject* object = m_area->currentObject();
    if (!object)
        return;
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Rename"), tr("Name shown:"), QLineEdit::Normal,
                              q(Osk_Model::ModelHelper::getDisplayName(object)), &ok);
    if (!ok)
        return;
    // A divider, group or virtual bus shows its label; a signal a name of its own.
    if (object->getPropertyValue("DisplayName") == "label") {
        setOwnProperty(object, "label", name.toStdString());
    } else {
        setOwnProperty(object, "CustomName", name.toStdString());
        setOwnProperty(object, "DisplayName", "CustomName");
    }
    m_area->refresh();
    setModified(true);
}

void Window::colorObject() {
    const auto objects = selected();
    if (objects.empty())
        return;
    const QColor color = QColorDialog::getColor(Qt::green, this, tr("Signal colour"));
    if (!color.isValid())
        return;
    for (WVDataObject* object : objects) {
        setOwnProperty(object, "UseCustomSignalColor", "true");
        setOwnProperty(object, "CustomSignalColor",
                       QStringLiteral("%1 %2 %3")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue())
                           .toStdString());
    }
    m_area->refresh();
    setModified(true);
}

void Window::rowHeight() {
    const auto objects = selected();
    if (objects.empty())
        return;
    bool ok = false;
    const int height = QInputDialog::getInt(
        this, tr("Row height"), tr("Pixels:"),
        std::atoi(objects[0]->getPropertyValue("CellHeight").c_str()), 12, 200, 1, &ok);
    if (!ok)
        return;
    for (WVDataObject* object : objects)
        setOwnProperty(object, "CellHeight", std::to_string(height));
    m_area->refresh();
    setModified(true);
}

void Window::groupSelected() {
    const auto objects = selected();
    if (objects.empty())
        return;
    WVDataObject* group = m_model->getWVDataObject(m_model->createSpecialWVObject("WVGroup"));
    if (!group || !m_model->addWVObject(group, objects[0], -1))
        return;
    for (WVDataObject* object : objects)
        m_model->removeWVObject(object);
    m_model->addWVObject(objects, group, 0);
    setOwnProperty(group, "Expanded", "true");
    m_area->refresh();
    setModified(true);
}

void Window::insertDivider() {
    WVDataObject* divider = m_model->getWVDataObject(m_model->createSpecialWVObject("WVDivider"));
    if (!divider)
        return;
    m_model->addWVObject(divider, m_area->currentObject(), 1);
    m_area->refresh();
    setModified(true);
}

void Window::virtualBus() {
    const auto objects = selected();
    if (objects.empty())
        return;
    // The bus is a row of its own after the row that holds the first bit
    // (the bits may be elements of a vector).
    WVDataObject* holder = objects[0];
    while (holder->getParent() &&
           holder->getParent() != static_cast<Osk_Model::WVCompound*>(m_model->getConfiguration()))
        holder = holder->getParent();
    WVDataObject* bus = m_model->getWVDataObject(m_model->createSpecialWVObject("WVVBus"));
    if (!bus || !m_model->addWVObject(bus, holder, 1))
        return;
    // The bus holds copies of the bits: the signals stay where they are.
    std::vector<WVDataObject*> bits;
    for (WVDataObject* object : objects)
        if (WVDataObject* copy = m_model->cloneWVObject(object))
            bits.push_back(copy);
    m_model->addWVObject(bits, bus, 0);
    m_area->refresh();
    setModified(true);
}

void Window::deleteSelected() {
    for (WVDataObject* object : selected()) {
        m_model->getConfiguration()->removeSelection(object);
        m_model->removeWVObject(object);
    }
    m_area->refresh();
    setModified(true);
}

void Window::copyNamesValues() {
    const auto view = m_area->layoutView();
    QStringList lines;
    for (const Waveview::WaveView::Row& row : view->getRows()) {
        if (!m_model->getConfiguration()->isWVDataObjectSelected(row.object))
            continue;
        const std::string value = Waveview::valueText(
            m_model->getValue(row.object, m_area->getCursor(), m_area->getDefaultRadix()));
        lines << q(Osk_Model::ModelHelper::getDisplayName(row.object)) + QLatin1Char('\t') +
                     QString::fromStdString(value);
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

// ---- markers and time ----

void Window::addMarker() {
    m_markers.push_back(std::make_unique<Osk_Model::Marker>(m_area->getCursor(), StringBase()));
    m_model->addMarker(m_markers.back().get());
    m_area->refresh();
    setModified(true);
}

namespace {

Osk_Model::Marker* nearest(const Osk_Model::Model& model, int64_t time) {
    Osk_Model::Marker* best = nullptr;
    for (Osk_Model::Marker* marker : model.getConfiguration()->getMarkers())
        if (!best || std::llabs(marker->getTime() - time) < std::llabs(best->getTime() - time))
            best = marker;
    return best;
}

}  // namespace

void Window::renameMarker() {
    Osk_Model::Marker* marker = nearest(*m_model, m_area->getCursor());
    if (!marker)
        return;
    bool ok = false;
    const QString label = QInputDialog::getText(this, tr("Marker"), tr("Label:"), QLineEdit::Normal,
                                                q(marker->getLabel()), &ok);
    if (!ok)
        return;
    marker->setLabel(s(label));
    m_area->refresh();
    setModified(true);
}

void Window::deleteMarker() {
    Osk_Model::Marker* marker = nearest(*m_model, m_area->getCursor());
    if (!marker)
        return;
    // Measures of the marker go with it.
    std::vector<Osk_Model::Measure*> measures;
    for (Osk_Model::Measure* measure : m_model->getConfiguration()->getMeasures())
        if (measure->usesMarker(marker))
            measures.push_back(measure);
    for (Osk_Model::Measure* measure : measures) {
        m_model->deleteMeasure(measure);
        m_measures.erase(std::remove_if(m_measures.begin(), m_measures.end(),
                                        [&](const auto& m) { return m.get() == measure; }),
                         m_measures.end());
    }
    m_model->deleteMarker(marker);
    m_markers.erase(std::remove_if(m_markers.begin(), m_markers.end(),
                                   [&](const auto& m) { return m.get() == marker; }),
                    m_markers.end());
    m_area->refresh();
    setModified(true);
}

void Window::measureMarkers() {
    const int64_t cursor = m_area->getCursor();
    Osk_Model::Marker* before = nullptr;
    Osk_Model::Marker* after = nullptr;
    for (Osk_Model::Marker* marker : m_model->getConfiguration()->getMarkers()) {
        if (marker->getTime() <= cursor && (!before || marker->getTime() > before->getTime()))
            before = marker;
        if (marker->getTime() > cursor && (!after || marker->getTime() < after->getTime()))
            after = marker;
    }
    if (!before || !after) {
        fail(tr("A measure needs a marker before the cursor and one after it."));
        return;
    }
    m_measures.push_back(std::make_unique<Osk_Model::Measure>(before, after, StringBase(), 0));
    m_model->addMeasure(m_measures.back().get());
    m_area->refresh();
    setModified(true);
}

void Window::goToTime() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Go to time"), tr("Time (\"12.5 ns\"):"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    try {
        m_area->setCursorTime(Osk_Model::TimeParser().parse(s(text)));
        m_area->zoomAroundCursor();
    } catch (const Osk_Model::TimeParser::BadFormatException& e) {
        fail(tr("bad time '%1': %2").arg(text, q(e.getMessage())));
    }
}

void Window::findValue() {
    if (!m_area->currentObject())
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Find value"), tr("Value of the signal:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok && !m_area->findValue(text, true))
        m_status->setText(tr("%1 not found after the cursor").arg(text));
}

// ---- live runs ----

bool Window::startLive(const QString& design) {
    LiveDesign live;
    live.sources << design;
    return startLive(live);
}

bool Window::compileDesign(Waveview::LiveRunStart& start) {
    if (!start.needsCompile())
        return true;
    m_output->appendPlainText(tr("oskview: compiling %1")
                                  .arg(QString::fromStdString(start.request().sources[0]) +
                                       (start.request().sources.size() > 1 ? " ..." : "")));
    // A large design compiles for seconds: the window stays alive meanwhile.
    std::string messages, error;
    std::atomic<bool> done{false};
    m_compiling = true;
    std::thread compiler([&] {
        try {
            start.compile(messages);
        } catch (const std::exception& e) {
            error = e.what();
        }
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    compiler.join();
    m_compiling = false;
    if (!messages.empty())
        m_output->appendPlainText(QString::fromStdString(messages).trimmed());
    if (error.empty())
        return true;
    fail(QString::fromStdString(error) +
         (messages.empty() ? QString() : QStringLiteral(": ") + oneLine(messages)));
    return false;
}

bool Window::startLive(const LiveDesign& live) {
    if (m_host || isBusy() || live.sources.isEmpty() || !confirmDiscard())
        return false;
    resetModel();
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
        m_liveStart = std::make_unique<Waveview::LiveRunStart>(request);
    } catch (const Waveview::LiveRunError& e) {
        fail(QString::fromStdString(e.what()));
        return false;
    }
    if (!compileDesign(*m_liveStart)) {
        m_liveStart.reset();
        return false;
    }
    m_host = std::make_unique<Osk_Model::SimulationHost>(nullptr, nullptr, *m_dialogs, m_factory,
                                                         m_console, m_tclFactory);
    // Any thread: the live timer looks at the host on the window's thread.
    m_follower = std::make_unique<HostFollower>(*m_host, [this] { m_hostChanged = true; });
    m_host->attach(m_follower.get());
    m_output->appendPlainText(
        tr("oskview: running %1 live").arg(QString::fromStdString(m_liveStart->design())));
    try {
        Waveview::startRun(*m_host, m_databases, m_liveStart->commandLine(), std::string(), [this] {
            QElapsedTimer waited;
            waited.start();
            while (m_host->getState() == Osk_Model::SimulationHost::Idle &&
                   waited.elapsed() < kStartBoundMs)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            return m_host->getState() != Osk_Model::SimulationHost::Idle;
        });
    } catch (const std::exception& e) {
        Waveview::abandonRun(*m_host);
        m_host->detach(m_follower.get());
        m_host.reset();
        m_follower.reset();
        m_liveStart.reset();
        fail(QString::fromStdString(e.what()));
        return false;
    }
    m_model->getDbRefList().getAutoDbRef();
    m_model->addTracedObjects();
    fillScopes();
    m_area->refresh();
    for (QAction* action : m_liveActions)
        action->setEnabled(true);
    m_liveTimer->start();
    setPath(QString());
    return true;
}

// Runs go to the run's interpreter as if typed in the console: a run lasts as
// long as the simulation does (for ever, for some designs), and the window
// must not wait for it. Break, Restart and Quit act at once.
void Window::command(const QString& line) {
    m_output->appendPlainText(QStringLiteral("% ") + line);
    if (!m_console.giveLine(line.toStdString()))
        m_output->appendPlainText(tr("(the run's interpreter is not reading commands)"));
}

void Window::runFor(const QString& time) {
    if (!m_host)
        return;
    try {
        Osk_Model::TimeParser().parse(s(time));
        command(QStringLiteral("run ") + time.simplified());
    } catch (const Osk_Model::TimeParser::BadFormatException& e) {
        fail(tr("bad time '%1': %2").arg(time, q(e.getMessage())));
    }
}

void Window::runAll() {
    if (m_host)
        command(QStringLiteral("run all"));
}

void Window::breakRun() {
    if (Tolvan::ISimulationControl* control =
            m_host ? m_host->getEngineSimulationControl() : nullptr)
        control->runBreak();
}

void Window::restartRun() {
    if (Tolvan::ISimulationControl* control =
            m_host ? m_host->getEngineSimulationControl() : nullptr)
        control->runRestart();
}

void Window::quitRun() {
    if (m_host)
        endLive(true);
}

void Window::endLive(bool convert) {
    m_liveTimer->stop();
    for (QAction* action : m_liveActions)
        action->setEnabled(false);
    std::unique_ptr<Osk_Model::SimulationHost> host = std::move(m_host);
    m_console.closeInput();
    Osk_Model::IDatabase* database = host->getLiveDatabase();
    try {
        host->cleanUpSimulation(convert);
    } catch (const Orvo::OpenException& e) {
        fail(tr("cannot read the run's result: %1").arg(QString::fromStdString(e.getReason())));
    } catch (const std::exception& e) {
        fail(QString::fromLatin1(e.what()));
    }
    const Osk_Model::SimulationHost::State state = host->getState();
    if (state != Osk_Model::SimulationHost::Finished && state != Osk_Model::SimulationHost::Idle)
        host->setState(Osk_Model::SimulationHost::Finished);
    const auto known = std::find(m_opened.begin(), m_opened.end(), database);
    if (database && !convert) {
        // Not converted, the live database reads from the run's data: it
        // closes before the host (and those data) go.
        if (known != m_opened.end())
            m_opened.erase(known);
        database->close();
    } else if (database && known == m_opened.end()) {
        m_opened.push_back(database);
    }
    host->detach(m_follower.get());
    host.reset();
    m_follower.reset();
    m_liveStart.reset();  // the compiled design, once its simulator is gone
    fillScopes();
    m_area->refresh();
    m_status->setText(tr("The run is over"));
}

void Window::followHost() {
    if (!m_host)
        return;
    // Nothing of the host's database is kept: the references of the model
    // follow the database list, and a restart may put a fresh database in
    // place of the one the run began with.
    if (m_scopes->topLevelItemCount() == 0)
        fillScopes();
    m_area->refresh();
    m_status->setText(tr("Simulation %1").arg(QLatin1String(stateName(m_host->getState()))));
}

void Window::runLiveDialog() {
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Run live"));
    auto* form = new QFormLayout(&dialog);
    auto* design = new QLineEdit(QStringLiteral("sample"), &dialog);
    design->setMinimumWidth(420);
    design->setToolTip(
        tr("Verilog sources (compiled with Icarus Verilog), a compiled design (.vvp), "
           "VHDL sources (analysed with GHDL, in the order given), ghdl:UNIT for a unit of a "
           "work library; or, on the built-in engine, \"sample\", a result file or a VCD. "
           "Names with blanks in double quotes."));
    auto* browse = new QPushButton(tr("Browse..."), &dialog);
    connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QStringList files = QFileDialog::getOpenFileNames(
            &dialog, tr("Design"), QString(),
            tr("Designs (*.v *.sv *.vhd *.vhdl *.vvp *.wdb *.vcd);;All files (*)"));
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
    form->addRow(tr("&Design:"), designRow);
    form->addRow(tr("&Top module or unit:"), top);
    form->addRow(tr("&Include folders:"), includes);
    form->addRow(tr("D&efines:"), defines);
    form->addRow(tr("&Generation:"), generation);
    form->addRow(tr("VHDL &standard:"), standard);
    form->addRow(tr("&Work folder:"), workdir);
    form->addRow(tr("Gene&rics:"), generics);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LiveDesign live;
    live.sources = QProcess::splitCommand(design->text());
    live.top = top->text().trimmed();
    live.includeDirs = QProcess::splitCommand(includes->text());
    live.defines = QProcess::splitCommand(defines->text());
    live.generation = generation->text().trimmed();
    live.vhdlStandard = standard->text().trimmed();
    live.workdir = workdir->text().trimmed();
    live.generics = QProcess::splitCommand(generics->text());
    if (!live.sources.isEmpty())
        startLive(live);
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_input || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    m_historyAt = std::clamp(m_historyAt + (key == Qt::Key_Up ? -1 : 1), 0,
                             static_cast<int>(m_history.size()));
    m_input->setText(m_historyAt < m_history.size() ? m_history[m_historyAt] : QString());
    return true;
}

void Window::consoleLine() {
    const QString line = m_input->text();
    m_input->clear();
    if (!line.isEmpty() && (m_history.isEmpty() || m_history.back() != line))
        m_history << line;
    m_historyAt = static_cast<int>(m_history.size());
    m_output->appendPlainText(QStringLiteral("% ") + line);
    if (!m_console.giveLine(line.toStdString()))
        m_output->appendPlainText(tr("(no live run is waiting for a command)"));
}

// ---- help ----

QString Window::shortcutsText() const {
    QStringList lines;
    for (QAction* menu : menuBar()->actions()) {
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* action : m->actions()) {
                if (action->menu())
                    walk(action->menu());
                else if (!action->shortcut().isEmpty())
                    lines << QStringLiteral("%1\t%2").arg(
                        action->shortcut().toString(QKeySequence::NativeText),
                        action->text().remove(QLatin1Char('&')));
            }
        };
        walk(menu->menu());
    }
    lines << tr("Left, Right\tPan a tenth of the window (Shift: half)")
          << tr("Up, Down\tCurrent row (Shift: extend the selection)")
          << tr("PgUp, PgDown\tScroll the rows") << tr("Home, End\tStart, end of the data")
          << tr("+, -\tZoom in, out") << tr("Wheel\tPan in time")
          << tr("Ctrl+Wheel\tZoom around the mouse") << tr("Shift+Wheel\tScroll the rows")
          << tr("Click\tCursor (waves), select (names; Ctrl toggles, Shift extends)")
          << tr("Drag over the waves\tZoom to the dragged range")
          << tr("Drag names\tReorder the selected rows")
          << tr("Drag a marker's flag\tMove the marker")
          << tr("Double-click a name\tExpand or collapse")
          << tr("Up, Down in the console\tEarlier and later commands");
    return lines.join(QLatin1Char('\n'));
}

void Window::showShortcuts() {
    m_dialogs->showMessage(StringBase("Keyboard shortcuts"), s(shortcutsText()));
}

}  // namespace Oskview
