/*
 * The main window of oskview: it builds the menus, the design and console docks and the central
 * WaveArea, then opens databases, dumps and configurations, compares with another run and drives
 * live runs. Each kind of opening starts from resetModel, which stops any import, closes every
 * database listed in m_opened, makes a fresh Model and hands it to the wave area and to Edits. The
 * design is then shown through showDatabase, fillScopes and addOpeningView. Model events reach
 * update(), which defers a refill of the browser and a relayout to the event loop. Import jobs
 * report back through importDeclared, importFinished and compareImported, and m_importData keeps
 * an import's data alive until the database reading them has closed or been converted.
 */
#include "OskviewWindow.h"

#include "OskviewCommands.h"
#include "OskviewCompare.h"
#include "OskviewEdits.h"
#include "OskviewImport.h"
#include "OskviewWaveArea.h"
#include "OskviewWork.h"

#include <Kiv/UT_STR.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/LiveDatabase.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObject.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/Import.h>
#include <Tolvan/ImportRun.h>
#include <WaveView.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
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

// Length of the recent-files list kept in the settings; addRecent drops the oldest entries beyond
// it.
constexpr int kMaxRecent = 8;
// Caps the names addOpeningView collects, counted over all top scopes together, not per scope.
constexpr int kOpeningRows = 64;       // most rows a design opens with
// Minimum duration for the configuration read's progress dialog, so a short read never shows it.
constexpr int kProgressDelayMs = 300;  // long work shows its progress after this
// The read's progress callback only updates the dialog and processes events once this many
// milliseconds have passed since its last update; calls in between just return whether the read
// may go on.
constexpr int kFrameMs = 16;           // a read gives the window its events this often

// StringBase to QString through its std::string; fromStdString decodes the bytes as UTF-8.
QString q(const StringBase& text) {
    return QString::fromStdString(text.str());
}

// The reverse of q: toStdString encodes as UTF-8 before wrapping the result in a StringBase.
StringBase s(const QString& text) {
    return StringBase(text.toStdString());
}

// The reader's text on one line: line breaks and runs of blanks become one blank.
QString oneLine(const std::string& text) {
    return QString::fromStdString(text).simplified();
}

// The width of a data object: elements of a vector, else 1.
QString widthOf(const Tolvan::IDataObj* data) {
    // Any type that is not an IArrayType gives a null cast and so a width of 1; data must not be
    // null.
    const auto* array = dynamic_cast<const Tolvan::IArrayType*>(data->getType());
    return QString::number(array ? array->getLength() : 1);
}

// A drag from the design's object list carries the full names as text.
class ObjectTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Every item here carries its full name under Qt::UserRole, as fillObjects and showSignals set
    // it, so a drag of three objects gives three lines of text. Qt's drag takes ownership of the
    // returned object.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        QStringList names;
        for (const QTreeWidgetItem* item : items)
            names << item->data(0, Qt::UserRole).toString();
        auto* mime = new QMimeData;
        mime->setText(names.join(QLatin1Char('\n')));
        return mime;
    }
};

}  // namespace

// A null dialogs argument gets a default Dialogs; the database list and the model are both built
// on that one object.
Window::Window(std::unique_ptr<Dialogs> dialogs)
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<Dialogs>())
    , m_databases(m_factory, *m_dialogs)
    , m_model(std::make_unique<Osk_Model::Model>(m_databases, m_console)) {
    // The window becomes the dialogs' parent, so the dialogs have a parent widget and are deleted
    // along with the window.
    m_dialogs->setParent(this);
    // Attaching the window makes the model's progress, update and disconnect events arrive in
    // update().
    m_model->attach(this);
    setWindowTitle(QStringLiteral("oskview"));
    // The wave area must exist before Edits is made, since Edits keeps a reference to it.
    m_area = new WaveArea(m_model.get(), this);
    setCentralWidget(m_area);
    // Edits reaches the model through this lambda, not a stored pointer, so after resetModel
    // replaces m_model it works on the new model; each edit it makes marks the window modified.
    m_edits = std::make_unique<Edits>([this]() -> Osk_Model::Model& { return *m_model; }, *m_area,
                                      [this] { setModified(true); });
    m_live = std::make_unique<LiveController>(*this, m_databases, m_factory, *m_dialogs, m_console);
    m_commands = std::make_unique<Commands>(*this);
    // Live actions are made disabled in buildMenus; this enables them while a run is live and
    // disables them when it stops.
    connect(m_live.get(), &LiveController::liveChanged, this, [this](bool live) {
        for (QAction* action : m_liveActions)
            action->setEnabled(live);
    });
    buildDocks();
    buildMenus();
    // A stretch of 1 lets the label take the status bar's free width.
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    connect(m_area, &WaveArea::edited, this, [this] { setModified(true); });
    connect(m_area, &WaveArea::namesDropped, this, &Window::addSignals);
    // The cursor time is formatted by the current laid-out view, so it follows that view's time
    // formatting.
    connect(m_area, &WaveArea::cursorMoved, this, [this](int64_t time) {
        const auto view = m_area->layoutView();
        m_status->setText(
            QStringLiteral("Cursor %1").arg(QString::fromStdString(view->formatTime(time, 3))));
    });
    // The text is always appended at the end, even if the user moved the caret or selected text in
    // the output, and the view is left at the end so new output stays visible.
    connect(&m_console, &Console::textArrived, this, [this](const QString& text) {
        m_output->moveCursor(QTextCursor::End);
        m_output->insertPlainText(text);
        m_output->moveCursor(QTextCursor::End);
    });
    // Initial size only; docks are sized in buildDocks.
    resize(1280, 760);
}

namespace {

// Empties a tree of any depth. Qt deletes an item's children by recursion,
// and taking children out walks all below them: the items leave the view
// whole, then are taken apart from the leaves up, so that no depth of design
// overflows the stack or costs more than its items.
void clearTree(QTreeWidget& tree) {
    // Top-level items are taken from the last to the first, so nothing shifts in the tree while it
    // is emptied.
    std::vector<QTreeWidgetItem*> items;  // parents before their children
    while (tree.topLevelItemCount() > 0)
        items.push_back(tree.takeTopLevelItem(tree.topLevelItemCount() - 1));
    // Only the top-level items are owned directly by this function; all the others are children of
    // some item in the list.
    const size_t tops = items.size();
    // A breadth-first walk by index: the vector grows while it is walked, which would invalidate
    // iterators. Each item lands after its parent.
    for (size_t i = 0; i < items.size(); ++i)
        for (int c = 0; c < items[i]->childCount(); ++c)
            items.push_back(items[i]->child(c));
    // From the deepest items up: when an item's children are taken and deleted, their own children
    // have already been taken, so each deletion is of a childless item and nothing recurses. For a
    // chain A, B, C: C has no children; B gives up C, which is deleted; then A gives up B, now
    // childless, which is deleted.
    for (size_t i = items.size(); i-- > 0;)
        qDeleteAll(items[i]->takeChildren());
    // The top-level items are childless by now and are deleted without any recursion.
    for (size_t i = 0; i < tops; ++i)
        delete items[i];
}

}  // namespace

// The scopes tree may be deep, so it is taken apart before Qt's own recursive deletion of the
// child widgets.
Window::~Window() {
    clearTree(*m_scopes);  // before Qt's recursive deletion of what is left
    // A running import is stopped; its run must outlive the database that reads it, and
    // m_importData, as a member, is destroyed only after this body has closed the databases.
    if (m_import) {
        m_import->cancel();
        m_importData = m_import->takeRun();  // read by its database until that closes
        m_import.reset();
    }
    // Comparison state and its import jobs go before the model and the databases they read.
    m_compareImport.reset();
    m_comparedImport.reset();
    m_comparison.reset();
    m_live.reset();
    // Detached first, so destroying the model sends no event to this half-destroyed window.
    m_model->detach(this);
    // Edits is told to forget before the model it reaches is destroyed.
    m_edits->forget();
    m_model.reset();
    // Databases the factory opened, for instance while reading a configuration, join the list so
    // that they are closed too.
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
    // An empty key sequence leaves the entry without a shortcut.
    QAction* action = menu->addAction(text);
    if (!key.isEmpty())
        action->setShortcut(key);
    // The receiver is the connection's context: the connection ends when that object is destroyed.
    // The slot may be a member pointer or a lambda.
    QObject::connect(action, &QAction::triggered, receiver, slot);
    return action;
}

// A submenu of named choices: each entry hands its keyword to `choose`.
using Choices = std::vector<std::pair<const char*, const char*>>;  // label, keyword
// Labels are translated under the window's context, so they share a translation catalogue with the
// window's tr() strings.
void addChoices(QMenu* menu, const Choices& choices,
                const std::function<void(const std::string&)>& choose) {
    // Each entry's lambda keeps its own copy of the choose function and the keyword.
    for (const auto& [label, keyword] : choices) {
        // The keyword is copied into a std::string before it is captured, so the lambda holds its
        // own string.
        const std::string word = keyword;
        addEntry(menu, QCoreApplication::translate("Oskview::Window", label), QKeySequence(), menu,
                 [choose, word] { choose(word); });
    }
}

}  // namespace

// m_recent must be created before fillRecent fills it; buildMenus also relies on m_area, which the
// constructor makes first.
void Window::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    addEntry(file, tr("&Open..."), QKeySequence::Open, this, &Window::open);
    m_recent = file->addMenu(tr("Open &recent"));
    fillRecent();
    addEntry(file, tr("Open the &sample design"), QKeySequence(), this, &Window::openSample);
    addEntry(file, tr("Compare &with..."), QKeySequence(), this, &Window::compareDialog);
    addEntry(file, tr("Re&load"), QKeySequence(Qt::Key_F5), this, &Window::reload);
    addEntry(file, tr("&Close database"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
             &Window::closeDatabases);
    file->addSeparator();
    addEntry(file, tr("&Save configuration"), QKeySequence::Save, this, &Window::save);
    addEntry(file, tr("Save configuration &as..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
             this, &Window::saveAs);
    file->addSeparator();
    // Quit goes through QWidget::close and therefore closeEvent, so an unsaved configuration is
    // confirmed and a configuration read in progress is cancelled first.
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
    // The lambdas drop the bool result, so an edge jump that finds no edge does nothing visible.
    addEntry(view, tr("&Next edge"), QKeySequence(Qt::CTRL | Qt::Key_Right), m_area,
             [this] { m_area->jumpToEdge(true); });
    addEntry(view, tr("&Previous edge"), QKeySequence(Qt::CTRL | Qt::Key_Left), m_area,
             [this] { m_area->jumpToEdge(false); });
    addEntry(view, tr("Next &difference"), QKeySequence(Qt::ALT | Qt::Key_Right), this,
             [this] { stepDifference(true); });
    addEntry(view, tr("Previous d&ifference"), QKeySequence(Qt::ALT | Qt::Key_Left), this,
             [this] { stepDifference(false); });
    addEntry(view, tr("Show &both runs"), QKeySequence(Qt::ALT | Qt::Key_B), this,
             &Window::toggleBoth);
    addEntry(view, tr("Find &value..."), QKeySequence::Find, this, &Window::findValue);
    addEntry(view, tr("Find ne&xt value"), QKeySequence(Qt::Key_F3), this,
             [this] { findAgain(true); });
    addEntry(view, tr("Find pre&vious value"), QKeySequence(Qt::SHIFT | Qt::Key_F3), this,
             [this] { findAgain(false); });
    addEntry(view, tr("Find &signal in the design..."),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this, &Window::findSignal);

    QMenu* signal = menuBar()->addMenu(tr("&Signal"));
    // Each radix choice sets the Radix property on all selected rows through Edits, with the
    // keyword as its value.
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
               [this](const std::string& word) {
                   m_edits->setProperty(m_edits->selected(), "Radix", word);
               });
    addChoices(signal->addMenu(tr("&Analog")),
               {{"Off", ""}, {"Step", "step"}, {"Interpolated", "linear"}},
               [this](const std::string& word) {
                   m_edits->setProperty(m_edits->selected(), "AnalogStyle", word);
               });
    addChoices(signal->addMenu(tr("&Line style")),
               {{"Solid", "Solid"}, {"Dash", "Dash"}, {"Dot", "Dot"}},
               [this](const std::string& word) {
                   // The property name comes from WaveView, the same name the drawing reads.
                   m_edits->setProperty(m_edits->selected(), Waveview::WaveView::kLineStyle, word);
               });
    addEntry(signal, tr("Re&name..."), QKeySequence(Qt::Key_F2), this, &Window::renameObject);
    addEntry(signal, tr("&Colour..."), QKeySequence(), this, &Window::colorObject);
    addEntry(signal, tr("Row &height..."), QKeySequence(), this, &Window::rowHeight);
    signal->addSeparator();
    addEntry(signal, tr("&Group selected"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this,
             [this] { m_edits->group(m_edits->selected()); });
    addEntry(signal, tr("Insert &divider"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
             [this] { m_edits->insertDivider(m_area->currentObject()); });
    addEntry(signal, tr("&Virtual bus of selected bits"), QKeySequence(Qt::CTRL | Qt::Key_B), this,
             [this] { m_edits->virtualBus(m_edits->selected()); });
    addEntry(signal, tr("&Delete"), QKeySequence::Delete, this,
             [this] { m_edits->remove(m_edits->selected()); });
    addEntry(signal, tr("Cop&y names and values"), QKeySequence::Copy, this,
             &Window::copyNamesValues);
    signal->addSeparator();
    // Every row of the current layout is selected, expanded children included, and the first
    // becomes the current row.
    addEntry(signal, tr("Select &all"), QKeySequence::SelectAll, this, [this] {
        std::vector<WVDataObject*> all;
        for (const Waveview::WaveView::Row& row : m_area->layoutView()->getRows())
            all.push_back(row.object);
        m_area->setSelection(all);
    });
    // Only depth 0 rows are handed to remove; rows at a greater depth are left out of the list.
    addEntry(signal, tr("Remove all ro&ws"), QKeySequence(), this, [this] {
        std::vector<WVDataObject*> all;
        for (const Waveview::WaveView::Row& row : m_area->layoutView()->getRows())
            if (row.depth == 0)
                all.push_back(row.object);
        m_edits->remove(all);
    });
    // With ActionsContextMenu, a right-click on the wave area lists the Signal menu's actions, and
    // its Radix, Analog and Line style submenus come along as submenu entries.
    m_area->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_area->addActions(signal->actions());

    QMenu* markers = menuBar()->addMenu(tr("&Markers"));
    // The marker is placed at the cursor with an empty label.
    addEntry(markers, tr("&Add marker at the cursor"), QKeySequence(Qt::CTRL | Qt::Key_M), this,
             [this] { m_edits->addMarker(m_area->getCursor(), std::string()); });
    addEntry(markers, tr("&Rename nearest marker..."), QKeySequence(), this, &Window::renameMarker);
    // Does nothing when there is no marker near the cursor.
    addEntry(markers, tr("&Delete nearest marker"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
             this, [this] {
                 if (Osk_Model::Marker* marker = m_edits->nearestMarker(m_area->getCursor()))
                     m_edits->deleteMarker(marker);
             });
    addEntry(markers, tr("&Measure between the markers around the cursor"),
             QKeySequence(Qt::CTRL | Qt::Key_E), this, &Window::measureMarkers);

    QMenu* simulation = menuBar()->addMenu(tr("Si&mulation"));
    addEntry(simulation, tr("Run &live..."), QKeySequence(Qt::CTRL | Qt::Key_L), this,
             &Window::runLiveDialog);
    QToolBar* bar = addToolBar(tr("Simulation"));
    bar->setObjectName(QStringLiteral("simulation"));
    // The run time for Run for, as free text; runFor reads it each time it runs.
    m_runTime = new QLineEdit(QStringLiteral("100 ns"), bar);
    m_runTime->setMaximumWidth(90);
    // Each live action starts disabled, goes into both the Simulation menu and the toolbar, and is
    // recorded in m_liveActions so the liveChanged handler can switch it. The lambda captures
    // locals by reference and is used only inside buildMenus.
    auto live = [&](const QString& text, const QKeySequence& key, std::function<void()> run) {
        QAction* action = addEntry(simulation, text, key, this, std::move(run));
        action->setEnabled(false);
        bar->addAction(action);
        m_liveActions.push_back(action);
    };
    // The run-time field goes right after Run for in the toolbar.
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
    // The design dock: a filter line, the scopes tree above the object list in a splitter, and two
    // buttons to add objects.
    auto* design = new QWidget(this);
    auto* layout = new QVBoxLayout(design);
    layout->setContentsMargins(2, 2, 2, 2);
    m_filter = new QLineEdit(design);
    m_filter->setPlaceholderText(tr("Filter objects: clk, data*, *_n"));
    m_filter->setClearButtonEnabled(true);
    m_scopes = new QTreeWidget(design);
    m_scopes->setHeaderLabels({tr("Scope"), tr("Kind")});
    // Whole names: the column follows what is shown, the dock scrolls.
    m_scopes->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_scopes->header()->setStretchLastSection(false);
    // An ObjectTree, so that a drag of its rows carries their full names.
    m_objects = new ObjectTree(design);
    m_objects->setHeaderLabels({tr("Object"), tr("Type"), tr("Width")});
    m_objects->setRootIsDecorated(false);
    // Extended selection lets Add and a double-click add several objects at once.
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
    // A new current scope and any change to the filter both refill the object list.
    connect(m_scopes, &QTreeWidget::currentItemChanged, this, &Window::fillObjects);
    connect(m_filter, &QLineEdit::textChanged, this, &Window::fillObjects);
    // A double-click adds all selected objects, not only the clicked one.
    connect(m_objects, &QTreeWidget::itemDoubleClicked, this, &Window::addSelectedObjects);
    connect(add, &QPushButton::clicked, this, &Window::addSelectedObjects);
    connect(traced, &QPushButton::clicked, this, &Window::addTraced);

    // The console dock: read-only output above a command line.
    auto* console = new QWidget(this);
    auto* column = new QVBoxLayout(console);
    column->setContentsMargins(2, 2, 2, 2);
    m_output = new QPlainTextEdit(console);
    m_output->setReadOnly(true);
    m_output->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    m_input = new QLineEdit(console);
    m_input->setPlaceholderText(tr("Command: add count*, cursor 100ns, zoom 0 1us; "
                                   "or a Tcl command of a live run"));
    column->addWidget(m_output, 1);
    column->addWidget(m_input);
    auto* consoleDock = new QDockWidget(tr("Console"), this);
    consoleDock->setObjectName(QStringLiteral("console"));
    consoleDock->setWidget(console);
    addDockWidget(Qt::BottomDockWidgetArea, consoleDock);
    connect(m_input, &QLineEdit::returnPressed, this, &Window::consoleLine);
    // The filter lets the window take Up and Down in the command line for its history.
    m_input->installEventFilter(this);
    // Initial dock sizes in pixels: the console's height and the design dock's width.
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
    // A new start replaces an earlier dialog; an empty cancel text gives a dialog without a Cancel
    // button.
    if (const auto* start = dynamic_cast<const Model::StartProgressBarEvent*>(event)) {
        delete m_reading;
        m_reading = new QProgressDialog(tr("Reading the configuration"), QString(), 0,
                                        start->getMaximum(), this);
        m_reading->setWindowModality(Qt::WindowModal);
        m_reading->setMinimumDuration(300);
        return true;
    }
    // A value that arrives while no dialog exists is ignored.
    if (const auto* value = dynamic_cast<const Model::SetProgressBarValueEvent*>(event)) {
        if (m_reading)
            m_reading->setValue(value->getValue());
        return true;
    }
    // Deleting a null pointer is harmless, so a hide without a start is fine.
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

// The text is kept in m_lastFailure and also shown through the dialogs object.
void Window::fail(const QString& text) {
    m_lastFailure = text;
    m_dialogs->showMessage(StringBase("oskview"), s(text));
}

// Qt replaces the [*] placeholder with an asterisk while the window is modified: "run.wcfg[*] -
// oskview" shows as "run.wcfg* - oskview".
void Window::setModified(bool modified) {
    m_modified = modified;
    setWindowModified(modified);
    setWindowTitle(QStringLiteral("%1[*] - oskview")
                       .arg(m_path.isEmpty() ? tr("untitled") : QFileInfo(m_path).fileName()));
}

// A new path is treated as unmodified.
void Window::setPath(const QString& path) {
    m_path = path;
    setModified(false);
}

// Without changes there is no question, and the answer is yes.
bool Window::confirmDiscard() {
    if (!m_modified)
        return true;
    return m_dialogs->askYesNo(StringBase("oskview"),
                               StringBase("The configuration has unsaved changes. Discard them?"));
}

// Stops an import whose database is about to close; its data go after the database.
void Window::dropImport() {
    if (!m_import)
        return;
    m_import->cancel();
    // The run is kept, because the database still reads it until it closes.
    m_importData = m_import->takeRun();
    // resetModel closes only databases in m_opened; a database the import made but importDeclared
    // has not yet shown is closed here instead.
    if (Osk_Model::LiveDatabase* database = m_import->database())
        if (std::find(m_opened.begin(), m_opened.end(), database) == m_opened.end())
            database->close();  // made, not yet shown
    m_import.reset();
}

// The order matters: the import stops before its database closes, the comparison and the overlay,
// which holds a pointer to it, go together, and the old model is detached and forgotten by Edits
// before it is replaced.
void Window::resetModel() {
    dropImport();
    m_comparison.reset();
    m_area->setOverlay(nullptr);
    m_model->detach(this);
    m_edits->forget();
    // Assigning destroys the old model before any database is closed below.
    m_model = std::make_unique<Osk_Model::Model>(m_databases, m_console);
    m_model->attach(this);
    // Databases the factory opened are added so that they close with the rest.
    for (Osk_Model::IDatabase* database : m_factory.takeOpened())
        m_opened.push_back(database);
    for (Osk_Model::IDatabase* database : m_opened)
        database->close();
    m_opened.clear();
    // The import's data go only after every database that could read them is closed.
    m_importData.reset();
    // The wave area gets the new model; setPath then shows "untitled" and clears the modified
    // flag.
    m_area->setModel(m_model.get());
    fillScopes();
    setPath(QString());
}

// Refused during a live run or when the user keeps unsaved changes.
void Window::closeDatabases() {
    if (isLive() || !confirmDiscard())
        return;
    resetModel();
}

void Window::openSample() {
    if (!confirmDiscard())
        return;
    resetModel();
    // The sample database is a shared instance; listing it in m_opened makes the next reset close
    // it.
    Osk_Model::IDatabase* database = Osk_Model::FakeDatabase::getInstance();
    m_opened.push_back(database);
    m_databases.addDatabase(database);
    // The automatic reference is asked for only now, after the database is in the list.
    m_model->getDbRefList().getAutoDbRef();
    // Unlike a real design, the sample shows every traced object.
    m_model->addTracedObjects();
    fillScopes();
    m_area->refresh();
    // The sample's fixed path is what reload compares against to open the sample again.
    setPath(QString::fromLatin1(kSamplePath));
}

// A design opens with the top scopes' own signals, not every traced one (a
// real design has thousands): the clock, reset and ports of the bench. With
// none there, the rows stay empty and the design browser has the focus. A
// script builds its own view: then there are no opening rows.
void Window::addOpeningView() {
    // Without opening rows only a relayout is done.
    if (!m_openingRows) {
        m_area->refresh();
        return;
    }
    QStringList names;
    Tolvan::IReader* reader = designReader();
    const Tolvan::IScope* root = reader ? reader->getTopScope() : nullptr;
    // Each top scope's own signals first, then the root's own signals, up to the cap across all of
    // them. With two top scopes of 50 and 30 signals, the first gives 50 and the second 14, making
    // 64; the root's own signals add none.
    for (int i = 0; root && i < root->getNumChildren(); ++i) {
        const Tolvan::IScope* top = root->getChild(i);
        for (int j = 0; j < top->getNumSignals() && names.size() < kOpeningRows; ++j)
            names << q(top->getSignal(j)->getFullName());
    }
    for (int i = 0; root && i < root->getNumSignals() && names.size() < kOpeningRows; ++i)
        names << q(root->getSignal(i)->getFullName());
    if (names.isEmpty()) {
        m_area->refresh();
        m_scopes->setFocus();
        return;
    }
    // addSignals also refreshes the wave area and marks the configuration modified.
    addSignals(names);
}

// A busy window or a kept configuration ends here with false and without a loaded signal.
bool Window::openPath(const QString& path) {
    if (isBusy() || !confirmDiscard())
        return false;
    // The suffix is lowercased, so "RUN.WCFG" also opens as a configuration.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("wcfg"))
        return openConfiguration(path);
    // Dumps are imported first: VCD by its name, FST and GHW by their name
    // or their first bytes.
    if (!Tolvan::isDump(path.toStdString()))
        return openDatabase(path);
    // Any dump, not only a VCD file, takes this path.
    const QFileInfo vcd(path);
    if (!vcd.isReadable()) {
        fail(tr("cannot open %1: no such file or not readable").arg(path));
        Q_EMIT loaded(false);
        return false;
    }
    // The result beside the dump, or in the cache when that folder is not ours.
    const QString wdb = QString::fromStdString(Tolvan::importedResultPath(
        vcd.absoluteFilePath().toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()));
    // An empty path means there was nowhere to write the import's result.
    if (wdb.isEmpty()) {
        fail(tr("cannot import %1: no folder to write its result in").arg(path));
        Q_EMIT loaded(false);
        return false;
    }
    // An import of the same, unchanged dump is used again.
    if (Tolvan::isImportCurrent(vcd.absoluteFilePath().toStdString(), wdb.toStdString())) {
        addRecent(vcd.absoluteFilePath());
        return openDatabase(wdb, false);
    }
    addRecent(vcd.absoluteFilePath());
    // The design shows as soon as it is read, and the rows grow with the import.
    resetModel();
    // The job's signals: declared shows the design, grew asks for a throttled repaint, finished
    // ends the import. loaded is emitted only from importFinished.
    m_import = std::make_unique<ImportJob>(vcd.absoluteFilePath(), wdb, statusBar());
    connect(m_import.get(), &ImportJob::declared, this, &Window::importDeclared);
    connect(m_import.get(), &ImportJob::grew, this, [this] { m_area->requestRepaint(); });
    connect(m_import.get(), &ImportJob::finished, this, &Window::importFinished);
    m_status->setText(tr("Importing %1").arg(path));
    return true;
}

bool Window::openDatabase(const QString& path, bool remember) {
    // The reset comes before the open, so a failed open leaves an empty window.
    resetModel();
    const QString full = QFileInfo(path).absoluteFilePath();
    Osk_Model::IDatabase* database = nullptr;
    try {
        // The full path is handed to the shared static-database lookup; a failure to open is
        // thrown as OpenException.
        database = Osk_Model::StaticDatabase::getInstance(s(full));
    } catch (const Orvo::OpenException& e) {
        fail(tr("cannot open %1: %2").arg(path, QString::fromStdString(e.getReason())));
        Q_EMIT loaded(false);
        return false;
    }
    showDatabase(database, full);
    // remember is false for an import's result file, so the recent list keeps the dump instead.
    if (remember)
        addRecent(full);
    Q_EMIT loaded(true);
    return true;
}

void Window::showDatabase(Osk_Model::IDatabase* database, const QString& path) {
    // Listed first so that the next reset closes it, then the automatic reference is made once it
    // is in the database list.
    m_opened.push_back(database);
    m_databases.addDatabase(database);
    m_model->getDbRefList().getAutoDbRef();
    fillScopes();
    addOpeningView();
    setPath(path);
}

bool Window::openConfiguration(const QString& path) {
    // Checked before the reset, so a missing file leaves the current view as it is.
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
    // Window-modal: the window stays painted but takes no input while the read runs.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressDelayMs);
    // A file that does not announce its size shows a busy bar: value 0 of 0,
    // which must not count as done.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Times the gap between event processing inside tell.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Set by Cancel inside tell or by closeEvent during the read.
    m_readCancelled = false;
    // While set, update() ignores the model's own progress events, isBusy is true and closeEvent
    // defers.
    m_readingConfiguration = true;
    // The model calls this with counts done and total and stops when it returns false. A total of
    // 0 leaves a busy bar; otherwise done is clamped, so 120 of 100 shows 100.
    const auto tell = [&](int done, int total) {
        if (sinceEvents.elapsed() < kFrameMs)
            return !m_readCancelled;
        sinceEvents.restart();
        if (total > 0 && progress.maximum() != total)
            progress.setMaximum(total);
        progress.setValue(total > 0 ? std::min(done, total) : 0);
        // Events run here, so closeEvent can run in the middle of the read and set
        // m_readCancelled.
        QApplication::processEvents();  // the dialog paints and hears its button
        if (progress.wasCanceled())
            m_readCancelled = true;
        return !m_readCancelled;
    };
    Osk_Model::OskReporter reporter;
    const bool read = m_model->read(s(path), reporter, false, tell);
    m_readingConfiguration = false;
    progress.hide();
    // Even after a failure, databases the read opened are listed so the reset below closes them.
    for (Osk_Model::IDatabase* database : m_factory.takeOpened())
        m_opened.push_back(database);
    // A cancelled read leaves an empty window. A close asked for during the read is queued, so it
    // runs after m_readingConfiguration is cleared and closeEvent can go ahead.
    if (!read && m_readCancelled) {
        resetModel();
        m_status->setText(tr("Reading of %1 cancelled").arg(path));
        Q_EMIT loaded(false);
        if (m_closeAfterRead)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
    // The reason shown: the reporter's error text first, then the factory's last error, else a
    // general one.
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
    // The cursor, the time window and the first row are restored only after the rows are laid out
    // again.
    m_area->restoreState(*m_model->getConfiguration());
    setPath(QFileInfo(path).absoluteFilePath());
    // Recorded under the absolute path that setPath just stored.
    addRecent(m_path);
    Q_EMIT loaded(true);
    return true;
}

void Window::importFinished() {
    if (!m_import)
        return;
    // The job emitted this: it goes once its signal is over.
    ImportJob* job = m_import.release();
    job->deleteLater();
    const bool cancelled = job->isCancelled();
    const std::string error = job->error();
    Osk_Model::LiveDatabase* database = job->database();
    // Until its conversion the database reads the import's data.
    m_importData = job->takeRun();
    // m_importData keeps the partial data alive for the database still showing them.
    if (cancelled) {
        // What was read stays shown; no result file is written.
        m_status->setText(tr("Import of %1 cancelled").arg(job->dump()));
        Q_EMIT loaded(false);
        return;
    }
    if (!error.empty()) {
        fail(QString::fromStdString(error));
        Q_EMIT loaded(false);
        return;
    }
    // Without a live database the result file is opened like any other database; the import's data
    // go first.
    if (!database) {
        m_importData.reset();
        openDatabase(job->wdb(), false);
        return;
    }
    try {
        // From here the database reads the result file instead of the import's data.
        database->convertToStatic();
    } catch (const Orvo::OpenException& e) {
        fail(tr("cannot open %1: %2").arg(job->wdb(), QString::fromStdString(e.getReason())));
        Q_EMIT loaded(false);
        return;
    }
    // The database reads the result file now: the rows are bound to its
    // reader again and the design browser is filled from it here, so nothing
    // holds the import's objects any more and its data go.
    m_status->setText(tr("Imported %1").arg(job->dump()));
    fillScopes();  // the scopes of the file's reader
    m_area->refresh();
    m_importData.reset();
    Q_EMIT loaded(true);
}

void Window::importDeclared() {
    // Only an import that made a database has a design to show.
    Osk_Model::LiveDatabase* database = m_import ? m_import->database() : nullptr;
    if (!database)
        return;
    // The title and path follow the result file, not the dump.
    showDatabase(database, QFileInfo(m_import->wdb()).absoluteFilePath());
}

void Window::reload() {
    // No-op for an untitled window, a busy one or a live run.
    if (m_path.isEmpty() || isBusy() || isLive())
        return;
    if (m_path.endsWith(QLatin1String(".wcfg"))) {
        // Cleared so that no discard question is asked: reading the file again drops any unsaved
        // edits.
        m_modified = false;
        openConfiguration(m_path);
        return;
    }
    // Keep what is shown: the configuration goes through a file of its own.
    const QString shown = m_path;
    // The temporary file's name includes the process id, so two oskview processes use different
    // files.
    const QString keep = QDir::temp().filePath(
        QStringLiteral("oskview-reload-%1.wcfg").arg(QApplication::applicationPid()));
    // The view's state is saved into the configuration first, so the temporary file also carries
    // the cursor and time window.
    m_area->saveState(*m_model->getConfiguration());
    const bool kept = m_model->write(s(keep));
    // For the sample, openSample's discard question is skipped, because what is shown comes back
    // from the temporary file.
    if (shown == QLatin1String(kSamplePath)) {
        m_modified = false;
        openSample();
    } else if (!openDatabase(shown)) {
        QFile::remove(keep);
        return;
    }
    // The configuration is read back only if writing it succeeded; the path is then set again
    // without touching the modified flag.
    if (kept) {
        Osk_Model::OskReporter reporter;
        m_model->read(s(keep), reporter, true);
        QFile::remove(keep);
        m_path = shown;
        fillScopes();
        m_area->refresh();
        m_area->restoreState(*m_model->getConfiguration());
    }
}

bool Window::saveConfiguration(const QString& path) {
    // The view's state goes into the configuration before it is written.
    m_area->saveState(*m_model->getConfiguration());
    // On failure, the path and the modified flag stay as they were.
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

void Window::compareDialog() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Compare with"), QString(),
        tr("Simulation results and dumps (*.wdb *.vcd *.fst *.ghw *.ghw.gz);;All files (*)"));
    if (!path.isEmpty())
        compareWith(path);
}

bool Window::compareWith(const QString& path) {
    if (!designReader() || isLive()) {
        fail(tr("cannot compare: open a run first"));
        return false;
    }
    if (isBusy()) {
        fail(tr("cannot compare with %1: the window is busy").arg(path));
        return false;
    }
    const QFileInfo file(path);
    const QString full = file.absoluteFilePath();
    if (!Tolvan::isDump(full.toStdString()))
        return compareResult(full, file.fileName());
    if (!file.isReadable()) {
        fail(tr("cannot compare with %1: no such file or not readable").arg(path));
        return false;
    }
    // A dump is imported as opening it would: the result beside it or in the
    // cache, reused while current, else made by the import job.
    const QString wdb = QString::fromStdString(Tolvan::importedResultPath(
        full.toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()));
    if (wdb.isEmpty()) {
        fail(tr("cannot import %1: no folder to write its result in").arg(path));
        return false;
    }
    if (Tolvan::isImportCurrent(full.toStdString(), wdb.toStdString()))
        return compareResult(wdb, file.fileName());
    m_compareImport = std::make_unique<ImportJob>(full, wdb, statusBar(), false);
    connect(m_compareImport.get(), &ImportJob::finished, this, &Window::compareImported);
    return true;
}

void Window::compareImported() {
    if (!m_compareImport)
        return;
    // The job emitted this: it is kept until the next one ends or the window
    // goes (not left to a deferred delete that a nested wait may never run).
    m_comparedImport = std::move(m_compareImport);
    const ImportJob* job = m_comparedImport.get();
    if (job->isCancelled()) {
        m_status->setText(tr("Import of %1 cancelled").arg(job->dump()));
        Q_EMIT compared(false);
        return;
    }
    if (!job->error().empty()) {
        fail(QString::fromStdString(job->error()));
        Q_EMIT compared(false);
        return;
    }
    compareResult(job->wdb(), QFileInfo(job->dump()).fileName());
}

bool Window::compareResult(const QString& wdb, const QString& name) {
    Tolvan::IReader* reader = designReader();
    if (!reader || isLive()) {
        fail(tr("cannot compare: open a run first"));
        Q_EMIT compared(false);
        return false;
    }
    try {
        m_comparison = std::make_unique<Comparison>(reader->getDataFilePath().str(),
                                                    wdb.toStdString(), name, *m_dialogs, m_console);
    } catch (const Orvo::OpenException& e) {
        fail(tr("cannot compare with %1: %2").arg(name, QString::fromStdString(e.getReason())));
        Q_EMIT compared(false);
        return false;
    } catch (const std::exception& e) {
        fail(tr("cannot compare with %1: %2").arg(name, QString::fromUtf8(e.what())));
        Q_EMIT compared(false);
        return false;
    }
    const Comparison* comparison = m_comparison.get();
    m_area->setOverlay([this, comparison](QPainter& painter, const Waveview::WaveView& view) {
        comparison->paint(painter, view, *m_model->getConfiguration(), m_area->getDefaultRadix());
    });
    markDesign();
    const Tolvan::CompareReport& report = comparison->report();
    m_status->setText(tr("%1 of %2 signals differ from %3; %4 only here, %5 only there")
                          .arg(report.differences.size())
                          .arg(report.compared)
                          .arg(comparison->nameB())
                          .arg(report.onlyInA.size())
                          .arg(report.onlyInB.size()));
    Q_EMIT compared(true);
    return true;
}

void Window::toggleBoth() {
    if (!m_comparison)
        return;
    const Edits::Objects rows = m_edits->selected();
    const bool on = std::any_of(rows.begin(), rows.end(), [](const WVDataObject* row) {
        return !Comparison::showsBoth(row);
    });
    m_comparison->setBoth(*m_edits, rows, on);
}

bool Window::stepDifference(bool next) {
    if (!m_comparison)
        return false;
    std::vector<const WVDataObject*> rows;
    if (const WVDataObject* current = m_area->currentObject())
        rows.push_back(current);
    int64_t time = 0;
    if (!m_comparison->step(rows, m_area->getCursor(), next, time))
        return false;
    m_area->setCursorTime(time);
    return true;
}

// Scopes that hold a differing signal and the signals that differ, in red.
void Window::markDesign() {
    if (!m_comparison)
        return;
    const QBrush red(Comparison::markColor());
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < m_scopes->topLevelItemCount(); ++i)
        items.push_back(m_scopes->topLevelItem(i));
    while (!items.empty()) {
        QTreeWidgetItem* item = items.back();
        items.pop_back();
        const auto* scope =
            static_cast<const Tolvan::IScope*>(item->data(0, Qt::UserRole).value<const void*>());
        if (scope && m_comparison->scopeDiffers(scope->getFullName().str())) {
            item->setForeground(0, red);
            item->setToolTip(0, tr("differs from %1").arg(m_comparison->nameB()));
        }
        for (int i = 0; i < item->childCount(); ++i)
            items.push_back(item->child(i));
    }
    for (int i = 0; i < m_objects->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_objects->topLevelItem(i);
        if (m_comparison->differs(item->data(0, Qt::UserRole).toString().toStdString())) {
            item->setForeground(0, red);
            item->setToolTip(0, tr("differs from %1").arg(m_comparison->nameB()));
        }
    }
}

void Window::save() {
    // Only a configuration path is saved in place; a database or dump path asks for a new file.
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
    // The suffix is added when missing: "run" is saved as "run.wcfg".
    if (!path.endsWith(QLatin1String(".wcfg")))
        path += QLatin1String(".wcfg");
    saveConfiguration(path);
}

// The path moves to the front without duplicates and the list is cut to kMaxRecent, so reopening
// the third entry makes it the first.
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

// The menu is rebuilt from the settings; each entry captures its path by value.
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
    // A live run is ended only after the discard question is answered yes.
    m_live->end(true);
    event->accept();
}

// ---- the design browser ----

Tolvan::IReader* Window::designReader() const {
    // The automatic reference is not asked for: it would be made, unconnected,
    // before a database is open.
    const Osk_Model::DbRefList& refs = m_model->getDbRefList();
    // The first reference, in list order, with a database that has a reader supplies the design.
    for (int i = 0; i < refs.getNumDbRefs(); ++i)
        if (Osk_Model::IDatabase* database = refs.getDbRef(i)->getDatabase())
            if (Tolvan::IReader* reader = database->getReader())
                return reader;
    return nullptr;
}

bool Window::screenshot(const QString& path) {
    // Grabs the whole window, docks included; the file format follows the path's suffix.
    return grab().save(path);
}

void Window::fillScopes() {
    // The scopes tree may be deep, so clearTree empties it; the object list is flat and a plain
    // clear is enough.
    clearTree(*m_scopes);
    m_objects->clear();
    Tolvan::IReader* reader = designReader();
    if (!reader || !reader->getTopScope())
        return;
    // Each scope's item goes under the last item made one level up.
    std::vector<QTreeWidgetItem*> parents{nullptr};  // by depth
    // parents[d] is the last item made at depth d, and parents[0] is null for top-level items. An
    // item at depth 1 goes into the tree itself, one at depth 2 under the last depth 1 item, and
    // the vector is cut back so a shallower scope starts a new branch.
    Tolvan::walkScopes(reader->getTopScope(), [&](const Tolvan::IScope* child, int depth) {
        QTreeWidgetItem* parent = parents[static_cast<std::size_t>(depth) - 1];
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_scopes);
        item->setText(0, q(child->getName()));
        item->setText(1, q(child->getKind()));
        // The scope pointer is kept under UserRole; fillObjects and markDesign read it back.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<const void*>(child)));
        parents.resize(static_cast<std::size_t>(depth) + 1);
        parents.back() = item;
        return true;
    });
    // Two levels of the tree show expanded.
    m_scopes->expandToDepth(1);
    // Making the first scope current fires currentItemChanged, which fills the object list.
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
    // The filter applies to the signals' short names.
    const std::string pattern = m_filter->text().trimmed().toStdString();
    for (int i = 0; i < scope->getNumSignals(); ++i) {
        const Tolvan::IDataObj* object = scope->getSignal(i);
        const std::string name = object->getName().str();
        // A name passes if it matches the glob or merely contains the pattern, so "clk" shows
        // "sys_clk"; an empty filter shows all.
        if (!pattern.empty() && !UT_STR::Match(name.c_str(), pattern.c_str()) &&
            name.find(pattern) == std::string::npos)
            continue;
        auto* row = new QTreeWidgetItem(m_objects);
        row->setText(0, QString::fromStdString(name));
        row->setText(1, q(object->getType()->getName()));
        row->setText(2, widthOf(object));
        // The full name kept here is what Add and drags use.
        row->setData(0, Qt::UserRole, q(object->getFullName()));
    }
    // Differing objects are marked red again after each refill.
    markDesign();
}

bool Window::addSignals(const QStringList& fullNames) {
    bool all = true;
    for (const QString& name : fullNames) {
        // Each name is made into an object and then added; a failure at either step only clears
        // the result and the loop goes on.
        const int id = m_model->createWVObject(s(name));
        WVDataObject* object = m_model->getWVDataObject(id);
        if (!object || !m_model->addWVObject(object, nullptr, 1)) {
            all = false;
            continue;
        }
    }
    // The area is refreshed and the configuration marked modified even when nothing was added.
    m_area->refresh();
    setModified(true);
    return all;
}

void Window::addSelectedObjects() {
    QStringList names;
    // The full names come from UserRole, not the shown text.
    for (const QTreeWidgetItem* item : m_objects->selectedItems())
        names << item->data(0, Qt::UserRole).toString();
    if (!names.isEmpty())
        addSignals(names);
}

void Window::addTraced() {
    // Every traced object of the model is added, unlike the capped opening view.
    m_model->addTracedObjects();
    m_area->refresh();
    setModified(true);
}

// ---- editing the rows ----

void Window::renameObject() {
    // Acts on the current row only; nothing happens without one.
    WVDataObject* object = m_area->currentObject();
    if (!object)
        return;
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Rename"), tr("Name shown:"), QLineEdit::Normal,
                              q(Osk_Model::ModelHelper::getDisplayName(object)), &ok);
    // A cancelled dialog leaves ok false and the name unchanged.
    if (ok)
        m_edits->rename(object, name.toStdString());
}

void Window::colorObject() {
    const auto objects = m_edits->selected();
    if (objects.empty())
        return;
    // Green is the dialog's starting colour; Cancel gives an invalid colour and nothing is set.
    const QColor color = QColorDialog::getColor(Qt::green, this, tr("Signal colour"));
    if (!color.isValid())
        return;
    // The colour goes out as decimal red, green and blue separated by blanks, such as "255 128 0".
    m_edits->setColor(objects, QStringLiteral("%1 %2 %3")
                                   .arg(color.red())
                                   .arg(color.green())
                                   .arg(color.blue())
                                   .toStdString());
}

void Window::rowHeight() {
    const auto objects = m_edits->selected();
    if (objects.empty())
        return;
    bool ok = false;
    // The first selected row's CellHeight is the starting value; atoi gives 0 for text that is not
    // a number, and the dialog holds the value between 12 and 200.
    const int height = QInputDialog::getInt(
        this, tr("Row height"), tr("Pixels:"),
        std::atoi(objects[0]->getPropertyValue("CellHeight").c_str()), 12, 200, 1, &ok);
    if (ok)
        m_edits->setHeight(objects, height);
}

void Window::copyNamesValues() {
    // The text is whatever Edits builds for the selected rows.
    QApplication::clipboard()->setText(QString::fromStdString(m_edits->namesAndValues()));
}

// ---- markers and time ----

void Window::renameMarker() {
    // Nothing happens without a marker near the cursor.
    Osk_Model::Marker* marker = m_edits->nearestMarker(m_area->getCursor());
    if (!marker)
        return;
    bool ok = false;
    const QString label = QInputDialog::getText(this, tr("Marker"), tr("Label:"), QLineEdit::Normal,
                                                q(marker->getLabel()), &ok);
    if (ok)
        m_edits->renameMarker(marker, label.toStdString());
}

void Window::measureMarkers() {
    // measureAround needs a marker on each side of the cursor.
    if (!m_edits->measureAround(m_area->getCursor()))
        fail(tr("A measure needs a marker before the cursor and one after it."));
}

void Window::goToTime() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Go to time"), tr("Time (\"12.5 ns\"):"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    try {
        // A good time moves the cursor, then the view zooms one rung finer around it.
        m_area->setCursorTime(Osk_Model::TimeParser().parse(s(text)));
        m_area->zoomAroundCursor();
    } catch (const Osk_Model::TimeParser::BadFormatException& e) {
        fail(tr("bad time '%1': %2").arg(text, q(e.getMessage())));
    }
}

// Searching needs a current row.
void Window::findValue() {
    if (!m_area->currentObject())
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Find value"),
                                               tr("Value of the signal (8'b1x0?_????, 0x4?, zz):"),
                                               QLineEdit::Normal, m_findText, &ok);
    // Blank text is ignored and leaves the remembered search as it was.
    if (!ok || text.trimmed().isEmpty())
        return;
    // The text is remembered so that F3 and Shift+F3 repeat the search; the dialog starts from it
    // next time.
    m_findText = text;
    findAgain(true);
}

void Window::findAgain(bool next) {
    if (m_findText.isEmpty() || !m_area->currentObject())
        return;
    // A plain find leaves the status as it is; only a miss or a wrap is reported.
    switch (m_area->findValue(m_findText, next)) {
    case WaveArea::Found::None:
        m_status->setText(tr("%1 not found").arg(m_findText));
        break;
    case WaveArea::Found::Wrapped:
        m_status->setText(
            next ? tr("%1 found after going on from the start of the data").arg(m_findText)
                 : tr("%1 found after going on from the end of the data").arg(m_findText));
        break;
    case WaveArea::Found::Found:
        break;
    }
}

void Window::findSignal() {
    bool ok = false;
    const QString pattern = QInputDialog::getText(
        this, tr("Find signal"), tr("Name in the whole design (data*, /top/u0/*):"),
        QLineEdit::Normal, QString(), &ok);
    // A cancelled or blank pattern does nothing.
    if (!ok || pattern.trimmed().isEmpty())
        return;
    showSignals(pattern.trimmed());
}

void Window::showSignals(const QString& pattern) {
    // A pattern without wildcards searches as a substring: "data" becomes "*data*".
    QString glob = pattern;
    if (!glob.contains(QLatin1Char('*')) && !glob.contains(QLatin1Char('?')))
        glob = QLatin1Char('*') + glob + QLatin1Char('*');
    // The matches replace the object list; each name serves as both text and full name, so Add and
    // drags work on them.
    const std::vector<std::string> names = m_commands->signals(glob.toStdString());
    m_objects->clear();
    for (const std::string& name : names) {
        auto* row = new QTreeWidgetItem(m_objects);
        row->setText(0, QString::fromStdString(name));
        row->setData(0, Qt::UserRole, QString::fromStdString(name));
    }
    m_status->setText(
        tr("%n signal(s) of the design match %1", nullptr, static_cast<int>(names.size()))
            .arg(pattern));
}

// ---- live runs ----

bool Window::isBusy() const {
    // Any import, configuration read or live compilation makes the window busy.
    return m_import != nullptr || m_compareImport != nullptr || m_readingConfiguration ||
           m_live->isCompiling();
}

bool Window::isLive() const {
    return m_live->isLive();
}

// A one-source live design.
bool Window::startLive(const QString& design) {
    LiveDesign live;
    live.sources << design;
    return startLive(live);
}

bool Window::startLive(const LiveDesign& live) {
    // Refused while live or busy, without sources, or when unsaved changes are kept; otherwise the
    // window starts from an empty model.
    if (isLive() || isBusy() || live.sources.isEmpty() || !confirmDiscard())
        return false;
    resetModel();
    return m_live->start(live);
}

void Window::runFor(const QString& time) {
    m_live->runFor(time);
}

void Window::runAll() {
    m_live->runAll();
}

void Window::breakRun() {
    m_live->breakRun();
}

void Window::restartRun() {
    m_live->restartRun();
}

void Window::quitRun() {
    m_live->end(true);
}

void Window::liveText(const QString& text) {
    // Live output goes into the console as lines.
    m_output->appendPlainText(text);
}

void Window::liveStatus(const QString& text) {
    m_status->setText(text);
}

// A new run shows its design; an empty path gives an untitled, unmodified window.
void Window::liveBegan() {
    fillScopes();
    m_area->refresh();
    setPath(QString());
}

void Window::liveChanged() {
    // Nothing of the host's database is kept: the references of the model
    // follow the database list, and a restart may put a fresh database in
    // place of the one the run began with.
    if (m_scopes->topLevelItemCount() == 0)
        fillScopes();
    m_area->refresh();
}

void Window::liveGrew() {
    m_area->requestRepaint();
}

// A database that is not kept leaves m_opened; a kept one is listed once, so the next reset closes
// it. With a null database only the refill and relayout happen.
void Window::liveEnded(Osk_Model::IDatabase* database, bool kept) {
    const auto known = std::find(m_opened.begin(), m_opened.end(), database);
    if (database && !kept) {
        if (known != m_opened.end())
            m_opened.erase(known);
    } else if (database && known == m_opened.end()) {
        m_opened.push_back(database);
    }
    fillScopes();
    m_area->refresh();
}

void Window::runLiveDialog() {
    LiveDesign live;
    // The run starts only if the dialog was accepted.
    if (askLiveDesign(this, live))
        startLive(live);
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the command line are handled here; everything else takes the normal
    // path.
    if (watched != m_input || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys return false and reach the line edit.
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // The index runs from 0 to the history size, the size meaning an empty line after the newest
    // entry. With history a, b at 2: Up gives b, Up gives a, a further Up stays on a, and two
    // Downs give the empty line again.
    m_historyAt = std::clamp(m_historyAt + (key == Qt::Key_Up ? -1 : 1), 0,
                             static_cast<int>(m_history.size()));
    m_input->setText(m_historyAt < m_history.size() ? m_history[m_historyAt] : QString());
    return true;
}

void Window::consoleLine() {
    const QString line = m_input->text();
    m_input->clear();
    // Empty lines and a repeat of the last entry are not stored.
    if (!line.isEmpty() && (m_history.isEmpty() || m_history.back() != line))
        m_history << line;
    // Browsing starts again after the newest entry.
    m_historyAt = static_cast<int>(m_history.size());
    m_output->appendPlainText(QStringLiteral("% ") + line);
    // The window's commands first; any other line goes to a live run's
    // interpreter, or, without a run, to the window's.
    if (!m_commands->isCommand(line) && isLive()) {
        if (!m_console.giveLine(line.toStdString()))
            m_output->appendPlainText(tr("(no live run is waiting for a command)"));
        return;
    }
    bool ok = false;
    const QString result = m_commands->evaluate(line, ok);
    // A failure is always printed, with an "error:" prefix; a success only when it has text.
    if (!result.isEmpty() || !ok)
        m_output->appendPlainText(ok ? result : tr("error: %1").arg(result));
    // A quit command closes through closeEvent, so the discard question still applies.
    if (m_commands->quitRequested())
        close();
}

// ---- help ----

QString Window::shortcutsText() const {
    QStringList lines;
    // Each menu of the bar is walked, submenus included; the context menu reuses the Signal menu's
    // actions, so those are listed once.
    for (QAction* menu : menuBar()->actions()) {
        // A std::function lets the lambda call itself for submenus.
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
    // Keys the wave area and the console handle themselves have no menu action, so they are listed
    // by hand with the same tab layout.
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

// The dialog is not modal and deletes itself once closed.
void Window::showShortcuts() {
    QDialog* dialog = shortcutsDialog(this, shortcutsText());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

}  // namespace Oskview
