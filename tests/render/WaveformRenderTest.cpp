/*
 * Renders rows of a real result file and checks the draw calls the renderer makes. The painter
 * logs each call as a line of text instead of drawing it. The fixture writes signals with the
 * engine's writer, opens the file as a static database and builds a model over it. render() then
 * makes a row object for one signal, optionally changes its properties, and visits it with a
 * renderer over a window given in nanoseconds. Tests vary bold and fill, character width, custom
 * colours, zoom and faulty readers, and compare the logged calls with expected text.
 */
#include <Osk_Model/WaveformRender.h>

#include "ForwardingReader.h"
#include "StatusOnlyControl.h"
#include "ViewerFakes.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IWaveformPainter.h>
#include <Osk_Model/LiveDatabase.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObject.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/ZoomLevel.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace Osk_Model;

namespace {

// Multiplying the tests' nanoseconds by this gives the times written to the file and passed to the
// renderer, so 10 ns becomes 10000000, as the captured error text later shows.
constexpr int64_t kNs = 1000000;  // femtoseconds

// Writes a colour as red,green,blue,alpha in decimal, so expected calls can be compared as plain
// strings; palette entry 10 logs as 10,10,10,255.
std::string colorText(const WVColor& c) {
    return std::to_string(c.getRed()) + "," + std::to_string(c.getGreen()) + "," +
           std::to_string(c.getBlue()) + "," + std::to_string(c.getAlpha());
}

// The viewer's painter: logs every call.
class RecordingPainter : public IWaveformPainter {
public:
    virtual ~RecordingPainter() = default;
    // Every draw method appends one line to calls and draws nothing: the call's name first, then
    // its coordinates, colour, width after w and style after s.
    void drawLine(int x1, int y1, int x2, int y2, const WVColor& c, int w, int s) const override {
        log("line " + xy(x1, y1) + " " + xy(x2, y2) + " " + colorText(c) + " w" +
            std::to_string(w) + " s" + std::to_string(s));
    }
    void drawPolyline(const std::vector<WVPoint>& p, const WVColor& c, int w,
                      int s) const override {
        log("polyline " + points(p) + colorText(c) + " w" + std::to_string(w) + " s" +
            std::to_string(s));
    }
    void drawPolygon(const std::vector<WVPoint>& p, const WVColor& c, int w, int s) const override {
        log("polygon " + points(p) + colorText(c) + " w" + std::to_string(w) + " s" +
            std::to_string(s));
    }
    // Here the second pair is the box's width and height, not its far corner.
    void drawTextInRect(int x, int y, int w, int h, const char* text,
                        const WVColor& c) const override {
        log("textrect " + xy(x, y) + " " + xy(w, h) + " '" + text + "' " + colorText(c));
    }
    void drawText(int x, int y, const char* text, const WVColor& c) const override {
        log("text " + xy(x, y) + " '" + text + "' " + colorText(c));
    }
    // The number after m is the mode argument; fill rects log m1 and merged boxes log m2 in these
    // tests.
    void drawRect(int x, int y, int w, int h, const WVColor& c, int mode) const override {
        log("rect " + xy(x, y) + " " + xy(w, h) + " " + colorText(c) + " m" + std::to_string(mode));
    }
    // Tests switch fill and charWidth between renders to see how the renderer reacts to what the
    // painter says it can do.
    bool isFillEnabled() const override { return fill; }
    int getValueCharWidth() const override { return charWidth; }
    // A palette of 17 grey entries in which entry i is "i i i", so any colour the renderer takes
    // from it logs its index, e.g. entry 13 as 13,13,13,255.
    Osk_Common::StringArray getColors() const override {
        Osk_Common::StringArray colors;
        for (int i = 0; i <= 16; ++i)
            colors.add(StringBase::doFormat("%d %d %d", i, i, i));
        return colors;
    }
    Tolvan::Radix getDefaultRadix() const override { return Tolvan::RadixHexadecimal; }

    // Mutable because the painter's draw methods are const but must still record.
    mutable std::vector<std::string> calls;
    bool fill = false;
    int charWidth = 0;

private:
    static std::string xy(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
    static std::string points(const std::vector<WVPoint>& p) {
        std::string text;
        for (const WVPoint& pt : p)
            text += xy(pt.x, pt.y) + " ";
        return text;
    }
    void log(std::string call) const { calls.push_back(std::move(call)); }
};

// Signals written to a real result file with the engine's writer.
struct Signal {
    const char* name;
    // Times are in nanoseconds and are scaled by kNs when written; values are the texts handed to
    // the writer.
    std::vector<std::pair<int64_t, std::string>> changes;  // time in ns, value
    // A width of 1 makes a one-bit signal of the named type; any other width makes a vector typed
    // [width-1:0].
    int width = 1;
    const char* type = "logic";  // the declared type of a one-bit signal
};

class RenderTest : public ::testing::Test {
protected:
    // The file is named after the running test inside the program's scratch folder, so tests run
    // at once never share a file.
    void open(const std::vector<Signal>& signals, int64_t latestNs = 200) {
        path = std::string(OSK_TEST_BINARY_DIR) + "/render_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wdb";
        {
            // The writer lives in its own block, so it is finished and destroyed before the
            // database opens the file.
            Tolvan::WdbWriter writer(path);
            writer.setPrecision(0);
            writer.beginScope("t");
            std::vector<Tolvan::WdbWriter::SignalId> ids;
            // Ids are pushed in the order of signals, so ids[i] below belongs to signals[i].
            for (const Signal& s : signals)
                ids.push_back(writer.addSignal(s.name, s.width == 1
                                                           ? writer.logicType(s.type)
                                                           : writer.vectorType(s.width - 1, 0)));
            writer.endScope();
            // Changes are appended only after the scope is closed, each signal's list in its given
            // order.
            for (std::size_t i = 0; i < signals.size(); ++i)
                for (const auto& [ns, value] : signals[i].changes)
                    writer.appendLogic(ids[i], ns * kNs, value);
            // Data end here: a row stops at this time even when the window goes further, as the 30
            // ns case below shows.
            writer.setLatestTime(latestNs * kNs);
            writer.finish();
        }
        // The model is built last, over a list that already holds this file's database.
        database = StaticDatabase::getInstance(path);
        databases.addDatabase(database);
        model = std::make_unique<Model>(databases, console);
    }
    // Teardown order: the model is released first, then the database is closed, and the file is
    // removed last.
    ~RenderTest() override {
        model.reset();
        if (database)
            database->close();
        std::remove(path.c_str());
    }

    // Creates a row for /t/<name>, applies tweak before drawing, and returns only the calls of
    // this render.
    std::vector<std::string> render(const char* name, int64_t startNs, int64_t endNs,
                                    bool bold = false,
                                    const std::function<void(WVDataObject*)>& tweak = nullptr) {
        WVDataObject* obj =
            model->getWVDataObject(model->createWVObject(std::string("/t/") + name));
        // A missing object records a failure and returns an empty list, so the caller's comparison
        // fails too instead of touching a null pointer.
        EXPECT_NE(obj, nullptr);
        if (!obj)
            return {};
        if (tweak)
            tweak(obj);
        // The painter is shared by all renders of a test, so its log is cleared here.
        painter.calls.clear();
        // The window is passed in file time units; with this zoom, x is the time minus the window
        // start in nanoseconds.
        WaveformRender renderer(painter, zoom, model.get(), startNs * kNs, endNs * kNs, bold);
        obj->accept(renderer);
        return painter.calls;
    }

    std::string path;
    OskTest::RecordingFileFactory factory;
    OskTest::RecordingLiaison liaison;
    OskTest::RecordingConsole console;
    // Declared after factory and liaison, so those are built before the list and destroyed after
    // it.
    DatabaseList databases{factory, liaison};
    IDatabase* database = nullptr;
    // Held by pointer because it can only be built in open(), once the file exists.
    std::unique_ptr<Model> model;
    RecordingPainter painter;
    const ZoomLevel zoom{1, 8, 100};  // 100 ns over 100 pixels: one nanosecond per pixel
};

// Colour texts of the recording painter: index i is (i, i, i).
const char* const kSignal = "10,10,10,255";

}  // namespace

TEST_F(RenderTest, LogicLevelsAndEdges) {
    open({{"s", {{0, "0"}, {10, "1"}, {30, "X"}}}});
    // Low is drawn at y 17, high at y 3 and X on the middle line at y 10 in palette colour 13.
    // Each change adds a vertical line at its x, here 10 and 30, since the window starts at 0.
    EXPECT_EQ(render("s", 0, 50), (std::vector<std::string>{
                                      std::string("line 0,17 10,17 ") + kSignal + " w1 s1",
                                      std::string("line 10,17 10,3 ") + kSignal + " w1 s1",
                                      std::string("line 10,3 30,3 ") + kSignal + " w1 s1",
                                      std::string("line 30,3 30,10 ") + kSignal + " w1 s1",
                                      "line 30,10 50,10 13,13,13,255 w1 s1",
                                  }));
    // With fill on, each level above low gets a translucent rect logged just before its line: 5
    // lines plus 2 rects make 7 calls, and the low stretch gets none.
    painter.fill = true;
    const auto filled = render("s", 0, 50);
    EXPECT_EQ(filled.size(), 7u);
    // The rects start one pixel past the edge, at 11 and 31, span the 20 pixels to the next
    // change, and reuse the level's colour with alpha 64.
    EXPECT_EQ(filled[2], "rect 11,3 20,15 10,10,10,64 m1");  // under the high line
    EXPECT_EQ(filled[5], "rect 31,10 20,8 13,13,13,64 m1");  // under the middle line
    painter.fill = false;
    // Bold raises the line width from 1 to 2 on every call.
    const auto bold = render("s", 0, 50, true);
    for (const std::string& call : bold)
        EXPECT_NE(call.find(" w2 "), std::string::npos) << call;
}

TEST_F(RenderTest, LogicCornerCases) {
    open({{"z_then_u", {{0, "Z"}, {10, "U"}}},
          {"weak_after_strong", {{0, "0"}, {10, "H"}}},
          {"same_pixel", {{0, "0"}, {10, "1"}}},
          {"lower_x", {{0, "0"}, {10, "1"}}}});
    // Z and U both sit on the middle line, so no vertical is drawn at 10; they differ only in
    // colour, 14 for Z and 12 for U.
    EXPECT_EQ(render("z_then_u", 0, 20),
              (std::vector<std::string>{"line 0,10 10,10 14,14,14,255 w1 s1",
                                        "line 10,10 20,10 12,12,12,255 w1 s1"}));
    // A weak high H is drawn at the high level in colour 15 with style 2, while the edge into it
    // keeps the signal colour.
    EXPECT_EQ(render("weak_after_strong", 0, 20),
              (std::vector<std::string>{std::string("line 0,17 10,17 ") + kSignal + " w1 s1",
                                        std::string("line 10,17 10,3 ") + kSignal + " w1 s1",
                                        "line 10,3 20,3 15,15,15,255 w1 s2"}));
    // Zoomed out so that both changes fall on one pixel.
    const ZoomLevel coarse(1, 10, 100);  // 100 ns per pixel
    WVDataObject* obj = model->getWVDataObject(model->createWVObject("/t/same_pixel"));
    painter.calls.clear();
    // At 100 ns per pixel the changes at 0 and 10 ns both fall in pixel 0, and the data end at 200
    // ns is pixel 2.
    WaveformRender renderer(painter, coarse, model.get(), 0, 1000 * kNs, false);
    obj->accept(renderer);
    // The reader merges the two changes into a box; the value after it starts
    // one pixel later, and the row ends where the data end (200 ns).
    EXPECT_EQ(painter.calls,
              (std::vector<std::string>{std::string("rect 0,3 1,14 ") + kSignal + " m2",
                                        std::string("line 1,3 2,3 ") + kSignal + " w1 s1"}));

    // Both properties are set before drawing; the custom colour then replaces the palette colour
    // on every call, including the Z and U colours.
    const auto custom = render("z_then_u", 0, 20, false, [](WVDataObject* o) {
        o->setProperty("UseCustomSignalColor", "true");
        o->setProperty("CustomSignalColor", "0, 0, 255");
    });
    for (const std::string& call : custom)
        EXPECT_NE(call.find("0,0,255,255"), std::string::npos) << call;
}

TEST_F(RenderTest, EachEventTriggerIsAMark) {
    // Whatever the value, a trigger is a mark and never a level.
    open({{"ev", {{10, "1"}, {20, "0"}, {45, "1"}}, 1, "event"}}, 100);
    // A mark is a full-height line at the trigger's x, with an arrowhead reaching 3 pixels to each
    // side and 3 down from the top.
    auto mark = [](int x) {
        return std::vector<std::string>{
            "line " + std::to_string(x) + ",17 " + std::to_string(x) + ",3 " + kSignal + " w1 s1",
            "polyline " + std::to_string(x - 3) + ",6 " + std::to_string(x) + ",3 " +
                std::to_string(x + 3) + ",6 " + kSignal + " w1 s1"};
    };
    std::vector<std::string> expected;
    for (int x : {10, 20, 45})
        for (const std::string& call : mark(x))
            expected.push_back(call);
    EXPECT_EQ(render("ev", 0, 50), expected);
    // A trigger before the window is not in it; one at its start is.
    EXPECT_EQ(render("ev", 50, 90), std::vector<std::string>());
    // In the window from 20 to 40 ns, the trigger at 20 lands at x 0, the one at 10 is before the
    // window and the one at 45 is past its end.
    EXPECT_EQ(render("ev", 20, 40), mark(0));
}

TEST_F(RenderTest, TriggersCloserThanTheResolutionAreABandUpToTheLast) {
    // A trigger each nanosecond from 30 to 39 ns, one pixel each: closer than
    // the two pixels the renderer asks for.
    std::vector<std::pair<int64_t, std::string>> burst;
    for (int64_t ns = 30; ns < 40; ++ns)
        burst.emplace_back(ns, ns % 2 ? "1" : "0");
    burst.emplace_back(70, "0");
    open({{"ev", burst, 1, "event"}}, 100);
    auto mark = [](int x) {
        return std::vector<std::string>{
            "line " + std::to_string(x) + ",17 " + std::to_string(x) + ",3 " + kSignal + " w1 s1",
            "polyline " + std::to_string(x - 3) + ",6 " + std::to_string(x) + ",3 " +
                std::to_string(x + 3) + ",6 " + kSignal + " w1 s1"};
    };
    // The band covers 30 to 39 ns, 9 pixels, as a mode-2 rect; marks are still drawn at the
    // burst's first and last trigger and at the lone one at 70.
    std::vector<std::string> expected = {std::string("rect 30,3 9,14 ") + kSignal + " m2"};
    for (int x : {30, 39, 70})
        for (const std::string& call : mark(x))
            expected.push_back(call);
    EXPECT_EQ(render("ev", 0, 100), expected);
    // From inside the burst: the band starts at the window's edge.
    expected = {std::string("rect 0,3 3,14 ") + kSignal + " m2"};
    for (int x : {0, 3, 34})
        for (const std::string& call : mark(x))
            expected.push_back(call);
    EXPECT_EQ(render("ev", 36, 100), expected);
}

TEST_F(RenderTest, EndOfDataStopsTheRow) {
    open({{"s", {{0, "1"}}}}, 30);
    // The window reaches 50 ns, but the high line stops at x 30, where the data end.
    EXPECT_EQ(render("s", 0, 50),
              (std::vector<std::string>{std::string("line 0,3 30,3 ") + kSignal + " w1 s1"}));
}

TEST_F(RenderTest, BusSegments) {
    open({{"v", {{0, "0001"}, {20, "0010"}, {40, "X0Z1"}}, 4}});
    const auto calls = render("v", 10, 60);
    // Open at the left from before the window, closed inside, open at the right to the end.
    ASSERT_EQ(calls.size(), 6u);
    // Edges slant over 4 pixels to the middle line at y 10, so the change at 20 ns (x 10) bends in
    // from x 6 and back out to x 14.
    EXPECT_EQ(calls[0], std::string("polyline 0,3 6,3 10,10 6,17 0,17 ") + kSignal + " w1 s1");
    EXPECT_EQ(calls[1], "textrect 0,3 2,14 '1' 4,4,4,255");
    EXPECT_EQ(calls[2],
              std::string("polygon 14,17 10,10 14,3 26,3 30,10 26,17 ") + kSignal + " w1 s1");
    // The closed segment's text fills the gap between its slants, x 14 to 26, in palette colour 4;
    // 0010 shows as '2'.
    EXPECT_EQ(calls[3], "textrect 14,3 12,14 '2' 4,4,4,255");
    EXPECT_EQ(calls[4].substr(0, 37), "polyline 50,17 34,17 30,10 34,3 50,3 ");
    EXPECT_NE(calls[4].find("13,13,13,255"), std::string::npos);  // holds X
    EXPECT_EQ(calls[5].substr(0, 20), "textrect 34,3 14,14 ");

    // One value over the whole window: two lines and its text from column 0.
    const auto spanning = render("v", 22, 38);
    ASSERT_EQ(spanning.size(), 3u);
    // Both lines are 16 pixels long, the width of the 16 ns window.
    EXPECT_EQ(spanning[0], std::string("line 0,3 16,3 ") + kSignal + " w1 s1");
    EXPECT_EQ(spanning[1], std::string("line 0,17 16,17 ") + kSignal + " w1 s1");
    EXPECT_EQ(spanning[2], "textrect 0,3 16,14 '2' 4,4,4,255");
}

TEST_F(RenderTest, BusTextsAreReadForSegmentsWithRoomForACharacterOnly) {
    // A painter that tells its character width gets the same calls, but the
    // text of a segment narrower than a character is read only when most
    // segments are wide: then all texts come in one query.
    open({{"few",
           {{0, "0001"},
            {20, "0010"},
            {30, "0011"},
            {40, "0100"},
            {50, "0101"},
            {60, "0110"},
            {70, "0111"},
            {80, "X0Z1"}},
           4},
          {"most", {{0, "0001"}, {20, "0010"}, {30, "0011"}, {45, "X0Z1"}}, 4}});
    // Each case gives the texts seen with charWidth 0 and with 7. In few, six of the eight
    // segments are 10 ns wide and get empty text; in most, only one of four is, so every text is
    // read.
    const struct {
        const char* name;
        int64_t endNs;
        std::vector<std::string> texts;  // of the segments, without the width
        std::vector<std::string> withWidth;
    } cases[] = {
        // Only the first segment (held from before the window) and the last are wide.
        {"few", 100, {"1", "2", "3", "4", "5", "6", "7", "X"}, {"1", "", "", "", "", "", "", "X"}},
        {"most", 60, {"1", "2", "3", "X"}, {"1", "2", "3", "X"}},
    };
    // Returns what lies between the first and last quote of a textrect call.
    auto textOf = [](const std::string& call) {
        const std::size_t open = call.find('\'');
        return call.substr(open + 1, call.rfind('\'') - open - 1);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        painter.charWidth = 0;
        const auto all = render(c.name, 5, c.endNs);
        painter.charWidth = 7;
        const auto some = render(c.name, 5, c.endNs);
        ASSERT_EQ(some.size(), all.size());
        std::vector<std::string> allTexts, someTexts;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // rfind from position 0 tests for a prefix: calls that are not textrect must be
            // identical in both renders, and for textrect calls the part before the quote must
            // match.
            if (all[i].rfind("textrect ", 0) != 0) {
                EXPECT_EQ(some[i], all[i]);
                continue;
            }
            EXPECT_EQ(some[i].substr(0, some[i].find('\'')), all[i].substr(0, all[i].find('\'')));
            allTexts.push_back(textOf(all[i]));
            someTexts.push_back(textOf(some[i]));
        }
        EXPECT_EQ(allTexts, c.texts);
        EXPECT_EQ(someTexts, c.withWidth);
    }
}

TEST_F(RenderTest, DividerRow) {
    open({{"s", {{0, "0"}}}});
    WVDataObject* divider = model->getWVDataObject(model->createSpecialWVObject("divider"));
    divider->setProperty("label", "Section");
    painter.calls.clear();
    WaveformRender renderer(painter, zoom, model.get(), 0, 40 * kNs, false);
    divider->accept(renderer);
    // The divider fills the whole row, 40 pixels for the 40 ns window by 20 tall, and draws its
    // label at x 3, y 17, in colours that are not palette entries.
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"rect 0,0 40,20 128,128,255,255 m1",
                                                       "text 3,17 'Section' 230,230,230,255"}));
}

namespace {

// A reader that breaks the rules of a window, as a faulty engine might: it
// reverses the list, or adds changes before the window and at its end. The
// renderer must report and carry on.
class FaultyReader : public OskTest::ForwardingReader {
public:
    explicit FaultyReader(Tolvan::IReader& real)
        : ForwardingReader(real) {}
    bool reverse = false;

    // With reverse set, the real list is returned back to front.
    void getTransitions(const Tolvan::IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                        const Tolvan::ValueFormat& format,
                        std::vector<Tolvan::Transition>& out) const override {
        ForwardingReader::getTransitions(obj, start, end, resolution, format, out);
        if (reverse) {
            std::reverse(out.begin(), out.end());
            return;
        }
        // The first real value is read before anything is inserted, so this relies on the real
        // reader returning at least one transition. The added times are offsets in file units,
        // start−20 and start−10, plus one exactly at end.
        const Tolvan::Value value = out.front().value;
        out.insert(out.begin(),
                   {Tolvan::Transition(start - 20, value), Tolvan::Transition(start - 10, value)});
        out.emplace_back(end, value);
    }
};

}  // namespace

TEST_F(RenderTest, FaultyTransitionListsAreReportedAndNeverCrash) {
    open({{"v", {{0, "0001"}, {20, "0010"}, {40, "0011"}}, 4}, {"s", {{0, "0"}, {20, "1"}}}});
    // Wraps the static database's own reader, so the faulty answers are built from real data.
    FaultyReader faulty(*database->getReader());
    OskTest::StatusOnlyControl control;
    // The control reports 200 ns, and updateLatestTime is called before the live database joins
    // the list.
    control.status.time = 200 * kNs;
    LiveDatabase* live = LiveDatabase::getInstance(path, &control, &faulty);
    live->updateLatestTime();
    databases.addDatabase(live);
    {
        // Scoped so the model over the live database is destroyed before live->close() below.
        Model faultyModel(databases, console);
        WVDataObject* bus = faultyModel.getWVDataObject(faultyModel.createWVObject("/t/v"));
        ASSERT_NE(bus, nullptr);
        WaveformRender renderer(painter, zoom, &faultyModel, 10 * kNs, 60 * kNs, false);
        testing::internal::CaptureStdout();
        bus->accept(renderer);
        // The first transition may lie before the start, so only the later added one, 10000000 −
        // 10 = 9999990, is reported. The one at 60000000 is reported because it is not less than
        // the end. Drawing still goes on.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: bad transVec - non-first transition must be past requested start time.  "
                  "Transition time: 9999990, Requested start time: 10000000\n"
                  "ERROR: bad transVec - all transitions must be less than requested end time.  "
                  "Transition time: 60000000, Requested end time: 60000000\n");
        EXPECT_FALSE(painter.calls.empty());

        // Times going backwards are skipped; what remains is drawn.
        faulty.reverse = true;
        painter.calls.clear();
        testing::internal::CaptureStdout();
        bus->accept(renderer);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(painter.calls.empty());
    }
    live->close();

    // A logic row given values of another kind (a vector bound to a logic
    // object) is a broken invariant.
    WVDataObject* logic = WVDataObjectFactory::getInstance().create("logic");
    model->getConfiguration()->addWVObject(logic);
    auto* bridge = dynamic_cast<WVBridgeData*>(logic);
    bridge->setDbRef(model->getDbRefList().getAutoDbRef());
    bridge->setDataObject(database->getReader()->findDataObject("/t/v"));
    WaveformRender renderer(painter, zoom, model.get(), 0, 50 * kNs, false);
    EXPECT_THROW(logic->accept(renderer), Orvo::AssertException);
}
