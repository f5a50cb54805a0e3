// A second run compared in the window: two runs of the scrambler with other
// seeds (Icarus Verilog), the differing rows and scopes marked, and the keys
// that walk the differences, checked against a plain reading of the dumps.

#include "OskviewCompare.h"
#include "OskviewCommands.h"
#include "OskviewWaveArea.h"
#include "OskviewWindow.h"

#include "OskviewFixture.h"
#include "VcdWalk.h"

#include <Osk_Model/ModelHelper.h>
#include <WaveView.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using Oskview::Window;

namespace {

class OskviewCompareTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OskTest::startApplication(); }
    void SetUp() override {
        const std::string dir = std::string(OSK_TEST_BINARY_DIR) + "/compare";
        std::filesystem::create_directories(dir);
        const std::string vvp = dir + "/scrambler.vvp";
        if (std::system(("iverilog -o " + vvp + " " + OSK_TEST_DATA_DIR +
                         "/compare/scrambler.v >/dev/null 2>&1")
                            .c_str()) != 0)
            GTEST_SKIP() << "iverilog is not installed";
        for (const char* seed : {"2", "3"}) {
            const std::string vcd = dir + "/seed" + seed + ".vcd";
            ASSERT_EQ(std::system(("cd " + dir + " && vvp -n " + vvp + " +seed=" + seed +
                                   " >/dev/null && mv scrambler.vcd " + vcd)
                                      .c_str()),
                      0);
        }
        a = dir + "/seed2.vcd";
        b = dir + "/seed3.vcd";
        window = OskTest::shownWindow(messages);
        ASSERT_TRUE(window);
    }
    void TearDown() override { window.reset(); }

    int rowOf(const std::string& name) {
        const auto view = window->waveArea()->layoutView();
        for (size_t i = 0; i < view->getRows().size(); ++i)
            if (Osk_Model::ModelHelper::getDisplayName(view->getRows()[i].object).str() == name)
                return static_cast<int>(i);
        return -1;
    }

    std::string a, b;
    std::vector<std::string> messages;
    std::unique_ptr<Window> window;
};

TEST_F(OskviewCompareTest, MarksWhatDiffersAndWalksTheDifferencesByKey) {
    EXPECT_FALSE(window->compareWith(QString::fromStdString(b)));  // nothing open yet
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "cannot compare: open a run first");

    ASSERT_TRUE(window->openPath(QString::fromStdString(a)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, 20000));
    ASSERT_TRUE(window->addSignals({"/tb/clk", "/tb/data", "/tb/scrambled"}));
    ASSERT_TRUE(window->compareWith(QString::fromStdString(b)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, 20000));  // B's import
    const Oskview::Comparison* comparison = window->comparison();
    ASSERT_NE(comparison, nullptr);
    EXPECT_TRUE(comparison->differs("/tb/data"));
    EXPECT_FALSE(comparison->differs("/tb/clk"));
    QString status;
    for (const QLabel* label : window->statusBar()->findChildren<QLabel*>())
        status += label->text();
    EXPECT_TRUE(status.contains(QStringLiteral("7 of 15 signals differ from seed3.vcd")))
        << status.toStdString();

    // The Design dock: the scope and the signals that differ, in red.
    const QColor red = Oskview::Comparison::markColor();
    QTreeWidgetItem* tb = window->scopeTree()->topLevelItem(0);
    ASSERT_EQ(tb->text(0), QStringLiteral("tb"));
    EXPECT_EQ(tb->foreground(0).color(), red);
    window->scopeTree()->setCurrentItem(tb);
    for (int i = 0; i < window->objectList()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = window->objectList()->topLevelItem(i);
        SCOPED_TRACE(item->text(0).toStdString());
        EXPECT_EQ(item->foreground(0).color() == red,
                  comparison->differs(item->data(0, Qt::UserRole).toString().toStdString()));
    }

    // The rows: a red bar beside the differing one, none beside the clock.
    Oskview::WaveArea* area = window->waveArea();
    const auto view = area->layoutView();
    const QImage picture = area->viewport()->grab().toImage();
    const auto& rows = view->getRows();
    EXPECT_EQ(picture.pixelColor(1, rows[rowOf("data")].y + 2), red);
    EXPECT_NE(picture.pixelColor(1, rows[rowOf("clk")].y + 2), red);

    // Alt+Right and Alt+Left walk the current row's differences.
    const OskTest::VcdRun runA = OskTest::readVcd(a), runB = OskTest::readVcd(b);
    const std::vector<int64_t> starts =
        OskTest::vcdDifferenceStarts(runA.signals.at("/tb/data"), runB.signals.at("/tb/data"), 0,
                                     std::numeric_limits<int64_t>::max(), false);
    ASSERT_GE(starts.size(), 1u);
    area->selectRow(rowOf("data"));
    area->setCursorTime(0);
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(area->getCursor(), starts[0]);
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(area->getCursor(), starts.size() > 1 ? starts[1] : starts[0]);
    area->setCursorTime(starts[0] + 1);
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(area->getCursor(), starts[0]);
    // On a row that does not differ, the keys walk every differing signal.
    area->selectRow(rowOf("clk"));
    area->setCursorTime(0);
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(area->getCursor(), comparison->report().differences[1].first.time)
        << "the first is /tb/seed at 0, the cursor's own time";

    // Closing the run ends the comparison.
    window->closeDatabases();
    EXPECT_EQ(window->comparison(), nullptr);
}

}  // namespace

namespace {

// A script compares as the menu does, and says how many signals differ.
TEST_F(OskviewCompareTest, TheCompareCommandOfScripts) {
    const auto run = [&](const std::string& line, bool& ok) {
        return window->commands().evaluate(QString::fromStdString(line), ok).toStdString();
    };
    bool ok = true;
    run("compare " + b, ok);
    EXPECT_FALSE(ok);  // nothing open yet
    run("open " + a, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(run("compare " + b, ok), "7");
    EXPECT_TRUE(ok);
    ASSERT_NE(window->comparison(), nullptr);
    EXPECT_TRUE(window->comparison()->differs("/tb/data"));
    EXPECT_EQ(run("compare " + a, ok), "0");  // a run against itself
    EXPECT_EQ(run("compare /nonexistent/run.vcd", ok),
              "cannot compare with /nonexistent/run.vcd: no such file or not readable");
    EXPECT_FALSE(ok);
}

}  // namespace

namespace {

// Runs a command of the window's set; the test fails when it does.
std::string command(Window& window, const std::string& line) {
    bool ok = false;
    const std::string result =
        window.commands().evaluate(QString::fromStdString(line), ok).toStdString();
    EXPECT_TRUE(ok) << line << ": " << result;
    return result;
}

// The picture of the wave area and the top of its row named `name`.
QImage pictureOf(Window& window, const std::string& name, int& y, int& waveX, int& waveWidth) {
    const auto view = window.waveArea()->layoutView();
    y = -1;
    for (const Waveview::WaveView::Row& row : view->getRows())
        if (Osk_Model::ModelHelper::getDisplayName(row.object).str() == name)
            y = row.y;
    waveX = view->getWaveX();
    waveWidth = view->getWaveWidth();
    return window.waveArea()->viewport()->grab().toImage();
}

// Pixels of the wave cells of two rows `lines` high that are not alike.
int unlike(const QImage& p, int py, const QImage& q, int qy, int waveX, int waveWidth, int lines) {
    int count = 0;
    for (int y = 0; y < lines; ++y)
        for (int x = waveX; x < waveX + waveWidth; ++x)
            count += p.pixel(x, py + y) != q.pixel(x, qy + y);
    return count;
}

// A row showing both runs: its top half is the wave that the window draws
// for that signal in a row of half the height when run A is open, its bottom
// half the one drawn when run B is open, each compared with the other run (their
// differing stretches shaded alike). The choice is saved with the view.
TEST_F(OskviewCompareTest, ARowShowsBothRunsAsEachRunsOwnWindowDrawsThem) {
    Window& other = *window;  // one window throughout: one geometry
    const std::string window_ = "zoom 2000ns 2150ns; cursor 2100ns";
    // Each run alone, its data in a row of 19 pixels.
    QImage alone[2];
    int aloneY[2] = {0, 0};
    int waveX = 0, waveWidth = 0;
    for (int k = 0; k < 2; ++k) {
        command(other, "open " + (k ? b : a));
        command(other, "remove *; add /tb/clk /tb/data; height data 19");
        command(other, "compare " + (k ? a : b));
        command(other, window_);
        alone[k] = pictureOf(other, "data", aloneY[k], waveX, waveWidth);
        ASSERT_GE(aloneY[k], 0);
    }

    command(*window, "open " + a);
    command(*window, "remove *; add /tb/clk /tb/data");
    EXPECT_EQ(command(*window, "compare " + b), "7");
    EXPECT_EQ(command(*window, "both data"), "1");
    command(*window, window_);
    int y = 0, x = 0, width = 0;
    const QImage both = pictureOf(*window, "data", y, x, width);
    ASSERT_EQ(x, waveX);
    ASSERT_EQ(width, waveWidth);
    const auto view = window->waveArea()->layoutView();
    const Waveview::WaveView::Row* row = nullptr;
    for (const Waveview::WaveView::Row& r : view->getRows())
        if (r.y == y)
            row = &r;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height, 40);  // twice the default
    EXPECT_TRUE(Oskview::Comparison::showsBoth(row->object));
    // 18 lines of each half: the 19th of a row alone is its grid line.
    EXPECT_EQ(unlike(both, y, alone[0], aloneY[0], waveX, waveWidth, 18), 0);
    EXPECT_EQ(unlike(both, y + 20, alone[1], aloneY[1], waveX, waveWidth, 18), 0);
    EXPECT_GT(unlike(both, y, both, y + 20, waveX, waveWidth, 18), 0) << "the runs differ here";

    // A repaint of the same range shades the stretches worked out before.
    const uint64_t walks = window->comparison()->spanWalks();
    window->waveArea()->viewport()->grab();
    EXPECT_EQ(window->comparison()->spanWalks(), walks);
    command(*window, "zoom 2000ns 2200ns");
    window->waveArea()->viewport()->grab();
    EXPECT_EQ(window->comparison()->spanWalks(), walks + 1);
    command(*window, window_);

    // B's value at the cursor, beside A's, is the value in B's dump.
    const OskTest::VcdRun runB = OskTest::readVcd(b);
    const std::string bits = OskTest::vcdValueAt(runB.signals.at("/tb/data"), 2100000000);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(std::stoul(bits, nullptr, 2)));
    EXPECT_EQ(window->comparison()->valueB(row->object, 2100000000, Tolvan::RadixHexadecimal), hex);

    // Saved with the view, and shown again once the runs are compared again.
    const std::string saved = std::string(OSK_TEST_BINARY_DIR) + "/compare/both.wcfg";
    command(*window, "save " + saved);
    EXPECT_EQ(command(*window, "both data off"), "1");
    EXPECT_FALSE(Oskview::Comparison::showsBoth(row->object));
    command(*window, "open " + saved);
    command(*window, "compare " + b + "; " + window_);
    const QImage again = pictureOf(*window, "data", y, x, width);
    for (const Waveview::WaveView::Row& r : window->waveArea()->layoutView()->getRows())
        if (r.y == y) {
            EXPECT_TRUE(Oskview::Comparison::showsBoth(r.object));
            EXPECT_EQ(r.height, 40);
        }
    EXPECT_GT(unlike(again, y, again, y + 20, x, width, 18), 0);

    // Rows of signals only one run has, or none compared at all: refused.
    bool ok = true;
    window->commands().evaluate(QStringLiteral("both nosuchrow"), ok);
    EXPECT_FALSE(ok);
    window->closeDatabases();
    EXPECT_FALSE(window->commands().evaluate(QStringLiteral("both data"), ok).isEmpty());
    EXPECT_FALSE(ok);
}

}  // namespace
