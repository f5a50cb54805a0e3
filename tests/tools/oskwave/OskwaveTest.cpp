// oskwave as a user runs it: a design of ours simulated with Icarus Verilog,
// imported, listed, queried, saved and rendered. The picture's content is
// checked through the painter calls; the files through their headers.

#include "OskwaveCommands.h"
#include "OskwavePainter.h"
#include "OskwaveSession.h"
#include "OskwaveView.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVVBus.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/WdbWriter.h>

#include <cairo.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "FileSizeLimit.h"
#include "OskwaveRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Oskwave;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Times passed to the session, the view and the writer count in these units, so one nanosecond is
// a million ticks: a cursor at 62 ns is 62 * kNs = 62,000,000.
constexpr int64_t kNs = 1000000;  // femtoseconds

const std::string kDir = OSK_TEST_BINARY_DIR;
// The design lives beside this test, reached from the data directory's parent, while every file
// the tests write goes into the binary directory.
const std::string kDesign = std::string(OSK_TEST_DATA_DIR) + "/../tools/oskwave/oskwave_design.v";
// The dump the simulation writes: the path is handed to iverilog as the VCD_FILE define, so the
// design knows where to dump.
const std::string kVcd = kDir + "/oskwave_design.vcd";
// The imported result file shared by the fixture's tests; SetUpTestSuite builds it only when it is
// missing, so a later run reuses it.
const std::string kWdb = kDir + "/oskwave_design.wdb";

using OskTest::oskwave;
using Result = OskTest::OskwaveResult;

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::string& path) {
    // A missing or short file leaves the stream failed, and the check below then reports {-1, -1}.
    std::ifstream file(path, std::ios::binary);
    // 24 bytes cover the 8-byte PNG signature, the first chunk's 4-byte length and 4-byte type,
    // then the image header's width and height.
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    // Bytes 1 to 3 of the signature spell PNG, so any other file, or a read that fell short of 24
    // bytes, gives {-1, -1}.
    if (!file || std::string(reinterpret_cast<char*>(header) + 1, 3) != "PNG")
        return {-1, -1};
    // PNG stores integers big-endian: the bytes 00 00 03 E8 read as 1000.
    auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    // Width sits at offset 16 and height at offset 20, right after the chunk length and type.
    return {be32(16), be32(20)};
}

// Reads at most n bytes as raw text, so two pictures or headers can be compared as strings.
std::string firstBytes(const std::string& path, std::size_t n) {
    std::ifstream file(path, std::ios::binary);
    std::string text(n, '\0');
    file.read(&text[0], static_cast<std::streamsize>(n));
    // Shrinks to what was really read: a file shorter than n gives all its bytes, a missing file
    // gives an empty string.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// The viewer's painter as the test sees it: every call logged with the row
// origin it was made in, then drawn on the real cairo painter.
class RecordingPainter : public ViewPainter {
public:
    // One logged call: its kind, the row origin in force when it was made, four numbers whose
    // meaning depends on the kind, and any text.
    struct Call {
        std::string op;
        // The origin last set through setRowOrigin; inRow selects calls by these two values.
        int originX, originY;
        // Lines and polylines log end points here, rects and text log x, y, width and height, and
        // plain text or labels log x and y with zeros after them.
        int x1, y1, x2, y2;
        std::string text;
    };

    // Takes its radix from the wrapped painter, so both report the same default.
    explicit RecordingPainter(const CairoPainter& inner)
        : ViewPainter(inner.getDefaultRadix())
        , m_inner(inner) {}
    // The wrapped painter is held by reference and never owned, so it must outlive every drawing
    // call made through this one.
    virtual ~RecordingPainter() = default;

    // Remembers the origin so that every later call is logged against the row it belongs to, then
    // passes it on so the real drawing moves too.
    void setRowOrigin(int x, int y) const override {
        m_x = x;
        m_y = y;
        m_inner.setRowOrigin(x, y);
    }
    // Style changes are forwarded without being logged, because the tests check geometry and text
    // only.
    void setLineStyle(const Osk_Model::WVLineStyle& style) const override {
        m_inner.setLineStyle(style);
    }
    void drawLine(int x1, int y1, int x2, int y2, const Osk_Model::WVColor& c, int w,
                  int s) const override {
        // Logged before it is forwarded, so the log keeps the order in which the viewer issued its
        // calls.
        log("line", x1, y1, x2, y2);
        m_inner.drawLine(x1, y1, x2, y2, c, w, s);
    }
    void drawPolyline(const std::vector<Osk_Model::WVPoint>& p, const Osk_Model::WVColor& c, int w,
                      int s) const override {
        // Only the first and last points are kept: enough to place a polyline, not to check its
        // shape.
        log("polyline", p.front().x, p.front().y, p.back().x, p.back().y);
        m_inner.drawPolyline(p, c, w, s);
    }
    void drawPolygon(const std::vector<Osk_Model::WVPoint>& p, const Osk_Model::WVColor& c, int w,
                     int s) const override {
        // Logs the first point and the point at index 4, which needs the polygon to have at least
        // five points.
        log("polygon", p.front().x, p.front().y, p[4].x, p[4].y);
        m_inner.drawPolygon(p, c, w, s);
    }
    void drawTextInRect(int x, int y, int w, int h, const char* text,
                        const Osk_Model::WVColor& c) const override {
        // Bus segment values arrive here; the tests read them back in order with texts(...,
        // "textrect").
        log("textrect", x, y, w, h, text);
        m_inner.drawTextInRect(x, y, w, h, text, c);
    }
    void drawText(int x, int y, const char* text, const Osk_Model::WVColor& c) const override {
        // Width and height are logged as zero because plain text has only a position.
        log("text", x, y, 0, 0, text);
        m_inner.drawText(x, y, text, c);
    }
    void drawRect(int x, int y, int w, int h, const Osk_Model::WVColor& c,
                  int mode) const override {
        // Mode 2 is logged as a box and every other mode as a rect, so a test can tell outlined
        // boxes from fills by op alone.
        log(mode == 2 ? "box" : "rect", x, y, w, h);
        m_inner.drawRect(x, y, w, h, c, mode);
    }
    // The query methods below only forward and log nothing, so the log holds drawing calls alone.
    bool isFillEnabled() const override { return m_inner.isFillEnabled(); }
    Osk_Common::StringArray getColors() const override { return m_inner.getColors(); }
    Tolvan::Radix getDefaultRadix() const override { return m_inner.getDefaultRadix(); }
    void setClip(int x, int y, int w, int h) const override { m_inner.setClip(x, y, w, h); }
    int getTextWidth(const char* text) const override { return m_inner.getTextWidth(text); }
    int charWidth() const override { return m_inner.charWidth(); }
    void drawTextMiddle(int x, int y, const char* text, const Osk_Model::WVColor& c,
                        bool bold) const override {
        // Names in the names column, ruler times, divider labels and marker flags all arrive
        // through this call and are logged as "label".
        log("label", x, y, 0, 0, text);
        m_inner.drawTextMiddle(x, y, text, c, bold);
    }

    // The calls made in the frame of a row whose top is y, right of x0.
    std::vector<Call> inRow(int x0, int y) const {
        // Compares both origin values exactly: a call made under another row's origin, or under
        // origin 0 for the names column, is left out.
        std::vector<Call> found;
        for (const Call& c : calls)
            if (c.originX == x0 && c.originY == y)
                found.push_back(c);
        return found;
    }
    // Keeps only calls of one kind and returns their texts in drawing order, with duplicates kept;
    // an op that never occurs gives an empty vector.
    static std::vector<std::string> texts(const std::vector<Call>& calls, const std::string& op) {
        std::vector<std::string> found;
        for (const Call& c : calls)
            if (c.op == op)
                found.push_back(c.text);
        return found;
    }

    // Mutable because the painter interface draws through const methods, and every one of them
    // must still append to the log.
    mutable std::vector<Call> calls;

private:
    void log(const char* op, int a, int b, int c, int d,
             const std::string& text = std::string()) const {
        // Stamps the call with the current origin; nothing is logged before the first
        // setRowOrigin, except under origin (0, 0).
        calls.push_back({op, m_x, m_y, a, b, c, d, text});
    }
    const CairoPainter& m_inner;
    mutable int m_x = 0;
    mutable int m_y = 0;
};

// Each test gets a fresh fixture, so the input and error streams and the recorder start empty.
class OskwaveTest : public ::testing::Test {
protected:
    // Simulates the design once and imports its dump with the tool.
    static void SetUpTestSuite() {
        // An existing result file skips the compile, simulation and import; after the design
        // changes, the file must be deleted to see the change.
        if (std::filesystem::exists(kWdb))
            return;
        const std::string vvp = kDir + "/oskwave_design.vvp";
        // The define is quoted twice, first for the shell and then as a Verilog string, so the
        // design receives the dump path as a string literal.
        const std::string compile =
            "iverilog -DVCD_FILE='\"" + kVcd + "\"' -o '" + vvp + "' '" + kDesign + "'";
        ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
        // vvp runs inside the binary directory, so any relative files the simulation writes land
        // there; its console output is thrown away.
        const std::string simulate = "cd '" + kDir + "' && vvp -n '" + vvp + "' > /dev/null";
        ASSERT_EQ(std::system(simulate.c_str()), 0) << simulate;
        // The shared result file is made by the tool's own import command, so every other test
        // also depends on import working.
        const Result r = oskwave({"import", kVcd, "-o", kWdb});
        // A failed assertion here ends only this setup function, so the tests that follow fail
        // while reading a missing file.
        ASSERT_EQ(r.code, 0) << r.err;
    }

    // Renders the view of a session into a recording painter over a real PNG.
    void paint(WaveView& view, const std::string& png) {
        // A 1 x 1 painter that writes no file, needed only for text measurements while the view
        // works out its layout.
        const CairoPainter measure(CairoPainter::Format::Png, std::string(), 1, 1,
                                   Tolvan::RadixHexadecimal);
        // Layout must come before painting: the size of the real painter below is taken from the
        // width and height the layout computes.
        view.layout(measure);
        CairoPainter cairo(CairoPainter::Format::Png, png, view.getWidth(), view.getHeight(),
                           Tolvan::RadixHexadecimal);
        // A new recorder replaces the previous one, so after a second paint call only the last
        // view's calls can be inspected.
        recorder = std::make_unique<RecordingPainter>(cairo);
        view.paint(*recorder);
        std::string reason;
        // finish writes the file; its failure reason is printed along with the failed assertion.
        ASSERT_TRUE(cairo.finish(reason)) << reason;
    }

    // Returns the first row with exactly that displayed name, including any prefix sign, or null;
    // the pointer stays valid only while the view's rows are unchanged.
    const WaveView::Row* row(const WaveView& view, const std::string& name) {
        for (const WaveView::Row& r : view.getRows())
            if (r.name == name)
                return &r;
        return nullptr;
    }

    // Empty input and a captured error stream for the sessions the tests create, so nothing is
    // read from or written to the real console.
    std::istringstream in;
    std::ostringstream err;
    std::unique_ptr<RecordingPainter> recorder;
};

}  // namespace

TEST_F(OskwaveTest, ImportsQuietlyWithoutTerminalAndListsTheDesign) {
    // Importing a second time, under another name, leaves the shared file untouched while checking
    // what import writes.
    const Result again = oskwave({"import", kVcd, "-o", kDir + "/again.wdb"});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.err, "");  // no progress bar: the error stream is no terminal
    EXPECT_THAT(again.out, StartsWith("oskwave: imported "));

    const Result list = oskwave({"list", kWdb});
    ASSERT_EQ(list.code, 0) << list.err;
    // Each entry is padded so its kind starts in a fixed column; a change in that padding breaks
    // these exact strings.
    EXPECT_THAT(list.out, StartsWith("top                              module\n"));
    EXPECT_THAT(list.out, HasSubstr("  clk "));
    EXPECT_THAT(list.out, HasSubstr("[7:0], 8 bits"));
    EXPECT_THAT(list.out, HasSubstr("  u_stage                        module\n"));
    EXPECT_THAT(list.out, HasSubstr("    out                          reg [7:0], 8 bits\n"));

    // A pattern turns the listing into full paths, one per line.
    const Result filtered = oskwave({"list", kWdb, "/top/u_stage/*"});
    ASSERT_EQ(filtered.code, 0) << filtered.err;
    EXPECT_THAT(filtered.out, StartsWith("/top/u_stage/clk"));
    // Four lines: the u_stage scope holds four signals, clk first.
    EXPECT_EQ(std::count(filtered.out.begin(), filtered.out.end(), '\n'), 4);
}

TEST_F(OskwaveTest, DrawsAProgressBarOnATerminal) {
    // The tool is run in-process through run() rather than as a child, so its streams can be given
    // a terminal flag.
    const std::vector<std::string> args = {"oskwave", "import", kVcd, "-o", kDir + "/progress.wdb"};
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::istringstream input;
    std::ostringstream out, terminal;
    // The flags make the error stream count as a terminal here, which the first test's run in a
    // child does not.
    const Streams streams{input, out, terminal, true, true};
    ASSERT_EQ(run(static_cast<int>(argv.size()), argv.data(), streams), 0);
    const std::string bar = terminal.str();
    // Each redraw starts with a carriage return, so the bar overwrites itself on one terminal
    // line.
    EXPECT_THAT(bar, StartsWith("\rimporting oskwave_design.vcd ["));
    // A full bar is 30 marks wide at 100 percent.
    EXPECT_THAT(bar, HasSubstr("[##############################] 100%"));
    // The last newline moves the terminal past the bar once the import is done.
    EXPECT_EQ(bar.back(), '\n');
}

TEST_F(OskwaveTest, ValuesAndEdgesInTheProjectsTimeSyntax) {
    // The counter leaves reset at the edge of 25 ns and counts one a cycle: 8 at 95 ns.
    // A last name is the signal of that name nearest to the top (clk: /top/clk).
    struct Case {
        const char* signal;
        const char* time;
        const char* radix;
        const char* line;
    };
    // Times may be written with or without a space, in fractions, and in any unit; output always
    // uses the full path found for the name.
    const Case kCases[] = {
        {"/top/count", "20ns", "hex", "/top/count @ 20 ns = 00\n"},
        {"count", "100 ns", "hex", "/top/count @ 100 ns = 08\n"},
        {"count", "100 ns", "unsigned", "/top/count @ 100 ns = 8\n"},
        {"count", "100 ns", "bin", "/top/count @ 100 ns = 00001000\n"},
        {"out", "100 ns", "hex", "/top/u_stage/out @ 100 ns = 08\n"},
        {"clk", "5.5ns", "hex", "/top/clk @ 5,500 ps = 1\n"},
        {"bus", "10ns", "hex", "/top/bus @ 10 ns = ZZZZ\n"},
    };
    // SCOPED_TRACE puts the case's inputs in front of any failure, because the loop otherwise
    // gives no hint of which case broke.
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.signal) + " " + c.time + " " + c.radix);
        const Result r = oskwave({"value", kWdb, c.signal, c.time, "--radix", c.radix});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.line);
    }

    // The clock toggles every 5 ns and starts low; the time column is right-aligned to the widest
    // time, here "10 ns".
    const Result edges = oskwave({"edges", kWdb, "clk", "--to", "30ns"});
    ASSERT_EQ(edges.code, 0) << edges.err;
    EXPECT_EQ(edges.out, " 0 ns  0\n 5 ns  1\n10 ns  0\n15 ns  1\n20 ns  0\n25 ns  1\n30 ns  0\n");

    // Every edge printed reads back to a time at which the signal has just changed.
    const Result all = oskwave({"edges", kWdb, "/top/done"});
    ASSERT_EQ(all.code, 0) << all.err;
    // Done changes only once, at 422 ns, so the widest time has three digits and "0 ns" is padded
    // to match.
    EXPECT_EQ(all.out, "  0 ns  0\n422 ns  1\n");
    const Result last = oskwave({"edges", kWdb, "clk", "--from", "425ns"});
    // From 425 ns the edges are the one at 425 ns and the one at 430 ns, where the data ends.
    EXPECT_EQ(last.out, "425 ns  1\n430 ns  0\n");  // the edge at the end of the data too
}

TEST_F(OskwaveTest, RendersTheSimulationThroughTheLibrarysRenderer) {
    // A session opened without a terminal: the false flag keeps progress output away from the
    // captured error stream.
    Session session(in, err, false);
    session.openDatabase(kWdb);
    // Signals are added in the order they are asked for, and the rows below follow that order.
    session.addSignals(session.findSignals({"clk", "rst", "count", "bus", "state"}));
    ViewOptions options;
    options.width = 1000;
    // hasTo and hasCursor switch on their values; without the flags, to and cursor are not set.
    options.hasTo = true;
    options.to = 100 * kNs;
    options.hasCursor = true;
    options.cursor = 62 * kNs;
    // The view reads the session's model as it stands now; signals added later do not appear in
    // this view.
    WaveView view(session.getModel(), options);
    const std::string png = kDir + "/render.png";
    paint(view, png);

    // Names with ranges, values at the cursor as the value command prints them.
    std::vector<std::string> names, values;
    for (const WaveView::Row& r : view.getRows()) {
        names.push_back(r.name);
        values.push_back(r.value);
    }
    // Vectors can open into their bits: they carry the sign of a closed compound.
    EXPECT_EQ(names,
              (std::vector<std::string>{"clk", "rst", "\xE2\x96\xB8 count[7:0]",
                                        "\xE2\x96\xB8 bus[15:0]", "\xE2\x96\xB8 state[1:0]"}));
    // At 62 ns: count 4 since the edge of 55 ns, where bus took {count, count} of count 3.
    EXPECT_EQ(values, (std::vector<std::string>{"0", "0", "04", "0303", "1"}));
    EXPECT_EQ(view.getStart(), 0);
    EXPECT_EQ(view.getEnd(), 100 * kNs);
    // The PNG is exactly as wide as asked and as tall as the layout came out.
    EXPECT_EQ(pngSize(png), std::make_pair(1000, view.getHeight()));

    // The clock row: one vertical edge per clock edge in the window, 5 ns apart.
    const WaveView::Row* clk = row(view, "clk");
    // ASSERT and not EXPECT, because a null row would be dereferenced in the lines below.
    ASSERT_NE(clk, nullptr);
    std::vector<int> edgeColumns;
    // Edges are looked for only under the wave area's origin and this row's top, so vertical lines
    // of other rows and the ruler are left out.
    for (const auto& c : recorder->inRow(view.getWaveX(), clk->y))
        if (c.op == "line" && c.x1 == c.x2 && c.y1 != c.y2)
            edgeColumns.push_back(c.x1);
    // Nineteen edges at 5, 10, ..., 95 ns; the clock's edge at 0 ns is its start value and draws
    // no vertical line.
    ASSERT_EQ(edgeColumns.size(), 19u);  // 5, 10, ... 95 ns: the window ends before 100 ns
    // Pixels per nanosecond across the 100 ns window: a wave area 800 pixels wide gives 8, placing
    // the first edge at 40.
    const double pixelsPerNs = static_cast<double>(view.getWaveWidth()) / 100.0;
    for (std::size_t i = 0; i < edgeColumns.size(); ++i)
        EXPECT_NEAR(edgeColumns[i], (5.0 * static_cast<double>(i + 1)) * pixelsPerNs, 1.0) << i;

    // The counter row: one bus segment per value, the values in order.
    const WaveView::Row* count = row(view, "\xE2\x96\xB8 count[7:0]");
    ASSERT_NE(count, nullptr);
    // Bus segments show their values through drawTextInRect, one text per segment in time order.
    const auto texts =
        RecordingPainter::texts(recorder->inRow(view.getWaveX(), count->y), "textrect");
    // XX before reset gives way to 00, then each cycle adds one; ten segments end with 08, still
    // shown when the window closes at 100 ns.
    EXPECT_EQ(texts, (std::vector<std::string>{"XX", "00", "01", "02", "03", "04", "05", "06", "07",
                                               "08"}));

    // The names column and the ruler's labels.
    const auto nameLabels = RecordingPainter::texts(recorder->inRow(0, count->y), "label");
    EXPECT_EQ(nameLabels, std::vector<std::string>{"\xE2\x96\xB8 count[7:0]"});
    // The ruler is drawn under the wave origin with y 0, above every row.
    const auto ruler = RecordingPainter::texts(recorder->inRow(view.getWaveX(), 0), "label");
    ASSERT_GE(ruler.size(), 5u);
    // The ruler starts at the window's start, with tick labels at round times such as 40 ns.
    EXPECT_EQ(ruler.front(), "0 ns");
    EXPECT_THAT(ruler, ::testing::Contains("40 ns"));
}

// render draws a PNG a band of rows at a time, the rows of each band only: a
// picture wide enough to take several bands is the picture drawn at once.
TEST_F(OskwaveTest, APictureDrawnInBandsIsThePictureDrawnAtOnce) {
    const std::string banded = kDir + "/banded.png", whole = kDir + "/whole.png";
    // The command draws in bands, while paint below draws the same model, marker and window in one
    // pass.
    const Result r = oskwave({"render", "--db", kWdb, "--width", "20000", "--to", "100ns",
                              "--marker", "40ns:m", "-o", banded});
    ASSERT_EQ(r.code, 0) << r.err;
    Session session(in, err, false);
    session.openDatabase(kWdb);
    // Adding every traced object matches the render command's default when no signals are named.
    session.getModel().addTracedObjects();
    session.addMarker(40 * kNs, "m");
    ViewOptions options;
    options.width = 20000;
    options.hasTo = true;
    options.to = 100 * kNs;
    WaveView view(session.getModel(), options);
    // Both pictures are written as PNGs, then decoded back into pixels so they can be compared.
    paint(view, whole);
    // More than one band of about 4 MB (80,000 bytes a row).
    ASSERT_GT(view.getHeight(), 2 * (4 << 20) / 80000);

    cairo_surface_t* a = cairo_image_surface_create_from_png(banded.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(whole.c_str());
    ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(b), CAIRO_STATUS_SUCCESS);
    // Heights must agree before one byte count is used for both images; widths are 20,000 in both,
    // so their strides agree as well.
    ASSERT_EQ(cairo_image_surface_get_height(a), cairo_image_surface_get_height(b));
    const int stride = cairo_image_surface_get_stride(a);
    // The whole image is compared with padding included: stride times height, which at 20,000 x
    // 105 is 8,400,000 bytes.
    const std::size_t bytes = static_cast<std::size_t>(stride) * cairo_image_surface_get_height(a);
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), bytes),
              0);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
}

TEST_F(OskwaveTest, TellsSignalsOfTheSameNameApart) {
    Session session(in, err, false);
    session.openDatabase(kWdb);
    // The leading asterisk matches clk in every scope, so two rows both end in clk.
    session.addSignals(session.findSignals({"*clk", "odd"}));
    WaveView view(session.getModel(), ViewOptions());
    paint(view, kDir + "/names.png");
    std::vector<std::string> names;
    for (const WaveView::Row& r : view.getRows())
        names.push_back(r.name);
    // Rows with the same last name are told apart by their parent scope's name, while odd, being
    // unique, keeps its plain name.
    EXPECT_EQ(names, (std::vector<std::string>{"top/clk", "u_stage/clk", "odd"}));
}

TEST_F(OskwaveTest, ShowsGroupsDividersBusesAndArrayElements) {
    Session session(in, err, false);
    // The built-in sample design stands in for a database, which gives an array and the signals
    // this test needs.
    session.openSample();
    Osk_Model::Model& model = session.getModel();
    // Makes a special object of the given class, labels it, adds it to the model and returns it as
    // a compound, or null when the class is not one.
    auto special = [&](const char* className, const char* label) {
        Osk_Model::WVDataObject* obj =
            model.getWVDataObject(model.createSpecialWVObject(className));
        obj->setProperty("label", label);
        model.addWVObject(obj, nullptr, 0);
        return dynamic_cast<Osk_Model::WVCompound*>(obj);
    };
    // The divider's result is dropped: only its row and label are checked.
    special(Osk_Model::WVDivider::getStaticClassName(), "Clocks");
    session.addSignals(session.findSignals({"/top/clk"}));
    Osk_Model::WVCompound* group = special(Osk_Model::WVGroup::getStaticClassName(), "Memory");
    // Signals passed with a parent go inside that group instead of the top level.
    session.addSignals(session.findSignals({"/top/mem"}), group);
    Osk_Model::WVCompound* bus = special(Osk_Model::WVVBus::getStaticClassName(), "flags");
    // The same clk already has a row of its own; the virtual bus takes it again as one of its two
    // members.
    session.addSignals(session.findSignals({"/top/clk", "/top/rst_n"}), bus);
    Osk_Model::Marker* a = session.addMarker(100 * kNs, "A");
    // An empty label: the marker's flag then carries its time, which the overlay check below
    // expects.
    Osk_Model::Marker* b = session.addMarker(350 * kNs, "");
    // The measure between the two markers spans 350 - 100 = 250 ns, and its length is drawn as a
    // label.
    session.addMeasure(a, b);

    ViewOptions options;
    options.width = 900;
    // Opening mem is asked for by its name, so it and the group around it are shown open, one
    // level deeper each.
    options.expand = {"mem"};
    WaveView view(model, options);
    paint(view, kDir + "/structure.png");

    std::vector<std::string> names;
    std::vector<int> depths;
    for (const WaveView::Row& r : view.getRows()) {
        names.push_back(r.name);
        depths.push_back(r.depth);
    }
    // The open array shows four elements at depth 2, each a closed 8-bit vector; the bus of two
    // members shows as a 1:0 vector.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Clocks", "clk", "\xE2\x96\xBE Memory", "\xE2\x96\xBE mem[0:3]",
                         "\xE2\x96\xB8 [0][7:0]", "\xE2\x96\xB8 [1][7:0]", "\xE2\x96\xB8 [2][7:0]",
                         "\xE2\x96\xB8 [3][7:0]", "\xE2\x96\xB8 flags[1:0]"}));
    // Depths follow nesting: group 0, array 1, elements 2; the divider, clk and the virtual bus
    // stay at the top level.
    EXPECT_EQ(depths, (std::vector<int>{0, 0, 0, 1, 2, 2, 2, 2, 0}));

    // The divider's label stands in the waves at the height of its name; the
    // bus row draws segments.
    const WaveView::Row& divider = view.getRows()[0];
    // A divider's label is drawn in the wave area under the divider row's own origin, and that is
    // what this selects.
    const auto dividerCalls = recorder->inRow(view.getWaveX(), divider.y);
    EXPECT_EQ(RecordingPainter::texts(dividerCalls, "label"), std::vector<std::string>{"Clocks"});
    const WaveView::Row& flags = view.getRows().back();
    EXPECT_FALSE(
        RecordingPainter::texts(recorder->inRow(view.getWaveX(), flags.y), "textrect").empty());
    // Row 4 is the array's first element, whose values are drawn as bus segments too.
    EXPECT_FALSE(
        RecordingPainter::texts(recorder->inRow(view.getWaveX(), view.getRows()[4].y), "textrect")
            .empty());

    // Markers with their flags, the measure with its length.
    const auto overlay = RecordingPainter::texts(recorder->inRow(view.getWaveX(), 0), "label");
    // Both times are formatted through the view itself, so the check follows its number
    // formatting.
    EXPECT_THAT(overlay, ::testing::IsSupersetOf({std::string("A"), view.formatTime(350 * kNs, 2),
                                                  view.formatTime(250 * kNs, 2)}));

    // A virtual bus opens into its members when asked.
    options.expand = {"flags"};
    WaveView open(model, options);
    paint(open, kDir + "/structure_open.png");
    // Seven rows: the divider, clk, the group, the closed mem, the bus and its two members.
    ASSERT_EQ(open.getRows().size(), 7u);
    std::vector<std::string> tail;
    for (std::size_t k = 4; k < 7; ++k)
        tail.push_back(std::to_string(open.getRows()[k].depth) + " " + open.getRows()[k].name);
    EXPECT_EQ(tail, (std::vector<std::string>{"0 \xE2\x96\xBE flags[1:0]", "1 clk", "1 rst_n"}));
}

TEST_F(OskwaveTest, SavesAConfigurationThatRendersBack) {
    const std::string wcfg = kDir + "/view.wcfg";
    // One group holds the two signals, a divider is added, and two markers are set, the second
    // without a label.
    const Result saved =
        oskwave({"save", "--db", kWdb, "--signals", "clk", "count", "--group", "core", "--divider",
                 "Counter", "--marker", "40ns:start", "--marker", "85 ns", "-o", wcfg});
    ASSERT_EQ(saved.code, 0) << saved.err;
    // The summary counts only signals as members of the group; the divider is not counted there.
    EXPECT_EQ(saved.out, "oskwave: wrote " + wcfg + " (2 signals in group core, 2 markers)\n");

    // The configuration names its database: render opens it by itself.
    const std::string png = kDir + "/view.png";
    // No --db: the configuration carries its database path, and render opens it from there.
    const Result shown = oskwave({"render", "--wcfg", wcfg, "--width", "800", "-o", png});
    ASSERT_EQ(shown.code, 0) << shown.err;
    const std::pair<int, int> size = pngSize(png);
    EXPECT_EQ(size.first, 800);
    // Ruler, marker band, 4 rows of 20 pixels, measure band.
    EXPECT_EQ(size.second, WaveView::kRulerHeight + WaveView::kMarkerBandHeight + 4 * 20 +
                               WaveView::kMeasureBandHeight + 1);
    EXPECT_THAT(shown.out, HasSubstr("4 rows"));

    // Over the sample data, the configuration names the sample's own path.
    const std::string sampleView = kDir + "/sample.wcfg";
    // Save without a database describes the built-in sample, and render of that file finds the
    // sample again.
    ASSERT_EQ(oskwave({"save", "--signals", "clk", "mem", "-o", sampleView}).code, 0);
    const Result sample = oskwave({"render", "--wcfg", sampleView, "-o", kDir + "/sample.svg"});
    EXPECT_EQ(sample.code, 0) << sample.err;
    EXPECT_THAT(sample.out, HasSubstr("2 rows"));

    Session session(in, err, false);
    // Reading the configuration by itself, without a render, fills the model's marker list.
    session.readConfiguration(wcfg);
    const auto& markers = session.getModel().getConfiguration()->getMarkers();
    ASSERT_EQ(markers.getSize(), 2);
    // Markers come back in the order they were given, with times in ticks: 40 ns is 40 * kNs.
    EXPECT_EQ(markers[0]->getTime(), 40 * kNs);
    EXPECT_EQ(markers[0]->getLabel().str(), "start");
}

TEST_F(OskwaveTest, WritesEveryFormatAndTheSampleByDefault) {
    // The output's extension picks the format, and each format is checked by its own header.
    for (const char* ext : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(ext);
        const std::string out = kDir + "/formats." + ext;
        // --vcd renders straight from the dump, without a result file made first by import.
        const Result r =
            oskwave({"render", "--vcd", kVcd, "--signals", "/top/*", "-o", out, "-w", "640"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string head = firstBytes(out, 8);
        if (std::string(ext) == "png")
            EXPECT_EQ(pngSize(out).first, 640);
        else if (std::string(ext) == "svg")
            EXPECT_THAT(head, StartsWith("<?xml"));
        else
            EXPECT_THAT(head, StartsWith("%PDF"));
        // No file ending in .part remains next to the finished picture.
        EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    }

    // The main job: no arguments, the sample design into wave.png here.
    const std::string here = kDir + "/main_job";
    // The tool writes into the working directory, so the test moves there and back again.
    std::filesystem::create_directories(here);
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(here.c_str()), 0);
    const Result r = oskwave({});
    // Moving back comes before the result check, so a failed run does not leave the rest of the
    // suite running in this directory.
    ASSERT_EQ(chdir(before.c_str()), 0);
    ASSERT_EQ(r.code, 0) << r.err;
    // With no arguments the tool draws the sample at a default width of 1200 into wave.png in the
    // working directory.
    EXPECT_THAT(r.out, StartsWith("oskwave: wrote " + here + "/wave.png (1200 x "));
    EXPECT_THAT(r.out, HasSubstr("of the built-in sample design"));
    EXPECT_EQ(pngSize(here + "/wave.png").first, 1200);
    Osk_Model::FakeDatabase* sample = Osk_Model::FakeDatabase::getInstance();
    // The sample is one shared instance; closing it afterwards keeps it from staying open for
    // later tests.
    EXPECT_EQ(sample->getPath().str(), kSamplePath);  // what the file factory recognises
    sample->close();
}

TEST_F(OskwaveTest, FailuresAreOneLineAndNonZero) {
    const std::string text = kDir + "/not_a_result.wdb";
    // A text file with a .wdb name: the extension is right and the content is not.
    std::ofstream(text) << "hello\n";
    const std::string broken = kDir + "/broken.wcfg";
    // The wvobject element is never closed, so the configuration is not well-formed XML.
    std::ofstream(broken) << "<?xml version=\"1.0\"?>\n<wave_config><wvobject></wave_config>\n";
    const std::string badVcd = kDir + "/bad.vcd";
    // The value change names an identifier the declarations never defined.
    std::ofstream(badVcd) << "$timescale 1ns $end\n$scope module t $end\n$var wire 1 ! a $end\n"
                             "$upscope $end\n$enddefinitions $end\n#0\n1?\n";

    // A configuration whose result file has gone.
    const std::string gone = kDir + "/gone.wdb";
    // A copy of the shared result is made and removed once saved, so the configuration names a
    // file that no longer exists.
    std::filesystem::copy_file(kWdb, gone, std::filesystem::copy_options::overwrite_existing);
    const std::string orphan = kDir + "/orphan.wcfg";
    ASSERT_EQ(oskwave({"save", "--db", gone, "--signals", "clk", "-o", orphan}).code, 0);
    std::filesystem::remove(gone);

    // A result file whose first data block was damaged after it was written.
    const std::string damaged = kDir + "/damaged.wdb";
    std::filesystem::copy_file(kWdb, damaged, std::filesystem::copy_options::overwrite_existing);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 160 is taken to lie in the first data block; one bit of that byte is flipped so
        // the file is damaged without changing its size.
        file.seekg(160);
        char byte = 0;
        file.get(byte);
        // Reading moved the stream past the byte, so the write position is set back to 160 before
        // the flipped byte is written.
        file.seekp(160);
        file.put(static_cast<char>(byte ^ 0x08));
    }
    // Only the start of the message is fixed, since the signal path named after it comes from the
    // data.
    const std::string corrupt = "oskwave: The file " + damaged + " is corrupt (data of /";

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case is checked only for the start of its message, so system error texts such as the
    // reason a file cannot be opened may vary.
    const Case kCases[] = {
        {{"render", "--db", damaged, "-o", kDir + "/damaged.png"}, corrupt},
        {{"value", kWdb, "nosuch", "10ns"}, "oskwave: unknown signal 'nosuch'\n"},
        {{"value", kWdb, "clk", "10"}, "oskwave: bad time for TIME '10': Time units missing\n"},
        {{"edges", kWdb, "clk", "--from", "-5 ns"},
         "oskwave: bad time for --from '-5 ns': Illegal character '-'\n"},
        {{"render", "--db", kWdb, "--signals", "nothing*", "-o", kDir + "/x.png"},
         "oskwave: no signal matches 'nothing*'\n"},
        {{"render", "--db", kWdb, "-o", kDir + "/x.gif"},
         "oskwave: cannot tell the picture format of '"},
        {{"list", text}, "oskwave: cannot open " + text + ": "},
        {{"list", kVcd},
         "oskwave: cannot open " + kVcd + ": The simulation file has the wrong file extension\n"},
        {{"render", "--wcfg", broken, "-o", kDir + "/x.png"}, "oskwave: " + broken + ": "},
        {{"render", "--wcfg", kDir + "/none.wcfg", "-o", kDir + "/x.png"}, "oskwave: cannot read "},
        {{"render", "--wcfg", orphan, "-o", kDir + "/x.png"},
         "oskwave: " + orphan + ": cannot open its database " + gone + ": "},
        {{"import", badVcd, "-o", kDir + "/bad.wdb"}, "oskwave: "},
        {{"import", kVcd, "-o", kDir + "/x.db"},
         "oskwave: the result file '" + kDir + "/x.db' must end in .wdb\n"},
        {{"render", "--db", kWdb, "--from", "50ns", "--to", "20ns", "-o", kDir + "/x.png"},
         "oskwave: the window is empty"},
        {{"render", "--vcd", kWdb, "-o", kDir + "/x.png"},
         "oskwave: " + kWdb + ":1: unexpected '\\x89WDB' in the declarations"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result r = oskwave(c.args);
        // Every failure exits with 1 and writes exactly one line to the error stream.
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, StartsWith(c.message));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // A failed import and a failed render leave no partial output behind.
    EXPECT_FALSE(std::filesystem::exists(kDir + "/bad.wdb"));
    EXPECT_FALSE(std::filesystem::exists(kDir + "/damaged.png"));
    const Result usage = oskwave({"value", kWdb, "clk", "10ns", "--radix", "decimal"});
    // A bad option value is a usage error, exit code 2, distinct from the runtime failures above.
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(usage.err, "oskwave: --radix: decimal not in {ascii,bin,hex,oct,signed,unsigned} "
                         "(see 'oskwave --help')\n");
}

// Names and input text reach the terminal printable, never as escape sequences, and
// input quoted in an error is a short excerpt.
TEST_F(OskwaveTest, NamesAndInputAreShownPrintableAndShort) {
    const std::string db = kDir + "/escapes.wdb";
    {
        // The result file is written by hand so it can hold names the simulator would never
        // produce.
        Tolvan::WdbWriter w(db);
        w.setPrecision(3);
        const auto logic = w.logicType();
        w.beginScope("top");
        // Each signal's name carries control or invalid bytes; the list output must show them as
        // escape text.
        const auto title = w.addSignal("\x1b]0;owned\x07", logic);
        const auto red = w.addSignal("red\x1b[31m", logic);
        const auto reversed = w.addSignal("abc\xe2\x80\xaetxt.exe", logic);  // U+202E
        const auto broken = w.addSignal("bad\xff\xfeutf8", logic);
        w.endScope();
        w.appendLogic(title, 0, "1");
        w.appendLogic(red, 0, "0");
        w.appendLogic(reversed, 0, "1");
        w.appendLogic(broken, 0, "1");
        // Values start at 0 and the data ends at 10 ns, enough for a render and a value query.
        w.setLatestTime(10 * kNs);
        w.finish();
    }
    const Result listed = oskwave({"list", db});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // No raw escape byte reaches standard output; each one shows as backslash x and two hex
    // digits.
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos) << listed.out;
    EXPECT_THAT(listed.out, HasSubstr("\\x1b]0;owned\\x07"));
    EXPECT_THAT(listed.out, HasSubstr("red\\x1b[31m"));
    EXPECT_THAT(listed.out, HasSubstr("abc\\xe2\\x80\\xaetxt.exe"));
    EXPECT_THAT(listed.out, HasSubstr("bad\\xff\\xfeutf8"));

    // The picture shows them the same way: Pango is handed valid UTF-8 only.
    int warnings = 0;
    // Counts Pango warnings and critical messages during the render, since invalid UTF-8 handed to
    // Pango would log one.
    const guint handler = g_log_set_handler(
        "Pango", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
            ++*static_cast<int*>(count);
        },
        &warnings);
    const Result picture =
        oskwave({"render", "--db", db, "--signals", "/top/*", "-o", kDir + "/escapes.png"});
    // The handler is removed at once, so it cannot reach the local counter after this test
    // returns.
    g_log_remove_handler("Pango", handler);
    EXPECT_EQ(picture.code, 0) << picture.err;
    EXPECT_EQ(warnings, 0);

    // A signal can be asked for by its raw name, and the answer shows that name escaped.
    const Result value = oskwave({"value", db, "red\x1b[31m", "0ns"});
    ASSERT_EQ(value.code, 0) << value.err;
    EXPECT_THAT(value.out, StartsWith("/top/red\\x1b[31m @ 0"));

    // One million bytes, far longer than any error line may quote.
    const std::string huge(1000000, 'z');
    // Four bytes of escape sequence followed by 200 letters, 204 bytes in all.
    const std::string escape = "\x1b[2J" + std::string(200, 'e');
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{"value", db, huge, "0ns"},
         "oskwave: unknown signal '" + std::string(80, 'z') + "... (1000000 bytes)'\n"},
        {{"value", db, "clk", huge},
         "oskwave: bad time for TIME '" + std::string(80, 'z') + "... (1000000 bytes)': "},
        {{"value", db, escape, "0ns"},
         "oskwave: unknown signal '\\x1b[2J" + std::string(73, 'e') + "... (204 bytes)'\n"},
        {{"list", db, huge + "*"},
         "oskwave: no signal matches '" + std::string(80, 'z') + "... (1000001 bytes)'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        const Result r = oskwave(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, StartsWith(c.message));
        // Even a million-byte input gives an error line under 400 bytes.
        EXPECT_LT(r.err.size(), 400u);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A render killed while it writes its picture (here by the file size limit's signal, as
// kill -9) leaves the old picture in place and nothing else, in every format.
TEST_F(OskwaveTest, AKilledRenderKeepsTheOldPicture) {
    const std::string dir = kDir + "/killed_render";
    for (const char* ext : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(ext);
        // Each format starts from an empty directory holding only the old picture, so any leftover
        // file would show.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string picture = dir + "/wave." + ext;
        std::ofstream(picture) << "the old picture\n";

        int status = 0;
        // The picture is larger than the limit: the child does not get past it.
        ASSERT_TRUE(runWithFileSizeLimit(
            1024,
            [&] {
                oskwave({"render", "--db", kWdb, "-o", picture, "-w", "800"});
            },
            status));
        // The run must be ended by a signal and not exit normally, with SIGXFSZ as the signal sent
        // when the file size limit is passed.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        std::ifstream old(picture);
        std::string text;
        std::getline(old, text);
        // The first line of the old picture is read back unchanged.
        EXPECT_EQ(text, "the old picture");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // The directory holds only the old picture: no temporary or half-written file remains.
        EXPECT_EQ(names, std::vector<std::string>{std::string("wave.") + ext});
    }
}

// The result file of a VCD given to render has no name left once it is open: a render
// killed while drawing leaves nothing in the temporary folder.
TEST_F(OskwaveTest, AKilledRenderOfAVcdLeavesNoTemporaryFile) {
    const std::string tmp = kDir + "/killed_vcd_tmp";
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    const std::string png = kDir + "/killed_vcd.png";
    int status = 0;
    // Room for the result file, not for the picture: the run dies drawing.
    ASSERT_TRUE(runWithFileSizeLimit(
        std::filesystem::file_size(kWdb) + 1024,
        [&] {
            ::setenv("TMPDIR", tmp.c_str(), 1);
            oskwave({"render", "--vcd", kVcd, "-o", png, "-w", "800"});
        },
        status));
    ASSERT_TRUE(WIFSIGNALED(status));
    // Even though the run was killed, the temporary directory is empty.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(OskwaveTest, HelpForEveryCommandWithExamples) {
    // Every command's help must include an example that names the command itself.
    for (const char* command : {"render", "import", "list", "value", "edges", "save"}) {
        SCOPED_TRACE(command);
        const Result r = oskwave({command, "--help"});
        EXPECT_EQ(r.code, 0);
        EXPECT_THAT(r.out, HasSubstr("Example"));
        EXPECT_THAT(r.out, HasSubstr(std::string("oskwave ") + command));
    }
    const Result top = oskwave({"--help"});
    EXPECT_EQ(top.code, 0);
    EXPECT_THAT(top.out, HasSubstr("Examples:"));
}

TEST_F(OskwaveTest, ImportsAndRendersFstAndGhwDumpsToldByTheirContent) {
    // An FST under a name that says nothing: its first bytes tell it.
    const std::string fst = kDir + "/oskwave_design.trace";
    // The FST copy carries a name with an unknown extension, so only its content can tell its
    // format.
    if (std::system(("vcd2fst " + kVcd + " " + fst + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "vcd2fst is not installed";
    EXPECT_EQ(Session::formatOf(fst), Session::DumpFormat::Fst);
    EXPECT_EQ(Session::formatOf(kVcd), Session::DumpFormat::Vcd);
    // Compressed whole (vcd2fst -c), under such a name too.
    const std::string packed = kDir + "/oskwave_design_c.trace";
    ASSERT_EQ(std::system(("vcd2fst -c " + kVcd + " " + packed + " >/dev/null 2>&1").c_str()), 0);
    // A whole-file compressed FST is still recognised by its content.
    EXPECT_EQ(Session::formatOf(packed), Session::DumpFormat::Fst);
    const Result unpacked = oskwave({"import", packed, "-o", kDir + "/from_packed_fst.wdb"});
    EXPECT_EQ(unpacked.code, 0) << unpacked.err;
    const Result imported = oskwave({"import", fst, "-o", kDir + "/from_fst.wdb"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    const Result want = oskwave({"edges", kWdb, "/top/u_stage/out"});
    // The FST import must give the same edges as the VCD import of the same run.
    const Result got = oskwave({"edges", kDir + "/from_fst.wdb", "/top/u_stage/out"});
    ASSERT_EQ(want.code, 0) << want.err;
    EXPECT_EQ(got.out, want.out);
    const Result fstPicture = oskwave({"render", "--fst", fst, "-o", kDir + "/fst.png"});
    EXPECT_EQ(fstPicture.code, 0) << fstPicture.err;
    EXPECT_GT(pngSize(kDir + "/fst.png").first, 0);
    // Of a dump drawn directly, only what is drawn was kept: the same picture.
    ASSERT_EQ(oskwave({"render", "--db", kDir + "/from_fst.wdb", "-o", kDir + "/fst_db.png"}).code,
              0);
    // Comparing the first MiB of each file checks that drawing a dump directly gives the same
    // picture as drawing its imported result.
    EXPECT_EQ(firstBytes(kDir + "/fst.png", 1 << 20), firstBytes(kDir + "/fst_db.png", 1 << 20));

    const std::string ghw = kDir + "/run.ghw";
    // ghdl analyses, elaborates and runs the VHDL bench inside the binary directory, stopping at
    // 100 ns and writing the GHW dump.
    const std::string ghdl = "cd '" + kDir + "' && ghdl -a --std=08 " + OSK_TEST_DATA_DIR +
                             "/ghw/ghw_design.vhd && ghdl -e --std=08 tb && ghdl -r --std=08 tb "
                             "--stop-time=100ns --wave=" +
                             ghw + " >/dev/null 2>&1";
    // A missing ghdl skips only the rest of the test: the FST checks above have already run.
    if (std::system(ghdl.c_str()) != 0)
        GTEST_SKIP() << "ghdl is not installed";
    EXPECT_EQ(Session::formatOf(ghw), Session::DumpFormat::Ghw);
    const Result ghwPicture = oskwave(
        {"render", "--ghw", ghw, "--signals", "clk", "state", "q", "-o", kDir + "/ghw.png"});
    EXPECT_EQ(ghwPicture.code, 0) << ghwPicture.err;
    const Result state = oskwave({"import", ghw, "-o", kDir + "/from_ghw.wdb"});
    ASSERT_EQ(state.code, 0) << state.err;
    const Result value = oskwave({"value", kDir + "/from_ghw.wdb", "/tb/state", "26ns"});
    EXPECT_THAT(value.out, HasSubstr("done"));
    // Both renders open the pair row, so the expanded record fields are part of the comparison
    // too.
    ASSERT_EQ(oskwave({"render", "--db", kDir + "/from_ghw.wdb", "--signals", "clk", "state", "q",
                       "pair", "-e", "pair", "-o", kDir + "/ghw_db.png"})
                  .code,
              0);
    ASSERT_EQ(oskwave({"render", "--ghw", ghw, "--signals", "clk", "state", "q", "pair", "-e",
                       "pair", "-o", kDir + "/ghw.png"})
                  .code,
              0);
    EXPECT_EQ(firstBytes(kDir + "/ghw.png", 1 << 20), firstBytes(kDir + "/ghw_db.png", 1 << 20));
    // GHW values can be queried straight from the dump file, with no import first.
    EXPECT_EQ(oskwave({"value", ghw, "pair.data", "26ns"}).out, "/tb/pair.data @ 26 ns = 9\n");
    // Record fields and array elements are named as the design names them.
    struct Named {
        const char* name;
        const char* shown;
    };
    // Record fields are joined with a dot and array elements with brackets, by full path or by
    // last name.
    const Named kNamed[] = {
        {"/tb/pair.valid", "/tb/pair.valid @ 26 ns = 1\n"},
        {"pair.data", "/tb/pair.data @ 26 ns = 9\n"},
        {"/tb/mem[1]", "/tb/mem[1] @ 26 ns = 00\n"},
        {"mem[1]", "/tb/mem[1] @ 26 ns = 00\n"},
    };
    for (const Named& n : kNamed) {
        SCOPED_TRACE(n.name);
        const Result r = oskwave({"value", kDir + "/from_ghw.wdb", n.name, "26ns"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, n.shown);
    }
    // Names that build on a real signal but point at no field or element are unknown signals.
    for (const char* missing : {"/tb/pair.nothing", "/tb/mem[9]", "/tb/state.valid", "pair.x"}) {
        SCOPED_TRACE(missing);
        const Result r = oskwave({"value", kDir + "/from_ghw.wdb", missing, "26ns"});
        EXPECT_EQ(r.err, std::string("oskwave: unknown signal '") + missing + "'\n");
    }

    // A damaged dump fails on one line that names the file and the byte.
    std::ofstream(kDir + "/bad.ghw", std::ios::binary) << "GHDLwave\n" << std::string(7, '\0');
    const Result bad = oskwave({"import", kDir + "/bad.ghw", "-o", kDir + "/bad.wdb"});
    EXPECT_EQ(bad.code, 1);
    // The magic is 9 bytes long, so byte 9, the first after it, is where the header size is
    // rejected.
    EXPECT_EQ(bad.err, "oskwave: " + kDir + "/bad.ghw: byte 9: unknown header size\n");
}

// An event keeps its value: every trigger is an edge, the last one at the end
// of the data too.
TEST(OskwaveEventTest, EdgesListsEveryTriggerOfAnEvent) {
    // The check runs before anything is written, so a machine without iverilog skips the test
    // cleanly.
    if (std::system("command -v iverilog >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "iverilog is not installed";
    const std::string v = kDir + "/event.v", vcd = kDir + "/event.vcd", wdb = kDir + "/event.wdb";
    // Triggers come at 1, 2 and 3 ns and, 4 ns after the third, at 7 ns.
    std::ofstream(v) << "`timescale 1ns/1ns\nmodule top; event ev;\n"
                        "initial begin $dumpfile(\"" +
                            vcd +
                            "\"); $dumpvars(0, top);\n"
                            "#1 ->ev; #1 ->ev; #1 ->ev; #4 ->ev; end\nendmodule\n";
    ASSERT_EQ(std::system(("cd " + kDir + " && iverilog -o event.vvp " + v +
                           " && vvp -n event.vvp >/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(oskwave({"import", vcd, "-o", wdb}).code, 0);
    const Result edges = oskwave({"edges", wdb, "ev"});
    ASSERT_EQ(edges.code, 0) << edges.err;
    // An event's value stays 1, yet each trigger is listed as an edge.
    EXPECT_EQ(edges.out, "1 ns  1\n2 ns  1\n3 ns  1\n7 ns  1\n");
}

// Names are found with a stack of their own: a design nested 140 000 scopes
// deep (a recursive walk overflows the stack) answers every query.
TEST(OskwaveDeepTest, QueriesADesignNestedThousandsOfScopesDeep) {
    // 140,000 nested scopes, each named s.
    constexpr int kDepth = 140000;
    const std::string wdb = kDir + "/deep.wdb";
    std::string innermost;
    {
        Tolvan::WdbWriter writer(wdb);
        const auto logic = writer.logicType();
        // The innermost path grows by "/s" per scope, ending as 280,000 characters before "/deep"
        // is added.
        for (int i = 0; i < kDepth; ++i) {
            writer.beginScope("s");
            innermost += "/s";
        }
        const auto deep = writer.addSignal("deep", logic);
        // Every scope is closed again before values are written.
        for (int i = 0; i < kDepth; ++i)
            writer.endScope();
        writer.appendLogic(deep, 0, "0");
        // The signal goes high at 5 ns, so a query at 6 ns reads 1.
        writer.appendLogic(deep, 5 * kNs, "1");
        writer.setLatestTime(10 * kNs);
        writer.finish();
    }
    innermost += "/deep";
    // The same queries are made by last name and by the full path through every scope.
    for (const std::string& name : {std::string("deep"), innermost}) {
        // Only the first 20 characters of the name are traced, to keep failure messages short.
        SCOPED_TRACE(name.substr(0, 20));
        const Result value = oskwave({"value", wdb, name, "6ns"});
        EXPECT_EQ(value.code, 0) << value.err;
        EXPECT_THAT(value.out, HasSubstr(" @ 6 ns = 1\n"));
        const Result edges = oskwave({"edges", wdb, name});
        EXPECT_EQ(edges.code, 0) << edges.err;
        EXPECT_THAT(edges.out, HasSubstr("5 ns  1\n"));
    }
    // The pattern's leading scope and wildcard match the signal at any depth under the first s.
    const Result list = oskwave({"list", wdb, "/s/*deep"});
    EXPECT_EQ(list.code, 0) << list.err;
    // The first 40 characters of the full path are enough to see that the listing is the deep
    // signal.
    EXPECT_THAT(list.out, StartsWith(innermost.substr(0, 40)));
    const Result render =
        oskwave({"render", "--db", wdb, "--signals", "deep", "-o", kDir + "/deep.png"});
    EXPECT_EQ(render.code, 0) << render.err;
}

// A new picture starts black, and black fills are left out where nothing else
// was drawn; they must still cover what was. Large enough to be compressed in stripes side by side.
TEST(OskwavePainterTest, BlackIsFilledOverWhatWasDrawnOnly) {
    const std::string png = kDir + "/black.png";
    {
        // 2400 x 1000 pixels, large enough for the painter to compress in stripes side by side.
        CairoPainter painter(CairoPainter::Format::Png, png, 2400, 1000, Tolvan::RadixHexadecimal);
        const Osk_Model::WVColor red(255, 0, 0, 255), green(0, 255, 0, 255), black(0, 0, 0, 255);
        // Mode 1 fills; the red square covers 0 to 99 on both axes.
        painter.drawRect(0, 0, 100, 100, red, 1);
        // Black over part of the red must really be painted, since it covers colour that was
        // drawn.
        painter.drawRect(50, 50, 100, 100, black, 1);    // over the red in part
        // This black lies on untouched black, where leaving the fill out changes nothing.
        painter.drawRect(2000, 900, 300, 90, black, 1);  // on black
        painter.drawRect(700, 0, 10, 10, green, 1);
        // From the first line on, every later fill is made, including the black one just below.
        painter.drawLine(0, 500, 10, 500, green, 1, 0);  // from here on, every fill is made
        // Black over the green square must cover it.
        painter.drawRect(700, 0, 10, 10, black, 1);
        std::string reason;
        ASSERT_TRUE(painter.finish(reason)) << reason;
    }
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(image), 2400);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto pixel = [&](int x, int y) {
        uint32_t p;
        // Pixels are read as native 32-bit words, as cairo stores them in its image surfaces.
        std::memcpy(&p, data + y * stride + 4 * x, 4);
        // The low 24 bits hold red, green and blue, so pure red reads as 0xFF0000 and pure green
        // as 0x00FF00.
        return p & 0xFFFFFF;
    };
    // Red stays where nothing covered it; 60,60 and 99,99 lie where the black overlapped the red.
    EXPECT_EQ(pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(pixel(60, 60), 0u);
    EXPECT_EQ(pixel(99, 99), 0u);
    EXPECT_EQ(pixel(120, 120), 0u);
    EXPECT_EQ(pixel(2100, 950), 0u);
    // The green square was covered by the later black fill.
    EXPECT_EQ(pixel(705, 5), 0u);
    // The line drawn at y 500 is green.
    EXPECT_EQ(pixel(5, 500), 0x00FF00u);
    cairo_surface_destroy(image);
}

// A PNG's boxes, straight lines and most text are drawn without cairo's
// rasteriser or pango's layout; the pixels are those cairo and pango draw. The
// picture takes more bands than the painter keeps, so bands are drawn on again.
TEST(OskwavePainterTest, APictureInBandsHasThePixelsCairoAndPangoDraw) {
    // 6000 rows of 1500 pixels: 300 rows of 20 pixels each, more than the painter keeps as bands.
    const int width = 1500, height = 6000;
    const std::string png = kDir + "/pixels.png";
    using Osk_Model::WVColor;
    using Osk_Model::WVPoint;
    // A varying colour for each k and alpha: k 1 with alpha 255 gives (53, 137, 229, 255).
    const auto colorOf = [](int k, int alpha) {
        return WVColor((k * 53) % 256, (k * 97 + 40) % 256, (k * 29 + 200) % 256, alpha);
    };
    // ASCII, the view's marks and other characters drawn as glyphs, and text laid out.
    const char* const names[] = {"clk", "\xe2\x96\xb8 data_out[7:0]", "u_core/\xc3\xa9tat",
                                 "FF_0x1F \xe2\x96\xbe", "\xce\xb1 b  c"};
    // What is drawn: the same in every band, at the picture's coordinates.
    struct Ops {
        // One drawing script behind an interface, so the painter and plain cairo receive exactly
        // the same calls.
        virtual ~Ops() = default;
        virtual void rect(int x, int y, int w, int h, const WVColor& c, int mode) = 0;
        virtual void line(int x1, int y1, int x2, int y2, const WVColor& c) = 0;
        virtual void steps(const std::vector<WVPoint>& points, const WVColor& c) = 0;
        virtual void text(int x, int y, const char* t, const WVColor& c, int how) = 0;
    };
    const auto draw = [&](Ops& ops) {
        // One 20-pixel strip per k covers the picture: 6000 / 20 = 300 strips.
        for (int k = 0; k * 20 < height; ++k) {
            const int y = k * 20;
            ops.rect(0, y, width, 20, colorOf(k, 255), 1);
            // A translucent fill whose alpha varies with k, so blending over the strip's
            // background is compared as well.
            ops.rect(30 + k % 7, y + 2, 400 + k, 15, colorOf(k + 3, (k * 37) % 256), 1);
            // Mode 2 draws an outlined box whose width runs from 2 to 41 pixels.
            ops.rect(500 + k % 5, y + 3, 2 + k % 40, 13, colorOf(k + 5, 255), 2);
            ops.line(600, y + 10, 900 + k, y + 10, colorOf(k + 7, 255));
            // A vertical line shifting across nine columns.
            ops.line(950 + k % 9, y + 2, 950 + k % 9, y + 17, colorOf(k + 9, 255));
            // A step shape: low, up at a column that varies, then high to x 1100.
            ops.steps(
                {{1000, y + 15}, {1010 + k % 13, y + 15}, {1010 + k % 13, y + 4}, {1100, y + 4}},
                colorOf(k + 11, 255));
            // How 0 draws text at a baseline; 1 and 2 centre it vertically, 2 in bold.
            ops.text(1150, y + 14, names[k % 5], colorOf(k + 13, 255), 0);
            ops.text(1300, y + 10, names[(k + 2) % 5], colorOf(k + 17, 255), 1 + k % 2);
        }
    };

    struct Painted : Ops {
        CairoPainter& p;
        explicit Painted(CairoPainter& painter)
            : p(painter) {}
        // Each Ops call maps onto the painter call the viewer itself would make.
        void rect(int x, int y, int w, int h, const WVColor& c, int mode) override {
            p.drawRect(x, y, w, h, c, mode);
        }
        void line(int x1, int y1, int x2, int y2, const WVColor& c) override {
            p.drawLine(x1, y1, x2, y2, c, 1, 1);
        }
        void steps(const std::vector<WVPoint>& points, const WVColor& c) override {
            p.drawPolyline(points, c, 1, 1);
        }
        void text(int x, int y, const char* t, const WVColor& c, int how) override {
            // Text placed by baseline goes through drawText; centred text goes through
            // drawTextMiddle, bold when how is 2.
            if (how == 0)
                p.drawText(x, y, t, c);
            else
                p.drawTextMiddle(x, y, t, c, how == 2);
        }
    };
    {
        // The extra true argument is passed through to the painter as given; bandHeight then sets
        // how many rows each band holds.
        CairoPainter painter(CairoPainter::Format::Png, png, width, height,
                             Tolvan::RadixHexadecimal, true);
        // More than six bands, so the painter must draw on bands again as the test requires.
        ASSERT_GT(height / painter.bandHeight(), 6);
        Painted painted(painter);
        // Each band is begun at its top, given the whole drawing at picture coordinates, and
        // ended, so the painter has to clip to the band.
        for (int top = 0; top < height; top += painter.bandHeight()) {
            painter.beginBand(top);
            draw(painted);
            painter.endBand();
        }
        std::string reason;
        ASSERT_TRUE(painter.finish(reason)) << reason;
    }

    // The same with cairo and pango themselves: half-pixel paths stroked, text laid out.
    struct Cairo : Ops {
        cairo_t* cr;
        PangoLayout* layouts[2];
        explicit Cairo(cairo_t* c)
            : cr(c) {
            // One layout for regular weight and one for bold, both in the monospace font the
            // comparison assumes.
            for (int bold = 0; bold < 2; ++bold) {
                layouts[bold] = pango_cairo_create_layout(cr);
                PangoFontDescription* font =
                    pango_font_description_from_string("DejaVu Sans Mono 8");
                if (bold)
                    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
                pango_layout_set_font_description(layouts[bold], font);
                // The layout keeps its own copy of the font description, so it is freed here.
                pango_font_description_free(font);
            }
            // Square caps and miter joins make 1-pixel strokes cover whole pixels at their ends
            // and corners.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            cairo_set_line_width(cr, 1.0);
        }
        // Frees the two layouts made in the constructor; cr belongs to the caller and is destroyed
        // there.
        ~Cairo() override {
            g_object_unref(layouts[0]);
            g_object_unref(layouts[1]);
        }
        void source(const WVColor& c) {
            // Colours scale from 0 to 255 down to cairo's 0 to 1: 128 becomes about 0.502.
            cairo_set_source_rgba(cr, c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0,
                                  c.getAlpha() / 255.0);
        }
        void rect(int x, int y, int w, int h, const WVColor& c, int mode) override {
            // Mode 1 fills the exact integer rectangle, with no stroke.
            if (mode == 1) {
                source(c);
                cairo_rectangle(cr, x, y, w, h);
                cairo_fill(cr);
                return;
            }
            // Other modes outline the box on half pixels, so the 1-pixel border covers whole
            // pixels, and fill it at alpha 110 beneath the stroke.
            cairo_rectangle(cr, x + 0.5, y + 0.5, w, h);
            WVColor fill = c;
            fill.setAlpha(110);
            source(fill);
            // fill_preserve keeps the path, so the same rectangle is then stroked in the full
            // colour.
            cairo_fill_preserve(cr);
            source(c);
            cairo_stroke(cr);
        }
        void line(int x1, int y1, int x2, int y2, const WVColor& c) override {
            // A straight line is stroked as a two-point step path, the same as polylines.
            steps({{x1, y1}, {x2, y2}}, c);
        }
        void steps(const std::vector<WVPoint>& points, const WVColor& c) override {
            // Each point is moved half a pixel, so a 1-pixel stroke fills one pixel column or row
            // instead of smearing over two.
            cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
            for (std::size_t i = 1; i < points.size(); ++i)
                cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
            source(c);
            cairo_stroke(cr);
        }
        void text(int x, int y, const char* t, const WVColor& c, int how) override {
            // Only how 2 picks the bold layout; how 0 and how 1 both use regular weight.
            PangoLayout* layout = layouts[how == 2 ? 1 : 0];
            pango_layout_set_text(layout, t, -1);
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            source(c);
            // How 0 puts the baseline at y, and centred text puts its logical box's middle at y:
            // with a height of 14, the top is at y - 7.
            cairo_move_to(cr, x,
                          how == 0 ? y - pango_layout_get_baseline(layout) / PANGO_SCALE
                                   : y - logical.height / 2);
            pango_cairo_show_layout(cr, layout);
        }
    };
    // RGB24 has no alpha, just as the decoded PNG's colours are compared without it.
    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    {
        cairo_t* cr = cairo_create(expected);
        Cairo drawn(cr);
        draw(drawn);
        // Destroying the context after the drawing object goes out of scope means the layouts are
        // freed while cr is still alive.
        cairo_destroy(cr);
    }
    // Flushing makes all of cairo's drawing visible in the surface's data before the pixels are
    // read.
    cairo_surface_flush(expected);
    cairo_surface_t* made = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(made), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_height(made), height);
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t a, b;
            // Both images are read pixel by pixel with each surface's own stride, so differing row
            // padding does not matter.
            std::memcpy(&a,
                        cairo_image_surface_get_data(made) +
                            y * cairo_image_surface_get_stride(made) + 4 * x,
                        4);
            std::memcpy(&b,
                        cairo_image_surface_get_data(expected) +
                            y * cairo_image_surface_get_stride(expected) + 4 * x,
                        4);
            // Every differing pixel is counted, but only the first one's position is kept for the
            // failure message.
            if ((a & 0xFFFFFF) != (b & 0xFFFFFF) && differ++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differ, 0) << "first at " << firstX << ", " << firstY;
    cairo_surface_destroy(made);
    cairo_surface_destroy(expected);
}
