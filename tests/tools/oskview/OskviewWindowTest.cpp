// The window as a user drives it, on the offscreen platform: a design of ours
// simulated with Icarus Verilog, opened, browsed, zoomed, clicked, saved and
// reopened, run live; bad input; and the real program under Xvfb.

#include "OskviewWindow.h"
#include "OskviewCommands.h"
#include "OskviewEdits.h"
#include "OskviewWaveArea.h"

#include "OskviewFixture.h"
#include "PipeFeeder.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVVBus.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/Import.h>
#include <Tolvan/WdbWriter.h>
#include <WaveView.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

using Oskview::WaveArea;
using Oskview::Window;
using ::testing::HasSubstr;
using Waveview::WaveView;

namespace {

constexpr int64_t kNs = 1000000;  // femtoseconds

// Makes `path` the current folder until it goes out of scope (live runs write
// their results there; GHDL keeps its work library there).
class InFolder {
public:
    explicit InFolder(const std::string& path)
        : m_back(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(path));
    }
    ~InFolder() { QDir::setCurrent(m_back); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString m_back;
};

const std::string kDesign = std::string(OSK_TEST_DATA_DIR) + "/../tools/oskwave/oskwave_design.v";

std::string dir() {
    return OSK_TEST_BINARY_DIR;
}
std::string vcdPath() {
    return dir() + "/design.vcd";
}

// The processes whose parent is this one, zombies included: a simulator that
// was killed but not reaped is still here.
std::vector<int> children() {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream rest(line.substr(end + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            found.push_back(std::stoi(name));
    }
    return found;
}

// Compiles a design of ours with Icarus Verilog and runs it into a VCD.
void simulate(const std::string& design, const std::string& vcd) {
    const std::string vvp = vcd + ".vvp";
    const std::string compile =
        "iverilog -DVCD_FILE='\"" + vcd + "\"' -o '" + vvp + "' '" + design + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    const std::string run = "cd '" + dir() + "' && vvp -n '" + vvp + "' > /dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;
}

// The test design of the GHW importer run by GHDL for 300 ns; empty on failure.
std::string ghwRun() {
    // A folder of its own: GHDL keeps its work library where it runs.
    const std::string folder = dir() + "/oskview_ghw";
    const std::string ghw = folder + "/run.ghw";
    if (std::filesystem::exists(ghw))
        return ghw;
    std::filesystem::create_directories(folder);
    const std::string command = "cd '" + folder + "' && ghdl -a --std=08 '" + OSK_TEST_DATA_DIR +
                                "/ghw/ghw_design.vhd' && ghdl -e --std=08 tb && ghdl -r --std=08 "
                                "tb --stop-time=300ns --wave=run.ghw >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? ghw : std::string();
}

using OskTest::RecordingDialogs;

class OskviewWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OskTest::startApplication();
        if (!std::filesystem::exists(vcdPath()))
            simulate(kDesign, vcdPath());
    }

    void SetUp() override {
        window = OskTest::shownWindow(messages);
        ASSERT_TRUE(window);
        area = window->waveArea();
    }
    void TearDown() override { window.reset(); }

    // Opens a file and waits for the end of a VCD import.
    bool open(const std::string& path) {
        const bool started = window->openPath(QString::fromStdString(path));
        return QTest::qWaitFor([&] { return !window->isBusy(); }, 20000) && started;
    }
    // The row whose name is this (its display name with any range).
    const WaveView::Row* row(const WaveView& view, const std::string& name) {
        for (const WaveView::Row& r : view.getRows())
            if (r.name.find(name) != std::string::npos &&
                Osk_Model::ModelHelper::getDisplayName(r.object).str() == name)
                return &r;
        return nullptr;
    }
    QAction* action(const QString& text) {
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text().remove(QLatin1Char('&')) == text)
                return a;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    // The index of the row showing this object (its display name); -1 when none.
    int indexOf(const std::string& name) {
        const auto view = area->layoutView();
        for (std::size_t i = 0; i < view->getRows().size(); ++i)
            if (Osk_Model::ModelHelper::getDisplayName(view->getRows()[i].object) == name)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        const auto view = area->layoutView();
        for (const WaveView::Row& r : view->getRows())
            names.push_back(Osk_Model::ModelHelper::getDisplayName(r.object).str());
        return names;
    }
    // A left-button drag on the wave area, as the mouse does it.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(area->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), area->viewport()->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &move);
        QTest::mouseRelease(area->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }
    // Of the pixels of picture row y from x1 to x2, those in this colour.
    static int countColour(const QImage& image, int y, int x1, int x2, const QColor& colour) {
        int n = 0;
        for (int x = x1; x <= x2; ++x)
            n += image.pixelColor(x, y) == colour;
        return n;
    }
    // The progress dialog whose text begins so; null when none.
    QProgressDialog* progressDialog(const QString& start) {
        for (QProgressDialog* dialog : window->findChildren<QProgressDialog*>())
            if (dialog->labelText().startsWith(start))
                return dialog;
        return nullptr;
    }
    QString statusText() {
        const auto labels = window->statusBar()->findChildren<QLabel*>();
        return labels.isEmpty() ? QString() : labels.front()->text();
    }

    // Runs one of the window's commands, as typed in the console.
    void run(const std::string& line) {
        bool ok = false;
        const QString result = window->commands().evaluate(QString::fromStdString(line), ok);
        ASSERT_TRUE(ok) << line << ": " << result.toStdString();
    }
    std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &event);
    }

    std::vector<std::string> messages;
    std::unique_ptr<Window> window;
    WaveArea* area = nullptr;
};

}  // namespace

TEST_F(OskviewWindowTest, ImportsAddsFromTheTreeAndShowsTheValueAtTheClickedTime) {
    ASSERT_TRUE(open(vcdPath()));
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::string wdb = dir() + "/design.wdb";
    ASSERT_TRUE(std::filesystem::exists(wdb));

    // The design's tree: top, its sub-module, and the objects of the scope.
    QTreeWidget* scopes = window->scopeTree();
    ASSERT_GE(scopes->topLevelItemCount(), 1);
    QTreeWidgetItem* top = scopes->topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("top"));
    ASSERT_EQ(top->childCount(), 1);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("u_stage"));
    scopes->setCurrentItem(top);
    window->filter()->setText(QStringLiteral("cou*"));
    QTreeWidget* objects = window->objectList();
    ASSERT_EQ(objects->topLevelItemCount(), 1);
    QTreeWidgetItem* count = objects->topLevelItem(0);
    EXPECT_EQ(count->text(2), QStringLiteral("8"));  // width

    // Added by a double-click: one more row, at the end.
    const int before = window->model().getConfiguration()->getSize();
    objects->setCurrentItem(count);
    Q_EMIT objects->itemDoubleClicked(count, 0);
    ASSERT_EQ(window->model().getConfiguration()->getSize(), before + 1);
    EXPECT_EQ(window->model().getConfiguration()->getAt(before)->getName().str(), "/top/count");

    // A click at 100 ns: count has counted the rising edges from 25 to 95 ns.
    area->zoomToRange(0, 200 * kNs);
    auto view = area->layoutView();
    const WaveView::Row* clk = row(*view, "clk");
    ASSERT_NE(clk, nullptr);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(view->xOf(100 * kNs), clk->y + 4));
    EXPECT_NEAR(static_cast<double>(area->getCursor()), 100.0 * kNs,
                view->getZoom().getTimeUnitsPerPixel());
    view = area->layoutView();
    const WaveView::Row* counted = row(*view, "count");
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->value, "08");

    // A later open of the unchanged VCD uses its import again.
    const auto stamp = std::filesystem::last_write_time(wdb);
    ASSERT_TRUE(window->openPath(QString::fromStdString(vcdPath())));
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(std::filesystem::last_write_time(wdb), stamp);
}

// FST dumps are imported as VCDs are: by their name, or by their first bytes
// under any other (here one compressed whole, as vcd2fst -c writes it).
TEST_F(OskviewWindowTest, OpensFstDumpsByTheirNameOrTheirContent) {
    for (const char* option : {"", "-c"}) {
        SCOPED_TRACE(option);
        const std::string fst = dir() + (*option ? "/packed.trace" : "/design.fst");
        if (std::system(("vcd2fst " + std::string(option) + " " + vcdPath() + " " + fst +
                         " >/dev/null 2>&1")
                            .c_str()) != 0)
            GTEST_SKIP() << "vcd2fst is not installed";
        ASSERT_TRUE(open(fst));
        EXPECT_TRUE(messages.empty()) << messages.front();
        // Beside it, under a name of its own: the VCD's result stays the VCD's.
        EXPECT_TRUE(std::filesystem::exists(fst + ".wdb"));
        QTreeWidget* scopes = window->scopeTree();
        ASSERT_GE(scopes->topLevelItemCount(), 1);
        EXPECT_EQ(scopes->topLevelItem(0)->text(0), QStringLiteral("top"));
    }
}

// GHDL's waveforms too, by their name.
TEST_F(OskviewWindowTest, OpensGhwDumps) {
    if (std::system("command -v ghdl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ghdl is not installed";
    const std::string ghw = ghwRun();
    ASSERT_FALSE(ghw.empty());
    ASSERT_TRUE(open(ghw));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(std::filesystem::exists(ghw + ".wdb"));
    // The packages GHDL dumps come first, then the test bench.
    QTreeWidget* scopes = window->scopeTree();
    QStringList tops;
    for (int i = 0; i < scopes->topLevelItemCount(); ++i)
        tops << scopes->topLevelItem(i)->text(0);
    EXPECT_TRUE(tops.contains(QStringLiteral("tb"))) << tops.join(QLatin1Char(' ')).toStdString();
}

TEST_F(OskviewWindowTest, ZoomAndPanByKeysAndWheel) {
    ASSERT_TRUE(open(vcdPath()));
    area->zoomFit();
    EXPECT_EQ(area->getStart(), 0);
    const double fitted = area->getZoom().getTimeUnitsPerPixel();

    // Ctrl+wheel zooms in around the mouse: the time under it stays put.
    auto view = area->layoutView();
    const QPoint mouse(view->getWaveX() + 300, view->getRowsTop() + 10);
    const int64_t under = view->timeAt(mouse.x());
    wheel(mouse, 120, Qt::ControlModifier);
    view = area->layoutView();
    EXPECT_LT(area->getZoom().getTimeUnitsPerPixel(), fitted);
    EXPECT_NEAR(static_cast<double>(view->timeAt(mouse.x())), static_cast<double>(under),
                area->getZoom().getTimeUnitsPerPixel() + 1);

    // The wheel pans later and back; the arrow keys too.
    const int64_t start = area->getStart();
    wheel(mouse, -120, Qt::NoModifier);
    EXPECT_GT(area->getStart(), start);
    wheel(mouse, 120, Qt::NoModifier);
    EXPECT_EQ(area->getStart(), start);
    QTest::keyClick(area, Qt::Key_Right);
    EXPECT_GT(area->getStart(), start);
    QTest::keyClick(area, Qt::Key_Home);
    EXPECT_EQ(area->getStart(), 0);

    // Keys zoom in and out by one rung; the shortcut fits the data again.
    const double zoomed = area->getZoom().getTimeUnitsPerPixel();
    QTest::keyClick(area, Qt::Key_Plus);
    EXPECT_LT(area->getZoom().getTimeUnitsPerPixel(), zoomed);
    QTest::keyClick(area, Qt::Key_Minus);
    QTest::keyClick(area, Qt::Key_Minus);
    EXPECT_GT(area->getZoom().getTimeUnitsPerPixel(), zoomed);
    QAction* fit = action(QStringLiteral("Zoom to fit"));
    EXPECT_EQ(fit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    fit->trigger();
    EXPECT_DOUBLE_EQ(area->getZoom().getTimeUnitsPerPixel(), fitted);

    // A drag over the waves zooms to the dragged range.
    view = area->layoutView();
    const int x1 = view->getWaveX() + 100, x2 = view->getWaveX() + 200;
    const int64_t t1 = view->timeAt(x1), t2 = view->timeAt(x2);
    QTest::mousePress(area->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, mouse.y()));
    QMouseEvent move(QEvent::MouseMove, QPointF(x2, mouse.y()),
                     area->viewport()->mapToGlobal(QPointF(x2, mouse.y())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &move);
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x2, mouse.y()));
    EXPECT_EQ(area->getStart(), t1);
    view = area->layoutView();
    EXPECT_NEAR(static_cast<double>(view->getEnd()), static_cast<double>(t2),
                area->getZoom().getTimeUnitsPerPixel() * 2);
}

TEST_F(OskviewWindowTest, AKnownEdgeLandsOnItsColumn) {
    ASSERT_TRUE(open(vcdPath()));
    area->zoomToRange(0, 100 * kNs);
    const auto view = area->layoutView();
    const WaveView::Row* clk = row(*view, "clk");
    ASSERT_NE(clk, nullptr);
    // The first rising edge of clk is at 5 ns: a vertical line in the signal
    // colour on its column, the background a few columns before it.
    const QImage image = area->viewport()->grab().toImage();
    const int x = view->xOf(5 * kNs);
    const int y = clk->y + clk->height / 2;
    EXPECT_EQ(image.pixelColor(x, y), QColor(80, 220, 80));
    EXPECT_EQ(image.pixelColor(x - 3, y), QColor(0, 0, 0));
    EXPECT_NE(image.pixelColor(x + 3, clk->y + 3), QColor(0, 0, 0));  // high after the edge
}

TEST_F(OskviewWindowTest, AnAnalogRowSpansTheValuesInTheWindow) {
    ASSERT_TRUE(open(vcdPath()));
    area->zoomToRange(0, 440 * kNs);
    auto view = area->layoutView();
    for (std::size_t i = 0; i < view->getRows().size(); ++i)
        if (Osk_Model::ModelHelper::getDisplayName(view->getRows()[i].object) == "cycles")
            area->selectRow(static_cast<int>(i));
    action(QStringLiteral("Step"))->trigger();
    view = area->layoutView();
    const WaveView::Row* cycles = row(*view, "cycles");
    ASSERT_NE(cycles, nullptr);
    // cycles counts from 0 (bottom of the row) to 41 (top) by 425 ns.
    const QImage image = area->viewport()->grab().toImage();
    const QColor line(80, 220, 80);
    EXPECT_EQ(image.pixelColor(view->xOf(10 * kNs), cycles->y + cycles->height - 3), line);
    EXPECT_EQ(image.pixelColor(view->xOf(430 * kNs), cycles->y + 3), line);
    EXPECT_NE(image.pixelColor(view->xOf(10 * kNs), cycles->y + 3), line);
}

TEST_F(OskviewWindowTest, RadixMarkersAndExpansionSurviveSaveAndReopen) {
    ASSERT_TRUE(open(vcdPath()));
    area->zoomToRange(0, 200 * kNs);
    area->setCursorTime(100 * kNs);
    auto view = area->layoutView();
    int index = -1;
    for (std::size_t i = 0; i < view->getRows().size(); ++i)
        if (view->getRows()[i].name.find("count") != std::string::npos &&
            Osk_Model::ModelHelper::getDisplayName(view->getRows()[i].object) == "count")
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    area->selectRow(index);
    action(QStringLiteral("Binary"))->trigger();
    view = area->layoutView();
    EXPECT_EQ(row(*view, "count")->value, "00001000");
    area->toggleExpanded(row(*view, "count")->object);  // the bits of count as rows
    action(QStringLiteral("Add marker at the cursor"))->trigger();
    EXPECT_TRUE(window->isModified());

    std::vector<std::string> names;
    view = area->layoutView();
    for (const WaveView::Row& r : view->getRows())
        names.push_back(r.name + "=" + r.value);
    const std::string wcfg = dir() + "/saved.wcfg";
    ASSERT_TRUE(window->saveConfiguration(QString::fromStdString(wcfg)));
    EXPECT_FALSE(window->isModified());

    window = std::make_unique<Window>(std::make_unique<RecordingDialogs>(messages));
    window->resize(1200, 700);
    window->show();
    area = window->waveArea();
    ASSERT_TRUE(open(wcfg));
    EXPECT_TRUE(messages.empty()) << messages.front();
    area->setCursorTime(100 * kNs);
    std::vector<std::string> reopened;
    view = area->layoutView();
    for (const WaveView::Row& r : view->getRows())
        reopened.push_back(r.name + "=" + r.value);
    EXPECT_EQ(reopened, names);
    ASSERT_EQ(window->model().getConfiguration()->getMarkers().getSize(), 1);
    EXPECT_EQ(window->model().getConfiguration()->getMarkers()[0]->getTime(), 100 * kNs);
}

// Dashes drawn on the row whose line style is Dash, not on the others; the
// style is kept in the configuration.
TEST_F(OskviewWindowTest, LineStyleIsDrawnAndSurvivesSaveAndReopen) {
    const QColor signal(80, 220, 80);
    // The high level of clk from 5 to 10 ns, zoomed so that it spans many columns.
    auto highLine = [&](int& y, int& x1, int& x2) {
        area->zoomToRange(0, 20 * kNs);
        const auto view = area->layoutView();
        const WaveView::Row* clk = row(*view, "clk");
        ASSERT_NE(clk, nullptr);
        x1 = view->xOf(6 * kNs);
        x2 = view->xOf(9 * kNs);
        const QImage image = area->viewport()->grab().toImage();
        y = -1;
        for (int at = clk->y; at < clk->y + clk->height && y < 0; ++at)
            if (image.pixelColor((x1 + x2) / 2, at) == signal)
                y = at;
        ASSERT_GE(y, 0) << "no high line";
    };
    ASSERT_TRUE(open(vcdPath()));
    int y = 0, x1 = 0, x2 = 0;
    highLine(y, x1, x2);
    const int width = x2 - x1 + 1;
    EXPECT_EQ(countColour(area->viewport()->grab().toImage(), y, x1, x2, signal), width);

    area->selectRow(indexOf("clk"));
    action(QStringLiteral("Dash"))->trigger();
    EXPECT_TRUE(window->isModified());
    auto dashed = [&] {
        const int lit = countColour(area->viewport()->grab().toImage(), y, x1, x2, signal);
        EXPECT_GT(lit, width / 2);
        EXPECT_LT(lit, width * 9 / 10);
    };
    dashed();

    const std::string wcfg = dir() + "/dashed.wcfg";
    ASSERT_TRUE(window->saveConfiguration(QString::fromStdString(wcfg)));
    window = std::make_unique<Window>(std::make_unique<RecordingDialogs>(messages));
    window->resize(1200, 700);
    window->show();
    area = window->waveArea();
    ASSERT_TRUE(open(wcfg));
    highLine(y, x1, x2);
    const auto view = area->layoutView();
    EXPECT_EQ(row(*view, "clk")->object->getPropertyValue(WaveView::kLineStyle).str(), "Dash");
    dashed();
    // The other rows stay solid: the cursor's row and the others are untouched.
    const WaveView::Row* rst = row(*view, "rst");
    ASSERT_NE(rst, nullptr);
    EXPECT_EQ(rst->object->getPropertyValue(WaveView::kLineStyle).str(), "");
}

// Rows dragged by their names move to the row they are dropped on.
TEST_F(OskviewWindowTest, DraggingNamesReordersTheRows) {
    ASSERT_TRUE(open(vcdPath()));
    const std::vector<std::string> before = rowNames();
    ASSERT_GE(before.size(), 4u);
    auto view = area->layoutView();
    const WaveView::Row& first = view->getRows()[0];
    const WaveView::Row& third = view->getRows()[2];
    // The first row dropped on the lower half of the third: after it.
    drag(QPoint(WaveView::nameLeft(first) + 30, first.y + first.height / 2),
         QPoint(WaveView::nameLeft(third) + 30, third.y + third.height - 3));
    std::vector<std::string> expected = before;
    expected.erase(expected.begin());
    expected.insert(expected.begin() + 2, before[0]);
    EXPECT_EQ(rowNames(), expected);
    EXPECT_TRUE(window->isModified());
    // And back: dropped on the upper half of the (new) first row, before it.
    view = area->layoutView();
    const WaveView::Row& moved = view->getRows()[2];
    const WaveView::Row& top = view->getRows()[0];
    drag(QPoint(WaveView::nameLeft(moved) + 30, moved.y + moved.height / 2),
         QPoint(WaveView::nameLeft(top) + 30, top.y + 2));
    EXPECT_EQ(rowNames(), before);
}

// Two bits of count made a virtual bus: a new row whose value is those bits,
// the vector left where it was.
TEST_F(OskviewWindowTest, VirtualBusOfSelectedBits) {
    ASSERT_TRUE(open(vcdPath()));
    area->setCursorTime(100 * kNs);  // count is 8 = 00001000
    const int count = indexOf("count");
    ASSERT_GE(count, 0);
    area->toggleExpanded(area->layoutView()->getRows()[static_cast<std::size_t>(count)].object);
    const int before = window->model().getConfiguration()->getSize();
    // Bits 3 and 2 are the rows after count, from bit 7 down.
    area->selectRow(count + 5);
    area->selectRow(count + 6, false, true);
    action(QStringLiteral("Virtual bus of selected bits"))->trigger();
    EXPECT_EQ(window->model().getConfiguration()->getSize(), before + 1);
    const auto view = area->layoutView();
    const WaveView::Row* bus = nullptr;
    for (const WaveView::Row& r : view->getRows())
        if (dynamic_cast<Osk_Model::WVVBus*>(r.object))
            bus = &r;
    ASSERT_NE(bus, nullptr);
    auto* compound = dynamic_cast<Osk_Model::WVCompound*>(bus->object);
    ASSERT_EQ(compound->getSize(), 2);
    EXPECT_EQ(compound->getAt(0)->getName().str(), "/top/count[3]");
    EXPECT_EQ(compound->getAt(1)->getName().str(), "/top/count[2]");
    EXPECT_EQ(bus->value, "2");  // binary 10
    EXPECT_GE(indexOf("count"), 0);
    EXPECT_TRUE(window->isModified());
}

// A marker's flag dragged along the band: the marker follows the mouse.
TEST_F(OskviewWindowTest, DraggingAMarkerMovesIt) {
    ASSERT_TRUE(open(vcdPath()));
    area->zoomToRange(0, 200 * kNs);
    area->setCursorTime(100 * kNs);
    action(QStringLiteral("Add marker at the cursor"))->trigger();
    ASSERT_EQ(window->model().getConfiguration()->getMarkers().getSize(), 1);
    Osk_Model::Marker* marker = window->model().getConfiguration()->getMarkers()[0];
    auto view = area->layoutView();
    const int band = WaveView::kRulerHeight + WaveView::kMarkerBandHeight / 2;
    drag(QPoint(view->xOf(100 * kNs) + 3, band), QPoint(view->xOf(150 * kNs) + 3, band));
    EXPECT_NEAR(static_cast<double>(marker->getTime()), 150.0 * kNs,
                view->getZoom().getTimeUnitsPerPixel() + 1);
    // A click in the band away from the marker does not move it: it moves the cursor.
    const int64_t at = marker->getTime();
    view = area->layoutView();
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(view->xOf(30 * kNs), band));
    EXPECT_EQ(marker->getTime(), at);
}

// A cancelled import leaves no result file, no message box, and a later open
// imports the whole VCD. What it read stays shown.
TEST_F(OskviewWindowTest, CancellingAnImport) {
    const std::string vcd = dir() + "/long_run.vcd";
    if (!std::filesystem::exists(vcd))
        simulate(std::string(OSK_TEST_DATA_DIR) + "/../tools/oskview/oskview_long.v", vcd);
    const std::string wdb = dir() + "/long_run.wdb";
    std::filesystem::remove(wdb);
    ASSERT_TRUE(window->openPath(QString::fromStdString(vcd)));
    ASSERT_TRUE(window->isBusy());
    auto* cancel = window->statusBar()->findChild<QPushButton*>(QStringLiteral("importCancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, 20000));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(std::filesystem::exists(wdb));
    EXPECT_THAT(statusText().toStdString(), HasSubstr("cancelled"));

    ASSERT_TRUE(open(vcd));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(std::filesystem::exists(wdb));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"clk", "count", "mix"}));
}

// A dump that a simulator is still writing: the design and the rows read so
// far show at once and grow; the end is the result file a one-shot import
// writes. The test writes the dump into a pipe: the import has read no more
// than the test has written.
TEST_F(OskviewWindowTest, DrawsTheRowsOfAnImportStillRunning) {
    const std::string vcd = dir() + "/progressive.vcd";
    if (!std::filesystem::exists(vcd))
        simulate(std::string(OSK_TEST_DATA_DIR) + "/vcd/progressive_design.v", vcd);
    const std::string bytes = fileText(vcd);
    const std::string wdb = dir() + "/piped.wdb";
    std::filesystem::remove(wdb);
    OskTest::PipeFeeder pipe(dir() + "/piped.vcd");
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(window->openPath(QString::fromStdString(pipe.path())));
    ASSERT_TRUE(pipe.open());  // once the import opens it
    ASSERT_TRUE(pipe.write(bytes, 0, bytes.size() / 3));
    const auto latest = [&] { return window->model().getLatestTime(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames().size() >= 3 && latest() > 0; }, 20000));
    EXPECT_TRUE(window->isBusy());
    ASSERT_GE(window->scopeTree()->topLevelItemCount(), 1);
    EXPECT_EQ(window->scopeTree()->topLevelItem(0)->text(0), QStringLiteral("progressive_tb"));
    const int64_t early = latest();
    EXPECT_LT(early, 300000 * kNs);
    // The view fitted to what was read follows the data as they grow.
    const auto showsAll = [&] {
        const auto shown = area->layoutView();
        return shown->getStart() == 0 && std::llabs(shown->getEnd() - latest()) <= latest() / 10;
    };
    EXPECT_TRUE(QTest::qWaitFor(showsAll, 20000));
    ASSERT_TRUE(pipe.write(bytes, bytes.size() / 3, bytes.size() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest() > early && showsAll(); }, 20000));
    // The rows show the values read: count steps every 10 ns from 5 ns.
    // The user's zoom stays while the data grow.
    area->zoomToRange(0, 2000 * kNs);
    auto view = area->layoutView();
    ASSERT_NE(row(*view, "count"), nullptr);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(view->xOf(1000 * kNs), row(*view, "count")->y + 4));
    view = area->layoutView();
    EXPECT_EQ(row(*view, "count")->value, "0064");
    EXPECT_TRUE(window->isBusy());

    ASSERT_TRUE(pipe.write(bytes, bytes.size() / 2, bytes.size()));
    pipe.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, 20000));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(latest(), 300000 * kNs);
    view = area->layoutView();
    EXPECT_EQ(view->getStart(), 0);
    EXPECT_LE(view->getEnd(), 2100 * kNs);
    ASSERT_NE(row(*view, "count"), nullptr);
    EXPECT_EQ(row(*view, "count")->value, "0064");
    const std::string oneShot = dir() + "/piped_oneshot.wdb";
    Tolvan::importDump(vcd, oneShot);
    EXPECT_EQ(fileText(wdb), fileText(oneShot));
}

// A configuration of 10^5 rows shows its progress and can be cancelled: the
// window takes its events during the read and is empty and usable after it.
TEST_F(OskviewWindowTest, CancellingTheReadOfALargeConfiguration) {
    ASSERT_TRUE(open(vcdPath()));
    const std::string small = dir() + "/one_row.wcfg";
    ASSERT_TRUE(window->saveConfiguration(QString::fromStdString(small)));
    // The saved file with its first row repeated 10^5 times.
    std::ifstream in(small);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("<wvobject");
    const std::size_t end = text.find("</wvobject>", begin) + std::string("</wvobject>").size();
    ASSERT_NE(begin, std::string::npos);
    const std::string one = text.substr(begin, end - begin);
    std::string rows;
    for (int i = 0; i < 100000; ++i)
        rows += one + "\n";
    std::string big = text.substr(0, begin) + rows + text.substr(text.find("</wave_config>"));
    const std::size_t size = big.find("<WVObjectSize size=\"");
    ASSERT_NE(size, std::string::npos);
    big.replace(size, big.find('"', size + 20) - size + 1, "<WVObjectSize size=\"100000\"");
    const std::string wcfg = dir() + "/large.wcfg";
    std::ofstream(wcfg) << big;

    // Cancelled as soon as the window hears of it, from its event loop.
    int ticks = 0;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        ++ticks;
        if (QProgressDialog* dialog = progressDialog(QStringLiteral("Reading")))
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    });
    cancel.start(20);
    EXPECT_FALSE(window->openPath(QString::fromStdString(wcfg)));
    cancel.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(window->isBusy());
    EXPECT_THAT(statusText().toStdString(), HasSubstr("cancelled"));
    EXPECT_LT(window->model().getConfiguration()->getSize(), 100000);
    // Usable: the small configuration opens.
    ASSERT_TRUE(open(small));
    EXPECT_GT(rowNames().size(), 0u);
}

TEST_F(OskviewWindowTest, BadInputShowsTheReasonAndTheWindowStaysUsable) {
    const std::string foreign = dir() + "/foreign.wdb";
    std::ofstream(foreign) << "not a result file\n";
    const std::string broken = dir() + "/broken.vcd";
    std::ofstream(broken) << "$timescale 1ns $end\n$scope module t $end\n"
                             "$var wire 1 ! a $end\n$upscope $end\n$enddefinitions $end\n"
                             "#0\n1%\n";
    const std::string orphan = dir() + "/orphan.wcfg";
    std::ofstream(orphan) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<wave_config>\n<wave_state>\n</wave_state>\n"
                             "<db_ref_list>\n<db_ref path=\"" +
                                 dir() +
                                 "/gone.wdb\" id=\"1\">\n"
                                 "<top_modules>\n<top_module name=\"top\" />\n"
                                 "</top_modules>\n</db_ref>\n</db_ref_list>\n"
                                 "<WVObjectSize size=\"0\" />\n</wave_config>\n";
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case kCases[] = {
        {foreign, "foreign.wdb is not a simulation result file"},
        {dir() + "/missing.wdb", "missing.wdb does not exist"},
        {broken, "broken.vcd:7: unknown identifier code '%'"},
        {orphan, "orphan.wcfg: cannot open its database"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        messages.clear();
        open(c.path);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages[0], HasSubstr(c.reason));
        // Still usable: the sample design opens and shows its rows.
        window->openSample();
        EXPECT_GT(area->layoutView()->getRows().size(), 0u);
    }
}

// The design browser is filled with a stack of its own: a design nested
// 140 000 scopes deep (a recursive fill overflows the stack) shows every
// level, and another file replaces it.
TEST_F(OskviewWindowTest, BrowsesADesignNestedThousandsOfScopesDeep) {
    constexpr int kDepth = 140000;
    const std::string wdb = dir() + "/deep.wdb";
    {
        Tolvan::WdbWriter writer(wdb);
        const auto logic = writer.logicType();
        writer.beginScope("chain");
        for (int i = 0; i < kDepth; ++i)
            writer.beginScope("s");
        const auto deep = writer.addSignal("deep", logic);
        for (int i = 0; i < kDepth; ++i)
            writer.endScope();
        writer.endScope();
        writer.appendLogic(deep, 0, "1");
        writer.setLatestTime(10 * kNs);
        writer.finish();
    }
    ASSERT_TRUE(open(wdb));
    EXPECT_TRUE(messages.empty()) << messages.front();
    QTreeWidget* scopes = window->scopeTree();
    ASSERT_EQ(scopes->topLevelItemCount(), 1);
    QTreeWidgetItem* item = scopes->topLevelItem(0);
    EXPECT_EQ(item->text(0), QStringLiteral("chain"));
    int depth = 0;
    while (item->childCount() == 1) {
        item = item->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(item->text(0), QStringLiteral("s"));
    // (Selecting it would have Qt lay out every level above by recursion.)
    const auto* innermost =
        static_cast<const Tolvan::IScope*>(item->data(0, Qt::UserRole).value<const void*>());
    ASSERT_NE(innermost, nullptr);
    ASSERT_EQ(innermost->getNumSignals(), 1);
    EXPECT_EQ(innermost->getSignal(0)->getName().str(), "deep");

    window->openSample();
    ASSERT_GE(scopes->topLevelItemCount(), 1);
    EXPECT_EQ(scopes->topLevelItem(0)->text(0), QStringLiteral("top"));
    ASSERT_TRUE(open(wdb));  // the window then closes with it
}

TEST_F(OskviewWindowTest, LiveRunRowsGrow) {
    // The run's result file is written in the current folder.
    const InFolder here(dir());
    ASSERT_TRUE(window->startLive(QStringLiteral("sample"))) << messages.front();
    ASSERT_TRUE(window->isLive());
    EXPECT_GT(window->model().getConfiguration()->getSize(), 0);
    window->runFor(QStringLiteral("1 us"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->model().getLatestTime() >= 1000 * kNs; }, 10000));
    const int64_t first = window->model().getLatestTime();
    window->runFor(QStringLiteral("2 us"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->model().getLatestTime() >= first + 2000 * kNs; }, 10000));
    // The rows are drawn out to the new end.
    area->zoomFit();
    EXPECT_GE(area->layoutView()->getEnd(), first + 2000 * kNs);
    window->quitRun();
    EXPECT_FALSE(window->isLive());
    EXPECT_GT(window->model().getConfiguration()->getSize(), 0);
    EXPECT_GE(window->model().getLatestTime(), first + 2000 * kNs);
}

// A live run of our own Verilog design on the real simulator: compiled, run,
// rows growing; closing the window, or destroying it, ends the simulator and
// leaves no child process behind.
TEST_F(OskviewWindowTest, LiveRunOfOurVerilogDesignEndsItsSimulator) {
    const InFolder here(dir());
    ASSERT_TRUE(children().empty());
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed" : "destroyed");
        Oskview::LiveDesign design;
        design.sources << QString::fromStdString(std::string(OSK_TEST_DATA_DIR) +
                                                 "/../tools/oskview/oskview_live.v");
        design.top = QStringLiteral("live_top");
        ASSERT_TRUE(window->startLive(design)) << (messages.empty() ? "" : messages.front());
        ASSERT_TRUE(window->isLive());
        EXPECT_FALSE(children().empty());  // the simulator
        EXPECT_GE(indexOf("count"), 0);
        window->runFor(QStringLiteral("1 us"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->model().getLatestTime() >= 1000 * kNs; }, 20000));
        // The design runs until it is stopped: the rows keep growing.
        const int64_t first = window->model().getLatestTime();
        window->runAll();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->model().getLatestTime() > first; }, 20000));
        if (close) {
            EXPECT_TRUE(window->close());
            EXPECT_FALSE(window->isLive());
        } else {
            window = std::make_unique<Window>(std::make_unique<RecordingDialogs>(messages));
            area = window->waveArea();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return children().empty(); }, 10000))
            << children().size() << " processes left";
        if (close) {
            window = std::make_unique<Window>(std::make_unique<RecordingDialogs>(messages));
            area = window->waveArea();
        }
    }
}

// An elaborated VHDL unit runs live on GHDL: the rows grow, Quit run keeps
// the data and ends the simulator.
TEST_F(OskviewWindowTest, LiveRunOfAGhdlUnit) {
    // GHDL keeps its work library in the current folder and runs from there.
    const InFolder here(dir());
    const std::string analyse =
        "ghdl -a '" + std::string(OSK_TEST_DATA_DIR) + "/live/counter.vhd' && ghdl -e tb";
    ASSERT_EQ(std::system(analyse.c_str()), 0) << analyse;
    ASSERT_TRUE(window->startLive(QStringLiteral("ghdl:tb")))
        << (messages.empty() ? "" : messages.front());
    EXPECT_GE(indexOf("count"), 0);
    window->runFor(QStringLiteral("100 ns"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->model().getLatestTime() >= 100 * kNs; }, 20000));
    window->quitRun();
    EXPECT_FALSE(window->isLive());
    EXPECT_GE(window->model().getLatestTime(), 100 * kNs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return children().empty(); }, 10000));
}

// VHDL-2008 sources with a generic, from the Run live fields: analysed and
// elaborated by the shared start, then run to their end.
TEST_F(OskviewWindowTest, LiveRunOfVhdlSources) {
    const InFolder here(dir());
    // An extension in capitals is VHDL too.
    const std::string source = dir() + "/E8.VHD";
    std::filesystem::copy_file(std::string(OSK_TEST_DATA_DIR) + "/live/e8.vhd", source);
    Oskview::LiveDesign design;
    design.sources << QString::fromStdString(source);
    design.vhdlStandard = QStringLiteral("08");
    design.generics << QStringLiteral("STOP_NS=300");
    ASSERT_TRUE(window->startLive(design)) << (messages.empty() ? "" : messages.front());
    EXPECT_GE(indexOf("count"), 0);
    window->runAll();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->model().getLatestTime() >= 300 * kNs; }, 20000));
    window->quitRun();
    EXPECT_FALSE(window->isLive());
    // The run ended at its last event, not at the end of time.
    EXPECT_EQ(window->model().getLatestTime(), 300 * kNs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return children().empty(); }, 10000));
}

TEST_F(OskviewWindowTest, ShortcutsHelpListsEveryKey) {
    const QString text = window->shortcutsText();
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty())
            continue;
        EXPECT_TRUE(text.contains(a->shortcut().toString(QKeySequence::NativeText)))
            << a->text().toStdString();
    }
}

TEST_F(OskviewWindowTest, TheProgramTakesAScreenshotUnderXvfb) {
    const std::string png = dir() + "/screenshot.png";
    const std::string command = "xvfb-run -a '" + std::string(OSKVIEW_BINARY) + "' --screenshot '" +
                                png + "' '" + vcdPath() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const QImage image(QString::fromStdString(png));
    EXPECT_GE(image.width(), 800);
    EXPECT_GE(image.height(), 500);
}

TEST_F(OskviewWindowTest, AScriptBuildsAViewWhoseSavedFileGivesTheSamePicture) {
    const std::string script = dir() + "/view.tcl";
    const std::string wcfg = dir() + "/scripted.wcfg";
    const std::string first = dir() + "/scripted.png";
    const std::string second = dir() + "/reopened.png";
    std::ofstream(script) << "add clk count state bus cycles\n"
                             "radix count unsigned\n"
                             "analog count step\n"
                             "height count 60\n"
                             "color state orange\n"
                             "group Control clk state\n"
                             "marker 100ns M1\n"
                             "cursor 150ns\n"
                             "zoom 50ns 350ns\n"
                             "find count 0x2?\n"
                             "save "
                          << wcfg << "\nscreenshot " << first << "\nquit\n";
    const std::string program = "QT_QPA_PLATFORM=offscreen '" + std::string(OSKVIEW_BINARY) + "'";
    const std::string build =
        program + " --script '" + script + "' '" + vcdPath() + "' 2>/dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
    const std::string reopen =
        program + " --screenshot '" + second + "' '" + wcfg + "' 2>/dev/null";
    ASSERT_EQ(std::system(reopen.c_str()), 0) << reopen;
    const std::string picture = fileText(first);
    EXPECT_GT(picture.size(), 1000u);
    EXPECT_TRUE(picture == fileText(second)) << "the reopened view is another picture";
    // The script's rows only: the dump opened without its opening rows.
    const std::string saved = fileText(wcfg);
    std::size_t counts = 0;
    for (std::size_t at = saved.find("/count\" type="); at != std::string::npos;
         at = saved.find("/count\" type=", at + 1))
        ++counts;
    EXPECT_EQ(counts, 1u) << saved;
}

TEST_F(OskviewWindowTest, AScriptErrorNamesItsLineAndExitsWithOne) {
    const std::string script = dir() + "/bad.tcl";
    const std::string wcfg = dir() + "/never.wcfg";
    std::filesystem::remove(wcfg);
    std::ofstream(script) << "add clk\n# a comment\nradix clk nonsense\nsave " << wcfg << "\n";
    const std::string output = dir() + "/bad.txt";
    const std::string command = "QT_QPA_PLATFORM=offscreen '" + std::string(OSKVIEW_BINARY) +
                                "' --script '" + script + "' '" + vcdPath() + "' 2>'" + output +
                                "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(fileText(output), HasSubstr("bad.tcl:3: unknown radix 'nonsense'"));
    EXPECT_FALSE(std::filesystem::exists(wcfg));
}

TEST_F(OskviewWindowTest, RowHeightsCursorAndWindowSurviveSaveAndReopen) {
    ASSERT_TRUE(open(vcdPath()));
    run("remove *");
    run("add count clk");
    run("height count 48");
    run("cursor 125ns");
    run("zoom 100ns 300ns");
    const std::string wcfg = dir() + "/state.wcfg";
    run("save " + wcfg);
    const std::string before = fileText(wcfg);
    EXPECT_THAT(before, HasSubstr("<state_property name=\"row_heights\">0:48</state_property>"));
    EXPECT_THAT(before, HasSubstr("<state_property name=\"cursor\">125000000</state_property>"));
    ASSERT_TRUE(open(vcdPath()));
    EXPECT_NE(area->getCursor(), 125 * kNs);
    ASSERT_TRUE(open(wcfg));
    EXPECT_EQ(area->getCursor(), 125 * kNs);
    EXPECT_EQ(area->getStart(), 100 * kNs);
    const auto view = area->layoutView();
    EXPECT_EQ(view->timeAt(view->getWaveX() + view->getWaveWidth()), 300 * kNs);
    EXPECT_EQ(row(*view, "count")->height, 48);
    EXPECT_EQ(row(*view, "clk")->height, 20);
}

TEST_F(OskviewWindowTest, ARightClickActsOnTheRowUnderTheMouse) {
    ASSERT_TRUE(open(vcdPath()));
    run("remove *");
    run("add bus count");
    run("select bus");
    auto view = area->layoutView();
    const WaveView::Row* count = row(*view, "count");
    ASSERT_NE(count, nullptr);
    const QPoint at(20, count->y + count->height / 2);
    QTest::mousePress(area->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(area->viewport(), Qt::RightButton, Qt::NoModifier, at);
    action(QStringLiteral("Unsigned decimal"))->trigger();
    view = area->layoutView();
    EXPECT_EQ(row(*view, "count")->object->getPropertyValue("Radix"), "UNSIGNEDDECRADIX");
    EXPECT_NE(row(*view, "bus")->object->getPropertyValue("Radix"), "UNSIGNEDDECRADIX");
    // A row already in the selection keeps the selection whole.
    run("select *");
    QTest::mousePress(area->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(window->edits().selected().size(), 2u);
}

TEST_F(OskviewWindowTest, ADesignOpensWithItsTopSignalsAndRowsCanAllBeSelectedAndRemoved) {
    ASSERT_TRUE(open(vcdPath()));
    // The bench's own signals, not those of its instance.
    std::vector<std::string> names = rowNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bus", "clk", "count", "cycles", "done", "next",
                                               "odd", "rst", "state"}));
    for (const WaveView::Row& r : area->layoutView()->getRows())
        EXPECT_EQ(r.object->getName().str().rfind("/top/", 0), 0u) << r.object->getName().str();
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->edits().selected().size(), area->layoutView()->getRows().size());
    action(QStringLiteral("Remove all rows"))->trigger();
    EXPECT_TRUE(area->layoutView()->getRows().empty());
}

TEST_F(OskviewWindowTest, FindValueBothWaysWithWrapDontCaresAndAnyCase) {
    ASSERT_TRUE(open(vcdPath()));
    run("remove *");
    run("add bus count");
    run("radix bus hex");
    // bus floats from the first rising edge, at 5 ns, until the reset ends.
    run("cursor 200ns");
    bool ok = false;
    EXPECT_EQ(window->commands().evaluate(QStringLiteral("find bus zzzz"), ok).toStdString(),
              "5.0 ns");
    EXPECT_TRUE(ok);
    // count: 00 at 5 ns, then one more at each rising edge from 25 ns (01 at 25, 02 at 35, ...).
    run("cursor 0ns");
    run("find count 0x0?");
    EXPECT_EQ(area->getCursor(), 5 * kNs);
    run("find count 8'b0000_1?1?");
    EXPECT_EQ(area->getCursor(), 115 * kNs);  // 0A
    run("find count 0x02 backward");
    EXPECT_EQ(area->getCursor(), 35 * kNs);
    // Past the end the search goes on from the start.
    run("cursor 300ns");
    run("find count 0X03");
    EXPECT_EQ(area->getCursor(), 45 * kNs);
    window->commands().evaluate(QStringLiteral("find count 0x9999"), ok);
    EXPECT_FALSE(ok);
    // Names are found in the whole design, not the selected scope only.
    EXPECT_EQ(window->commands().signals("o*"),
              (std::vector<std::string>{"/top/odd", "/top/u_stage/odd", "/top/u_stage/out"}));
}

TEST_F(OskviewWindowTest, AnUnsignedAnalogLineOnlyRisesAndShowsItsSpan) {
    const std::string vcd = dir() + "/counts.vcd";
    simulate(std::string(OSK_TEST_DATA_DIR) + "/../tools/oskview/oskview_counts.v", vcd);
    ASSERT_TRUE(open(vcd));
    run("remove *");
    run("add count8");
    run("analog count8 step");
    run("height count8 80");
    run("zoom fit");
    const auto view = area->layoutView();
    const WaveView::Row* count = row(*view, "count8");
    ASSERT_NE(count, nullptr);
    const QImage image = area->viewport()->grab().toImage();
    const QColor line(80, 220, 80);
    // Column by column, the line's highest pixel never goes down the row.
    int previous = count->y + count->height;
    int columns = 0;
    for (int x = view->xOf(10 * kNs); x < view->xOf(2300 * kNs); x += 3) {
        int top = -1;
        for (int y = count->y; y < count->y + count->height && top < 0; ++y)
            if (image.pixelColor(x, y) == line)
                top = y;
        if (top < 0)
            continue;
        ++columns;
        EXPECT_LE(top, previous) << "the line falls at column " << x;
        previous = top;
    }
    EXPECT_GT(columns, 100);
    run("radix count8 signed");
    EXPECT_EQ(row(*area->layoutView(), "count8")->object->getPropertyValue("Radix"),
              "SIGNEDDECRADIX");
}

// Zoomed out until 15 changes share a pixel, every kind of row still marks
// each column of the burst ("many here"), and a lone 1 ps glitch of a
// 100 us run still shows as a mark up the row.
TEST_F(OskviewWindowTest, ChangesCloserThanAPixelLeaveAMarkOnEveryKindOfRow) {
    const std::string vcd = dir() + "/dense.vcd";
    simulate(std::string(OSK_TEST_DATA_DIR) + "/../tools/oskview/oskview_dense.v", vcd);
    ASSERT_TRUE(open(vcd));
    run("remove *");
    run("add tick fast bus level glitch");
    run("analog level step");
    run("zoom fit");
    run("cursor 95us");  // out of the way of the burst and the glitch
    const auto view = area->layoutView();
    // The burst's changes are 8 ns apart.
    ASSERT_GT(view->getZoom().getTimeUnitsPerPixel(), 8.0 * kNs);
    const QImage image = area->viewport()->grab().toImage();
    const QColor signal(80, 220, 80);
    // The heights of the row's pixels in the signal colour at column x.
    auto marked = [&](const WaveView::Row& r, int x) {
        std::set<int> ys;
        for (int y = r.y; y < r.y + r.height - 1; ++y)
            if (image.pixelColor(x, y) == signal)
                ys.insert(y);
        return ys.size();
    };
    for (const char* name : {"tick", "fast", "bus", "level"}) {
        SCOPED_TRACE(name);
        const WaveView::Row* r = row(*view, name);
        ASSERT_NE(r, nullptr);
        int empty = 0;
        for (int x = view->xOf(20100 * kNs); x <= view->xOf(59900 * kNs); ++x)
            empty += marked(*r, x) == 0;
        EXPECT_EQ(empty, 0);
        // A band, not a line: the burst's middle is marked over the row's height.
        EXPECT_GE(marked(*r, view->xOf(40000 * kNs)), 2u);
    }
    const WaveView::Row* glitch = row(*view, "glitch");
    ASSERT_NE(glitch, nullptr);
    const int x = view->xOf(80000 * kNs);
    EXPECT_GE(std::max(marked(*glitch, x), marked(*glitch, x + 1)), 5u);
    EXPECT_EQ(marked(*glitch, x - 5), 1u);  // the low line alone
}

// VHDL integers read as signed numbers and times in the window's time syntax,
// unless the row is given a radix.
TEST_F(OskviewWindowTest, VhdlIntegersAndTimesReadByTheirType) {
    if (std::system("command -v ghdl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ghdl is not installed";
    const std::string ghw = ghwRun();
    ASSERT_FALSE(ghw.empty());
    ASSERT_TRUE(open(ghw));
    run("remove *");
    run("add /tb/big /tb/i /tb/t");
    // Rising edges at 5, 15, 25 ns ...: big from -5 by 7, i from 0 by 1, t from 0 by 3 ps.
    struct Case {
        const char* cursor;
        const char* big;
        const char* i;
        const char* t;
    };
    for (const Case& c : {Case{"2ns", "-5", "0", "0 fs"}, Case{"100ns", "65", "10", "30 ps"},
                          Case{"299ns", "205", "30", "90 ps"}}) {
        SCOPED_TRACE(c.cursor);
        run(std::string("cursor ") + c.cursor);
        const auto view = area->layoutView();
        EXPECT_EQ(row(*view, "big")->value, c.big);
        EXPECT_EQ(row(*view, "i")->value, c.i);
        EXPECT_EQ(row(*view, "t")->value, c.t);
    }
    run("radix i hex");
    EXPECT_EQ(row(*area->layoutView(), "i")->value, "0000001E");
}

// Marker flags side by side share their band without overlapping; a divider's
// label reads dark on its light band, at one height in the names and the
// waves; the shortcuts are a table of keys, not a warning; the Scope column
// shows whole names.
TEST_F(OskviewWindowTest, FlagsDividersShortcutsAndScopesReadWhole) {
    const std::string vcd = dir() + "/dense.vcd";
    simulate(std::string(OSK_TEST_DATA_DIR) + "/../tools/oskview/oskview_dense.v", vcd);
    ASSERT_TRUE(open(vcd));
    run("remove *");
    run("add fast bus");
    run("divider Section fast");
    run("zoom 0ns 1000ns");
    run("cursor 900ns");
    run("marker 100ns");
    run("marker 110ns");
    const auto view = area->layoutView();
    QImage image = area->viewport()->grab().toImage();
    const QColor flag(80, 200, 255);
    const int band = WaveView::kRulerHeight + WaveView::kMarkerBandHeight / 2;
    const int x1 = view->xOf(100 * kNs), x2 = view->xOf(110 * kNs);
    ASSERT_GE(x2 - x1, 3);
    EXPECT_EQ(image.pixelColor(x1 + 1, band), flag);  // a bare flag where no label fits
    EXPECT_NE(image.pixelColor(x2 - 1, band), flag);  // not over its neighbour's
    EXPECT_GT(countColour(image, band - 6, x2, x2 + 60, flag), 20);  // the last one whole

    const WaveView::Row* divider = row(*view, "Section");
    ASSERT_NE(divider, nullptr);
    // The heights of the label's dark pixels, in the names and in the waves.
    auto darkRows = [&](int from, int to) {
        std::set<int> ys;
        for (int y = divider->y; y < divider->y + divider->height - 1; ++y)
            for (int x = from; x < to; ++x)
                if (image.pixelColor(x, y).lightness() < 90)
                    ys.insert(y);
        return ys;
    };
    const std::set<int> names = darkRows(0, view->getNamesWidth() - 4);  // not the column's edge
    const std::set<int> waves = darkRows(view->getWaveX(), view->getWaveX() + 80);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names, waves);

    action(QStringLiteral("Keyboard shortcuts"))->trigger();
    auto* shortcuts = window->findChild<QDialog*>(QStringLiteral("shortcuts"));
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_TRUE(window->findChildren<QMessageBox*>().isEmpty());
    auto* keys = shortcuts->findChild<QTreeWidget*>();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->columnCount(), 2);
    const QStringList lines = window->shortcutsText().split(QLatin1Char('\n'));
    ASSERT_EQ(keys->topLevelItemCount(), lines.size());
    EXPECT_EQ(keys->topLevelItem(0)->text(0) + QLatin1Char('\t') + keys->topLevelItem(0)->text(1),
              lines.front());
    shortcuts->close();

    QTreeWidget* scopes = window->scopeTree();
    // The widest name shown, indented (public in the view's base class).
    const int needed = static_cast<QAbstractItemView*>(scopes)->sizeHintForColumn(0);
    EXPECT_GT(needed, 150);  // g_round_robin_request_stage[0] under dense
    EXPECT_GE(scopes->columnWidth(0), needed);
}

// An analog row of the default height shows its span too: its highest value
// near the top, its lowest near the bottom, left of the line.
TEST_F(OskviewWindowTest, AnAnalogRowOfTheDefaultHeightShowsItsSpan) {
    const std::string vcd = dir() + "/counts.vcd";
    simulate(std::string(OSK_TEST_DATA_DIR) + "/../tools/oskview/oskview_counts.v", vcd);
    ASSERT_TRUE(open(vcd));
    run("remove *");
    run("add count8");
    run("analog count8 step");
    run("zoom fit");
    const auto view = area->layoutView();
    const WaveView::Row* count = row(*view, "count8");
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(count->height, 20);
    const QImage image = area->viewport()->grab().toImage();
    // Grey text pixels, the line being green and the background black.
    auto text = [&](int from, int to) {
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int x = view->getWaveX() + 2; x < view->getWaveX() + 30; ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() == c.green() && c.green() == c.blue() && c.red() > 90;
            }
        return n;
    };
    EXPECT_GT(text(count->y, count->y + 9), 5);                       // 231
    EXPECT_GT(text(count->y + 10, count->y + count->height - 1), 5);  // 0
}
