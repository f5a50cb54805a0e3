/*
 * Draws one waveform row for each data object it visits. Logic signals become level lines with
 * edges, named events become arrows, vectors, arrays and other scalars become bus outlines
 * carrying value text, and dividers become a labelled band. Settings holds the painter, zoom,
 * model, time window, bold flag, and the painter's colour list read once at construction. Each
 * drawing method fetches the object's transitions for the window from the model at a resolution
 * derived from the zoom, maps times to pixel columns with column(), and hands lines, rects,
 * polygons and texts to the painter. The remaining visited kinds draw nothing.
 */
#include <Osk_Model/WaveformRender.h>

#include <Osk_Model/IWaveformPainter.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVColor.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVLogic.h>
#include <Osk_Model/WVOtherScalar.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVVBus.h>
#include <Osk_Model/ZoomLevel.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IType.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Osk_Model {

namespace {

constexpr char kSourceFile[] = "Osk_Model_WaveformRender";
constexpr char kRevision[] = "$Revision: 1.1 $";
constexpr int kLineLogicKind = 1;  // a logic row got a value of another kind
// These small codes go to fail() in place of a source line, so an assertion tells which check
// failed.
constexpr int kLineBusKind = 2;    // a bus row got a value of another kind
constexpr int kLineBusWindow = 3;  // a bus segment outside the window

// Throws instead of returning, so callers such as logicClassOf need no value after the call.
[[noreturn]] void fail(int line) {
    throw Orvo::AssertException("Simulator", kSourceFile, kRevision, line);
}

// Colour list indices.
constexpr int kTextColor = 4;
constexpr int kSignalColor = 10;
constexpr int kUColor = 12;
constexpr int kXColor = 13;
constexpr int kZColor = 14;
constexpr int kWeakColor = 15;
constexpr int kDontCareColor = 16;

// Level gives the vertical position of a logic line within the row.
enum Level { Low, High, Middle };
// Strong values draw with line style 1 and Weak values with line style 2. Box values draw a
// rectangle, and None draws nothing.
enum Kind { Strong, Weak, Box, None };

struct LogicClass {
    Level level;
    int color;
    Kind kind;
};

// Classes 0-8 by character, 9 any other character or a box, 10 no value.
constexpr LogicClass kLogicClasses[] = {
    {Middle, kUColor, Strong},       // U
    {Middle, kXColor, Strong},       // X
    {Low, kSignalColor, Strong},     // 0
    {High, kSignalColor, Strong},    // 1
    {Middle, kZColor, Strong},       // Z
    {Middle, kXColor, Weak},         // W
    {Low, kWeakColor, Weak},         // L
    {High, kWeakColor, Weak},        // H
    {Middle, kDontCareColor, Weak},  // -
    {Low, kSignalColor, Box},        // other
    {Low, kSignalColor, None},       // no value
};

// A named event of the design ("event" in Verilog): its data type says so.
bool isEvent(const WVLogic& obj) {
    // A missing data object or type means "not an event", so the row is drawn as plain logic.
    const Tolvan::IDataObj* data = obj.getDataObject();
    const Tolvan::IType* type = data ? data->getType() : nullptr;
    return type && type->getName() == "event";
}

// An integer of the design shows as a signed number unless its row says otherwise.
bool isInteger(const WVDataObject& obj) {
    // Only objects that are WVBridgeData can carry a design type; every other object counts as not
    // an integer.
    const auto* bridge = dynamic_cast<const WVBridgeData*>(&obj);
    const Tolvan::IDataObj* data = bridge ? bridge->getDataObject() : nullptr;
    const Tolvan::IType* type = data ? data->getType() : nullptr;
    return type && type->getClassId() == Tolvan::kIntTypeId;
}

// Returns an index into kLogicClasses; e.g. 'H' gives 7, which is High, drawn in the weak colour
// with line style 2. Value kinds other than None, Box and Logic throw. Characters outside the
// listed nine, lowercase letters included, fall to class 9 and draw as a box.
int logicClassOf(const Tolvan::Value& value) {
    switch (value.getKind()) {
    case Tolvan::Value::None:
        return 10;
    case Tolvan::Value::Box:
        return 9;
    case Tolvan::Value::Logic:
        break;
    default:
        fail(kLineLogicKind);
    }
    switch (value.getLogic()) {
    case 'U':
        return 0;
    case 'X':
        return 1;
    case '0':
        return 2;
    case '1':
        return 3;
    case 'Z':
        return 4;
    case 'W':
        return 5;
    case 'L':
        return 6;
    case 'H':
        return 7;
    case '-':
        return 8;
    default:
        return 9;
    }
}

// What one row reads from its object and the painter.
struct RowStyle {
    // Stays 0 when the CellHeight property does not parse as a 32-bit integer.
    int height = 0;
    int width = 1;
    std::vector<WVColor> colors;  // by colour list index
    // When set, customColor replaces every colour chosen through color().
    bool custom = false;
    WVColor customColor;

    // An index outside the colour list gives a default WVColor instead of failing.
    WVColor color(int index) const {
        if (custom)
            return customColor;
        return index >= 0 && index < static_cast<int>(colors.size())
                   ? colors[static_cast<std::size_t>(index)]
                   : WVColor();
    }
    // Ignores the custom colour. Bus rows use it for text and apply the custom colour to outlines
    // themselves.
    WVColor plainColor(int index) const {
        return index >= 0 && index < static_cast<int>(colors.size())
                   ? colors[static_cast<std::size_t>(index)]
                   : WVColor();
    }
};

// The painter's colour list, read once for all the rows a renderer draws.
std::vector<WVColor> colorsOf(const IWaveformPainter& painter) {
    // Each painter colour string is parsed into a WVColor, keeping its position as the colour list
    // index.
    const Osk_Common::StringArray texts = painter.getColors();
    std::vector<WVColor> colors;
    colors.reserve(static_cast<std::size_t>(texts.getSize()));
    for (const StringBase& text : texts)
        colors.emplace_back(text.c_str());
    return colors;
}

// Every row gets its own copy of the shared colour list.
RowStyle rowStyle(const WVDataObject& obj, const std::vector<WVColor>& colors, bool bold) {
    RowStyle style;
    int32_t height = 0;
    const StringBase cell = obj.getPropertyValue("CellHeight");
    if (cell.ConvertToINT32(cell.GetFullRange(), height))
        style.height = height;
    style.width = bold ? 2 : 1;
    style.colors = colors;
    // Only the exact string "true" turns on the custom colour; any other value, or a missing
    // property, leaves the colour list in use.
    if (obj.getPropertyValue("UseCustomSignalColor", "false") == "true") {
        style.custom = true;
        style.customColor.setValue(obj.getPropertyValue("CustomSignalColor", "").c_str());
    }
    return style;
}

// Leaves a 3-pixel margin at the top and bottom; e.g. h 20 puts High at 3, Middle at 10 and Low at
// 17.
int levelY(Level level, int h) {
    switch (level) {
    case High:
        return 3;
    case Middle:
        return h / 2;
    case Low:
        break;
    }
    return h - 3;
}

// The fill reaches from the level line down to the Low line; e.g. h 20 gives 14 for High and 7 for
// Middle. Low needs no fill.
int fillHeight(Level level, int h) {
    switch (level) {
    case High:
        return h - 6;
    case Middle:
        return h / 2 - 3;
    case Low:
        break;
    }
    return 0;
}

}  // namespace

// colors is initialized from painter, which works because painter is declared first and so is
// initialized first.
struct WaveformRender::Settings {
    const IWaveformPainter& painter;
    const ZoomLevel& zoom;
    const Model* model;
    int64_t start;
    int64_t end;
    bool bold;
    std::vector<WVColor> colors = colorsOf(painter);
};

WaveformRender::WaveformRender(const IWaveformPainter& painter, const ZoomLevel& zoom,
                               const Model* model, int64_t start, int64_t end, bool bold)
    : m_settings(std::make_unique<Settings>(Settings{painter, zoom, model, start, end, bold})) {
}

// The copy shares the same painter, zoom and model, since Settings holds references and a pointer
// to them.
WaveformRender::WaveformRender(const WaveformRender& other)
    : WVDataObjectVisitor(other)
    , m_settings(std::make_unique<Settings>(*other.m_settings)) {
}

// Gives this renderer its own copy of the other's settings.
WaveformRender& WaveformRender::operator=(const WaveformRender& other) {
    if (this != &other)
        m_settings = std::make_unique<Settings>(*other.m_settings);
    return *this;
}

WaveformRender::~WaveformRender() = default;

const ZoomLevel& WaveformRender::getZoomLevel() const {
    return m_settings->zoom;
}
const Model* WaveformRender::getModel() const {
    return m_settings->model;
}
int64_t WaveformRender::getStartTime() const {
    return m_settings->start;
}
int64_t WaveformRender::getEndTime() const {
    return m_settings->end;
}

// Example: start 100 and 2.5 time units per pixel map time 110 to 4. Time 99 gives -0.4, which
// truncates to column 0, the same as start. A zero, negative or NaN scale maps every time to 0.
int WaveformRender::column(int64_t time) const {
    // Truncated toward zero; far-away times are held well inside int so that
    // the arithmetic on columns cannot overflow (the painter clips).
    constexpr double kLimit = 1e9;
    const double perPixel = m_settings->zoom.getTimeUnitsPerPixel();
    if (!(perPixel > 0))
        return 0;
    double x = (static_cast<double>(time) - static_cast<double>(m_settings->start)) / perPixel;
    if (x > kLimit)
        x = kLimit;
    if (x < -kLimit)
        x = -kLimit;
    return static_cast<int>(x);
}

// Objects of these kinds draw nothing.
void WaveformRender::visitWVDataObject(WVDataObject&) {
}
void WaveformRender::visitWVNull(WVNull&) {
}
void WaveformRender::visitWVCompound(WVCompound&) {
}
void WaveformRender::visitWVGroup(WVGroup&) {
}
void WaveformRender::visitWVScalar(WVScalar&) {
}

// The band and label use the divider's own colours, not the painter's colour list.
void WaveformRender::visitWVDivider(WVDivider& obj) {
    const IWaveformPainter& painter = m_settings->painter;
    const StringBase label = obj.getPropertyValue("label");
    const WVColor text(obj.getPropertyValue("TextColor").c_str());
    const WVColor background(obj.getPropertyValue("BkColor").c_str());
    int32_t h = 0;
    const StringBase cell = obj.getPropertyValue("CellHeight");
    // An unparsable CellHeight gives a zero-height band.
    if (!cell.ConvertToINT32(cell.GetFullRange(), h))
        h = 0;
    // The band runs from column 0 to the column of the window's end.
    const int w = column(m_settings->end);
    painter.drawRect(0, 0, w, h, background, 1);
    painter.drawText(3, h - 3, label.c_str(), text);
}

void WaveformRender::visitWVLogic(WVLogic& obj) {
    const Settings& s = *m_settings;
    std::vector<Tolvan::Transition> transitions;
    // Two pixels' worth of time units, truncated; e.g. 0.4 units per pixel gives 0.
    const auto resolution = static_cast<int64_t>(2 * s.zoom.getTimeUnitsPerPixel());
    s.model->getTransitions(&obj, s.start, s.end, resolution, Tolvan::ValueFormat(0, 0, false),
                            transitions);
    // With no transitions the row stays blank, and its style is not even read.
    if (transitions.empty())
        return;
    const RowStyle style = rowStyle(obj, s.colors, s.bold);
    const int h = style.height;
    if (isEvent(obj)) {
        // An event holds no level: each trigger is a mark of its own, an arrow
        // up the row, whatever its value (a repeated value is a new trigger).
        // Triggers closer than the resolution come as a box up to the last of
        // them: a band from the first to the last says "many here". The first
        // transition may be the value held from before the window.
        const WVColor color = style.color(kSignalColor);
        for (std::size_t i = 0; i < transitions.size(); ++i) {
            const Tolvan::Transition& t = transitions[i];
            if (t.value.getKind() == Tolvan::Value::Box) {
                // Clamping at -1 keeps a box that starts long before the window just off the left
                // edge.
                const int x1 = std::max(column(t.time), -1);
                // A box on the last transition has no end time, so it is drawn 1 pixel wide.
                const int x2 = i + 1 < transitions.size() ? column(transitions[i + 1].time) : x1;
                s.painter.drawRect(x1, 3, std::max(x2 - x1, 1), h - 6, color, 2);
            }
            if (t.value.getKind() == Tolvan::Value::None || t.time < s.start)
                continue;
            const int x = column(t.time);
            // The arrow is a vertical line from the bottom margin to the top margin, with a head 3
            // pixels to each side.
            s.painter.drawLine(x, h - 3, x, 3, color, style.width, 1);
            s.painter.drawPolyline({WVPoint(x - 3, 6), WVPoint(x, 3), WVPoint(x + 3, 6)}, color,
                                   style.width, 1);
        }
        return;
    }
    // Fill under raised levels depends on the painter's setting.
    const bool fill = s.painter.isFillEnabled();

    struct Look {
        LogicClass cls;
        WVColor color;
    };
    // Pairs a value's class with its colour; the custom colour, when set, replaces the class
    // colour.
    auto lookOf = [&](const Tolvan::Value& value) {
        const LogicClass& cls = kLogicClasses[logicClassOf(value)];
        return Look{cls, style.color(cls.color)};
    };
    // Draws the value held from x1 to x2. High and Middle lines get a translucent fill (alpha 64)
    // reaching down to the Low line when fill is on.
    auto segment = [&](int x1, int x2, const Look& look) {
        switch (look.cls.kind) {
        case Strong:
        case Weak: {
            const int y = levelY(look.cls.level, h);
            if (look.cls.level != Low && fill) {
                WVColor under = look.color;
                under.setAlpha(64);
                s.painter.drawRect(x1 + 1, y, x2 - x1, fillHeight(look.cls.level, h) + 1, under, 1);
            }
            s.painter.drawLine(x1, y, x2, y, look.color, style.width,
                               look.cls.kind == Strong ? 1 : 2);
            break;
        }
        case Box:
            s.painter.drawRect(x1, 3, x2 - x1, h - 6, look.color, 2);
            break;
        case None:
            break;
        }
    };

    // The first transition may lie before the window, giving a column at or below 0.
    Look previous = lookOf(transitions[0].value);
    int xPrevious = column(transitions[0].time);
    for (std::size_t i = 1; i < transitions.size(); ++i) {
        const Look current = lookOf(transitions[i].value);
        int x = column(transitions[i].time);
        if (x == xPrevious && transitions[i].time > transitions[i - 1].time)
            ++x;  // distinct times are at least one pixel apart
        // Each value is drawn once its end column, the start of the next value, is known.
        segment(xPrevious, x, previous);
        // Edges join only line values. A change between values at the same height, such as '1' to
        // 'H', draws no edge, only a change of colour or style.
        const bool edges = (previous.cls.kind == Strong || previous.cls.kind == Weak) &&
                           (current.cls.kind == Strong || current.cls.kind == Weak);
        const int yPrevious = levelY(previous.cls.level, h);
        const int yCurrent = levelY(current.cls.level, h);
        if (edges && yPrevious != yCurrent) {
            // The edge keeps the colour and style of the value it leaves.
            s.painter.drawLine(x, yPrevious, x, yCurrent, previous.color, style.width,
                               previous.cls.kind == Strong ? 1 : 2);
        } else if (current.cls.kind == Box) {
            segment(x, x + 1, current);  // a one-pixel box marks where the value starts
        }
        previous = current;
        xPrevious = x;
    }
    // The last value extends to the window's end column.
    const int xEnd = column(s.end);
    if (xPrevious < xEnd)
        segment(xPrevious, xEnd, previous);
}

// Buses, arrays and other scalars share one bus drawing.
void WaveformRender::visitWVVBus(WVVBus& obj) {
    drawBus(obj);
}
void WaveformRender::visitWVArray(WVArray& obj) {
    drawBus(obj);
}
void WaveformRender::visitWVOtherScalar(WVOtherScalar& obj) {
    drawBus(obj);
}

void WaveformRender::drawBus(WVDataObject& obj) {
    const Settings& s = *m_settings;
    Tolvan::ValueFormat format = obj.getValueFormat();
    // A row left at the default radix shows design integers as signed decimal and everything else
    // in the painter's default radix.
    if (format.radix == Tolvan::RadixDefault)
        format.radix = isInteger(obj) ? Tolvan::RadixSignedDecimal : s.painter.getDefaultRadix();
    // A painter that tells the width of a character gets the text of the
    // segments with room for one only: the values come without their text,
    // and those segments' texts are read afterwards (a wide vector's text is
    // long, and a zoomed-out bus has thousands of segments).
    const int charWidth = s.painter.getValueCharWidth();
    // textFormat keeps the text on for the per-segment lookups in textOf.
    const Tolvan::ValueFormat textFormat = format;
    format.withoutText = charWidth > 0;
    std::vector<Tolvan::Transition> transitions;
    // Eight pixels' worth of time units, coarser than for logic rows, since bus outlines need room
    // for their slanted ends.
    const auto resolution = static_cast<int64_t>(8 * s.zoom.getTimeUnitsPerPixel());
    s.model->getTransitions(&obj, s.start, s.end, resolution, format, transitions);
    if (transitions.empty())
        return;
    if (format.withoutText) {
        // Where many segments have room for a character (the text of a
        // segment leaves 8 pixels or so to its outline), one query with the
        // texts costs less than one a segment: the same changes come again.
        std::size_t wide = 0;
        // Example: charWidth 7 and columns 0 and 20 leave 20 - 0 - 8 = 12 >= 7, so that segment
        // counts as wide.
        for (std::size_t i = 1; i < transitions.size(); ++i)
            if (column(transitions[i].time) - column(transitions[i - 1].time) - 8 >= charWidth)
                ++wide;
        // A refetch pays off only when more than a quarter of the segments are wide; e.g. 26 of
        // 100 gives 104 > 100.
        if (4 * wide > transitions.size()) {
            format.withoutText = false;
            s.model->getTransitions(&obj, s.start, s.end, resolution, format, transitions);
            if (transitions.empty())
                return;
        }
    }
    const RowStyle style = rowStyle(obj, s.colors, s.bold);
    const int h = style.height;
    const WVColor textColor = style.plainColor(kTextColor);

    // Closed lies fully inside the window. OpenRight starts inside and runs to the window's end.
    // OpenBoth covers the whole window. OpenLeft begins before the window. BoxShape and Nothing
    // come from box and no-value values.
    enum Shape { Closed = 0, OpenRight = 1, OpenBoth = 2, OpenLeft = 3, BoxShape = 4, Nothing = 5 };
    auto classify = [&](const Tolvan::Transition& t, const Tolvan::Transition* next) {
        // An empty or reversed window, or a transition at or past its end, throws.
        if (!(s.start < s.end) || !(t.time < s.end))
            fail(kLineBusWindow);
        switch (t.value.getKind()) {
        case Tolvan::Value::None:
            return Nothing;
        case Tolvan::Value::Box:
            return BoxShape;
        case Tolvan::Value::String:
            break;
        default:
            fail(kLineBusKind);
        }
        // The last value has no next transition, so it stays open on the right.
        if (!next)
            return t.time < s.start ? OpenBoth : OpenRight;
        const long long nextTime = next->time;
        // These checks only print a message; drawing goes on with the transitions as given.
        if (next->time < s.start)
            std::printf("ERROR: bad transVec - non-first transition must be past requested start "
                        "time.  Transition time: %lld, Requested start time: %lld\n",
                        nextTime, static_cast<long long>(s.start));
        if (next->time >= s.end)
            std::printf("ERROR: bad transVec - all transitions must be less than requested end "
                        "time.  Transition time: %lld, Requested end time: %lld\n",
                        nextTime, static_cast<long long>(s.end));
        if (next->time <= t.time)
            std::printf("ERROR: bad transVec - transitions must be in time order.  Transition "
                        "time1: %lld, Transition time2: %lld\n",
                        static_cast<long long>(t.time), nextTime);
        return t.time >= s.start ? Closed : OpenLeft;
    };

    // The text of a segment with `room` pixels for it.
    static const std::string kNoText;
    // textOf may return a reference into lookup. That reference holds only until the next textOf
    // call, so callers pass it to the painter at once.
    std::vector<Tolvan::Transition> lookup;
    auto textOf = [&](const Tolvan::Transition& t, int room) -> const std::string& {
        if (t.value.getKind() != Tolvan::Value::String)
            return kNoText;
        // The fetched value's own text is used when texts were fetched, or when the value came
        // with text anyway.
        if (!format.withoutText || !t.value.getString().empty())
            return t.value.getString();
        // A segment too narrow for one character never triggers a query.
        if (room < charWidth)
            return kNoText;
        // Queries the single time unit at t with resolution 0, so the segment's own value comes
        // back with its text.
        s.model->getTransitions(&obj, t.time, t.time + 1, 0, textFormat, lookup);
        return !lookup.empty() && lookup[0].value.getKind() == Tolvan::Value::String
                   ? lookup[0].value.getString()
                   : kNoText;
    };

    // One list of points for every outline of the row: a zoomed-out bus has
    // thousands of segments.
    std::vector<WVPoint> points;
    // Six is the most points any outline uses, the Closed hexagon. assign then reuses the same
    // storage for every segment.
    points.reserve(6);
    auto draw = [&](Shape shape, const Tolvan::Transition& t, int x1, int x2) {
        const Tolvan::Value& value = t.value;
        // The summary state picks colour and line style; a custom colour then replaces the colour
        // but keeps the line style.
        WVColor color = style.plainColor(kSignalColor);
        int lineStyle = 1;
        switch (value.getSummaryState()) {
        case Tolvan::SummaryDontCare:
            color = style.plainColor(kDontCareColor);
            lineStyle = 2;
            break;
        case Tolvan::SummaryHighImpedance:
            color = style.plainColor(kZColor);
            break;
        case Tolvan::SummaryWeak:
            lineStyle = 2;
            break;
        case Tolvan::SummaryUnknown:
            color = style.plainColor(kXColor);
            break;
        case Tolvan::SummaryUninitialized:
            color = style.plainColor(kUColor);
            break;
        default:
            break;
        }
        if (style.custom)
            color = style.customColor;
        const int w = style.width;
        switch (shape) {
        // A hexagon with 4-pixel slanted ends meeting at mid-height; e.g. x1 0, x2 40, h 20 give
        // (4,17), (0,10), (4,3), (36,3), (40,10), (36,17). The text gets the inside, 8 pixels
        // narrower.
        case Closed:
            points.assign({{x1 + 4, h - 3},
                           {x1, h / 2},
                           {x1 + 4, 3},
                           {x2 - 4, 3},
                           {x2, h / 2},
                           {x2 - 4, h - 3}});
            s.painter.drawPolygon(points, color, w, lineStyle);
            s.painter.drawTextInRect(x1 + 4, 3, x2 - x1 - 8, h - 6, textOf(t, x2 - x1 - 8).c_str(),
                                     textColor);
            break;
        case OpenRight:
            // No right end is drawn because the value runs on past the window; the text loses 6
            // pixels.
            points.assign({{x2, h - 3}, {x1 + 4, h - 3}, {x1, h / 2}, {x1 + 4, 3}, {x2, 3}});
            s.painter.drawPolyline(points, color, w, lineStyle);
            s.painter.drawTextInRect(x1 + 4, 3, x2 - x1 - 6, h - 6, textOf(t, x2 - x1 - 6).c_str(),
                                     textColor);
            break;
        case OpenBoth:
            // Clamping to column 0 keeps the text at the visible left edge instead of before it.
            if (x1 < 0)
                x1 = 0;
            s.painter.drawLine(x1, 3, x2, 3, color, w, lineStyle);
            s.painter.drawLine(x1, h - 3, x2, h - 3, color, w, lineStyle);
            s.painter.drawTextInRect(x1, 3, x2 - x1, h - 6, textOf(t, x2 - x1).c_str(), textColor);
            break;
        case OpenLeft:
            if (x1 < 0)
                x1 = 0;
            // No left end is drawn because the value started before the window; only the right end
            // slants.
            points.assign({{x1, 3}, {x2 - 4, 3}, {x2, h / 2}, {x2 - 4, h - 3}, {x1, h - 3}});
            s.painter.drawPolyline(points, color, w, lineStyle);
            s.painter.drawTextInRect(x1, 3, x2 - x1 - 8, h - 6, textOf(t, x2 - x1 - 8).c_str(),
                                     textColor);
            break;
        case BoxShape:
            // Values closer than a pixel still leave a mark.
            s.painter.drawRect(x1, 3, std::max(x2 - x1, 1), h - 6, color, 2);
            break;
        case Nothing:
            break;
        }
    };

    // Each value is drawn from its own column to the next transition's column, so the first may
    // start at a negative column.
    int xPrevious = column(transitions[0].time);
    for (std::size_t i = 1; i < transitions.size(); ++i) {
        // A transition at or before the previous time gives no segment and leaves xPrevious where
        // it was.
        if (transitions[i].time <= transitions[i - 1].time)
            continue;
        const Shape shape = classify(transitions[i - 1], &transitions[i]);
        const int x = column(transitions[i].time);
        draw(shape, transitions[i - 1], column(transitions[i - 1].time), x);
        xPrevious = x;
    }
    // The last value runs from its column to the window's end; when it starts at or after the end
    // column, nothing more is drawn.
    const int xEnd = column(s.end);
    if (xPrevious < xEnd) {
        const Tolvan::Transition& last = transitions.back();
        draw(classify(last, nullptr), last, xPrevious, xEnd);
    }
}

}  // namespace Osk_Model
