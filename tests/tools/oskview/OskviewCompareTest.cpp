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
}

}  // namespace
