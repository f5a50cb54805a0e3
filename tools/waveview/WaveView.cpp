#include "WaveView.h"

#include <Kiv/UT_STR.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/IRulerFeaturePainter.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Measure.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/Ruler.h>
#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/WVPoint.h>
#include <Osk_Model/WVVBus.h>
#include <Osk_Model/WaveformRender.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IType.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

using Osk_Model::WVColor;
using Osk_Model::WVDataObject;

namespace Waveview {

namespace {

constexpr int kIndent = 14;                     // pixels per tree level
constexpr int kPad = 8;                         // pixels around column texts
constexpr int kRulerGap = 24;                   // pixels between ruler labels
constexpr int kEmptyHeight = 24;                // pixels of the rows area of an empty view
constexpr int kAnalogLabelsHeight = 30;         // an analog row this high has room for its span
constexpr int kAnalogLabelsMinHeight = 20;      // and one this high shows it close together
constexpr char kExpanded[] = "\xE2\x96\xBE ";   // a small triangle pointing down
constexpr char kCollapsed[] = "\xE2\x96\xB8 ";  // a small triangle pointing right

// The ruler's ticks and labels on the view's painter; in grid mode, only a
// faint line through the rows at each label, so that grid and labels agree.
// The ticks are drawn by flush(), all at once: a ruler zoomed in has one at
// every pixel, and neighbouring ticks share their common part as one
// rectangle (all are of one colour, so the order they are drawn in is no
// matter).
class RulerPainter : public Osk_Model::IRulerFeaturePainter {
public:
    RulerPainter(const ViewPainter& painter, const WaveView& view, bool grid, int top, int bottom)
        : m_painter(painter)
        , m_view(view)
        , m_grid(grid)
        , m_top(top)
        , m_bottom(bottom) {
        if (!grid)
            m_lengths.assign(static_cast<std::size_t>(std::max(view.getWaveWidth(), 0)), 0);
    }
    // A label is drawn only where it fits whole.

    int getLabelWidth(int64_t time) const override {
        return m_painter.getTextWidth(m_view.formatTime(time, 0).c_str()) + 8;
    }
    void drawTick(int x, int kind) const override {
        if (m_grid) {
            if (kind == kLabelTick)
                m_painter.drawLine(x, m_top, x, m_bottom, Palette::kGrid, 1, 1);
            return;
        }
        static const int kLength[] = {3, 5, 7, 10};
        const int length = kLength[std::clamp(kind, 0, 3)];
        // Ticks outside the wave area are clipped away.
        if (x >= 0 && x < static_cast<int>(m_lengths.size()))
            m_lengths[static_cast<std::size_t>(x)] =
                std::max(m_lengths[static_cast<std::size_t>(x)], length);
    }
    // A tick of length n covers the n pixels above the bottom.
    void flush() const {
        const std::size_t n = m_lengths.size();
        for (std::size_t x = 0; x < n;) {
            if (m_lengths[x] == 0) {
                ++x;
                continue;
            }
            std::size_t end = x;
            int shortest = m_lengths[x];
            for (; end < n && m_lengths[end] > 0; ++end)
                shortest = std::min(shortest, m_lengths[end]);
            m_painter.drawRect(static_cast<int>(x), m_bottom - shortest, static_cast<int>(end - x),
                               shortest, Palette::kRuler, 1);
            for (; x < end; ++x)
                if (m_lengths[x] > shortest)
                    m_painter.drawRect(static_cast<int>(x), m_bottom - m_lengths[x], 1,
                                       m_lengths[x] - shortest, Palette::kRuler, 1);
        }
    }
    void drawLabel(int x, int64_t time, int, int) const override {
        if (m_grid)
            return;
        const std::string text = m_view.formatTime(time, 0);
        if (x + 3 + m_painter.getTextWidth(text.c_str()) > m_view.getWaveWidth())
            return;
        m_painter.drawTextMiddle(x + 3, m_top + 9, text.c_str(), Palette::kRuler, false);
    }

private:
    const ViewPainter& m_painter;
    const WaveView& m_view;
    bool m_grid;
    int m_top;
    int m_bottom;
    mutable std::vector<int> m_lengths;  // of the tick at each column; 0 for none
};

// "/" at the front: the pattern is for the full name; else for the last name.
bool nameMatches(const std::string& name, const std::string& pattern) {
    std::string text = name;
    if (pattern.empty() || pattern[0] != '/') {
        const std::size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            text = name.substr(slash + 1);
    }
    return UT_STR::Match(text.c_str(), pattern.c_str()) != 0;
}

// The declared range of a vector or array, "[7:0]"; empty for others.
std::string rangeOf(const WVDataObject* object) {
    const auto* bridge = dynamic_cast<const Osk_Model::WVBridgeData*>(object);
    const Tolvan::IDataObj* data = bridge ? bridge->getDataObject() : nullptr;
    const auto* type = data ? dynamic_cast<const Tolvan::IArrayType*>(data->getType()) : nullptr;
    if (!type)
        return std::string();
    return "[" + std::to_string(type->getLeft()) + ":" + std::to_string(type->getRight()) + "]";
}

// The text colour itself where it stands out from the background (a contrast
// of 3 to 1 at least), else the darkest or lightest grey, whichever reads better.
WVColor readableOn(const WVColor& text, const WVColor& background) {
    auto luminance = [](const WVColor& c) {
        auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) +
               0.0722 * linear(c.getBlue());
    };
    auto contrast = [](double a, double b) {
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    const double back = luminance(background);
    if (contrast(luminance(text), back) >= 3.0)
        return text;
    const WVColor dark(20, 20, 30, 255), light(245, 245, 245, 255);
    return contrast(luminance(dark), back) >= contrast(luminance(light), back) ? dark : light;
}

// Shortens a text to fit a width, its end replaced by "..." (or nothing left
// when even that does not fit); the width of what is left.
int fitLabel(const ViewPainter& painter, std::string& text, int width) {
    if (painter.getTextWidth(text.c_str()) <= width)
        return painter.getTextWidth(text.c_str());
    std::string base = text;
    while (!base.empty()) {
        // A whole character of UTF-8: its continuation bytes, then its first.
        while (!base.empty()) {
            const auto c = static_cast<unsigned char>(base.back());
            base.pop_back();
            if ((c & 0xC0) != 0x80)
                break;
        }
        const std::string shorter = base + "...";
        if (painter.getTextWidth(shorter.c_str()) <= width) {
            text = shorter;
            return painter.getTextWidth(text.c_str());
        }
    }
    text.clear();
    return 0;
}

// The last n components of a path, "u0/clk" for 2 of "/bench/u0/clk".
std::string lastComponents(const std::string& path, int n) {
    std::size_t at = path.size();
    for (int i = 0; i < n; ++i) {
        const std::size_t slash = at == 0 ? std::string::npos : path.find_last_of('/', at - 1);
        if (slash == std::string::npos || slash == 0)
            return path[0] == '/' ? path.substr(1) : path;
        at = slash;
    }
    return path.substr(at + 1);
}

int cellHeight(const WVDataObject* object) {
    const int h = std::atoi(object->getPropertyValue("CellHeight").c_str());
    return h > 0 ? h : 20;
}

}  // namespace

std::string valueText(const Tolvan::Value& value) {
    switch (value.getKind()) {
    case Tolvan::Value::Logic:
        return std::string(1, value.getLogic());
    case Tolvan::Value::String:
        return value.getString();
    case Tolvan::Value::Box:
        return "*";
    default:
        return std::string();
    }
}

WaveView::WaveView(Osk_Model::Model& model, const ViewOptions& options)
    : m_model(model)
    , m_options(options) {
}

std::string WaveView::formatTime(int64_t time, int digits) const {
    return Osk_Model::TimeFormatter(m_zoom, 's', digits).format(time).str();
}

bool WaveView::isExpanded(const WVDataObject* object) const {
    // The window's own choice, kept with the configuration, comes first.
    const std::string expanded = object->getPropertyValue("Expanded").str();
    if (expanded == "true" || expanded == "false")
        return expanded == "true";
    if (dynamic_cast<const Osk_Model::WVGroup*>(object))
        return true;
    if (!dynamic_cast<const Osk_Model::WVArray*>(object) &&
        !dynamic_cast<const Osk_Model::WVVBus*>(object))
        return false;
    return std::any_of(m_options.expand.begin(), m_options.expand.end(), [&](const std::string& p) {
        return nameMatches(object->getName().str(), p) ||
               nameMatches(Osk_Model::ModelHelper::getDisplayName(object).str(), p);
    });
}

void WaveView::collect(WVDataObject* object, int depth) {
    if (!object)
        return;
    Row row{object, depth, 0, cellHeight(object), std::string(), std::string()};
    auto* compound = dynamic_cast<Osk_Model::WVCompound*>(object);
    const bool expanded = compound && isExpanded(object);
    if (compound)
        row.name = expanded ? kExpanded : kCollapsed;
    row.name += Osk_Model::ModelHelper::getDisplayName(object).str() + rangeOf(object);
    m_rows.push_back(row);
    if (!expanded)
        return;
    compound->getAt(0);  // an array makes its elements on first access
    const int n = compound->getSize();
    const bool isArray = dynamic_cast<Osk_Model::WVArray*>(object) != nullptr;
    for (int i = 0; i < n && (!isArray || i < kMaxElements); ++i)
        collect(compound->getAt(i), depth + 1);
}

void WaveView::disambiguate() {
    // Signals of the same name from different scopes, side by side, show as
    // many of their scopes as tell them apart: "u0/clk", "u1/clk".
    std::map<std::string, std::vector<Row*>> byName;
    for (Row& row : m_rows)
        if (row.depth == 0 && dynamic_cast<Osk_Model::WVBridgeData*>(row.object) &&
            !row.object->isArtificial())
            byName[row.name].push_back(&row);
    for (auto& [name, rows] : byName) {
        if (rows.size() < 2)
            continue;
        const std::string prefix = name.substr(
            0, name.size() - Osk_Model::ModelHelper::getDisplayName(rows[0]->object).GetLength() -
                   rangeOf(rows[0]->object).size());
        for (int n = 2; n < 64; ++n) {
            std::set<std::string> seen;
            for (Row* row : rows)
                seen.insert(lastComponents(row->object->getName().str(), n));
            if (seen.size() == rows.size() || n == 63) {
                for (Row* row : rows)
                    row->name = prefix + lastComponents(row->object->getName().str(), n) +
                                rangeOf(row->object);
                break;
            }
        }
    }
}

int WaveView::column(int64_t time) const {
    return static_cast<int>(std::clamp<double>(
        static_cast<double>(time - m_start) / m_zoom.getTimeUnitsPerPixel(), -1e6, 1e6));
}

void WaveView::layout(const ViewPainter& measure) {
    m_rows.clear();
    Osk_Model::Configuration* configuration = m_model.getConfiguration();
    for (int i = 0; i < configuration->getSize(); ++i)
        collect(configuration->getAt(i), 0);
    disambiguate();

    const int64_t from = m_options.hasFrom ? m_options.from : 0;
    const int64_t to = m_options.hasTo ? m_options.to : std::max(m_model.getLatestTime(), from);
    if (m_options.hasTo && to <= from)
        throw Error("the window is empty: --to must be later than --from");

    // Rows first, so that values are asked for the rows in the picture only.
    m_hasMarkers = configuration->getMarkers().getSize() > 0;
    m_hasMeasures = configuration->getMeasures().getSize() > 0;
    m_rowsTop = kRulerHeight + (m_hasMarkers ? kMarkerBandHeight : 0);
    int y = m_rowsTop;
    const int first = std::clamp(m_options.firstRow, 0, static_cast<int>(m_rows.size()));
    for (int i = first - 1; i >= 0; --i)
        m_rows[static_cast<std::size_t>(i)].y = (y -= m_rows[static_cast<std::size_t>(i)].height);
    y = m_rowsTop;
    for (std::size_t i = static_cast<std::size_t>(first); i < m_rows.size(); ++i) {
        m_rows[i].y = y;
        y += m_rows[i].height;
    }
    m_rowsBottom = m_rows.empty() ? m_rowsTop + kEmptyHeight : y;
    if (m_options.height > 0) {
        m_height = m_options.height;
        m_rowsBottom =
            std::min(m_rowsBottom, m_height - 1 - (m_hasMeasures ? kMeasureBandHeight : 0));
    } else {
        m_height = m_rowsBottom + (m_hasMeasures ? kMeasureBandHeight : 0) + 1;
    }

    // The cursor, unless given: the middle of the window at a round time.
    m_cursor = m_options.cursor;
    if (!m_options.hasCursor) {
        const int64_t span = to - from;
        int64_t step = 1;
        while (step <= span / 200)
            step *= 10;
        m_cursor = from + (span / 2) / step * step;
    }

    int namesWidth = measure.getTextWidth("Name");
    int valuesWidth = 0;
    for (Row& row : m_rows) {
        namesWidth =
            std::max(namesWidth, row.depth * kIndent + measure.getTextWidth(row.name.c_str()));
        if (!isRowShown(row))
            continue;
        if (dynamic_cast<Osk_Model::WVBridgeData*>(row.object))
            row.value = valueText(m_model.getValue(row.object, m_cursor, m_options.radix));
        valuesWidth = std::max(valuesWidth, measure.getTextWidth(row.value.c_str()));
    }
    m_namesWidth = m_options.namesWidth > 0 ? m_options.namesWidth
                                            : std::clamp(namesWidth + 2 * kPad, 120, 360);
    if (m_options.valuesWidth > 0) {
        m_valuesWidth = m_options.valuesWidth;
    } else {
        // The column's header shows the cursor time, in the unit of the zoom: a
        // first fit with the narrowest column tells how long that text is.
        if (m_options.hasZoom)
            m_zoom = m_options.zoom;
        else
            m_zoom.fit(to - from, std::max(1, m_options.width - m_namesWidth - 90));
        valuesWidth =
            std::max(valuesWidth, measure.getTextWidth(("@ " + formatTime(m_cursor, 2)).c_str()));
        m_valuesWidth = std::clamp(valuesWidth + 2 * kPad, 90, 280);
    }
    m_waveX = m_namesWidth + m_valuesWidth;
    m_waveWidth = m_options.width - m_waveX;
    if (m_waveWidth < kMinWaveWidth)
        throw Error("--width " + std::to_string(m_options.width) + " is too narrow: at least " +
                    std::to_string(m_waveX + kMinWaveWidth) + " pixels are needed for these names");

    m_start = from;
    if (m_options.hasZoom) {
        m_zoom = m_options.zoom;
        m_end = from + m_zoom.pixelsToTimeUnits(m_waveWidth, false);
        return;
    }
    m_zoom.fit(to - from, m_waveWidth);
    // The fitted zoom truncates: the window still reaches the end asked for.
    m_end = std::max(from + m_zoom.pixelsToTimeUnits(m_waveWidth, false), to);
}

int WaveView::rowAt(int y) const {
    if (y < m_rowsTop || y >= m_rowsBottom)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (y >= m_rows[i].y && y < m_rows[i].y + m_rows[i].height)
            return static_cast<int>(i);
    return -1;
}

int WaveView::nameLeft(const Row& row) {
    return kPad + row.depth * kIndent;
}

int64_t WaveView::timeAt(int x) const {
    return m_start +
           static_cast<int64_t>(std::llround((x - m_waveX) * m_zoom.getTimeUnitsPerPixel()));
}

void WaveView::paint(const ViewPainter& painter, int top, int bottom) const {
    const int width = m_options.width;
    const auto inBand = [&](const Row& row) {
        return isRowShown(row) && row.y + row.height > top && row.y < bottom;
    };
    painter.setClip(0, 0, -1, -1);
    painter.setRowOrigin(0, 0);
    painter.drawRect(0, 0, m_waveX, m_height, Palette::kPanel, 1);
    painter.drawRect(m_waveX, 0, m_waveWidth, m_height, Palette::kBackground, 1);
    const Osk_Model::Configuration* configuration = m_model.getConfiguration();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (!inBand(row))
            continue;
        if (configuration->isWVDataObjectSelected(row.object))
            painter.drawRect(0, row.y, m_waveX, row.height, Palette::kSelection, 1);
        else if (i % 2 == 1)
            painter.drawRect(0, row.y, m_waveX, row.height, Palette::kPanelAlt, 1);
    }

    // Grid lines at the ruler's labels, under the waveforms.
    painter.setClip(m_waveX, m_rowsTop, m_waveWidth, m_height - m_rowsTop);
    painter.setRowOrigin(m_waveX, 0);
    Osk_Model::Ruler(kRulerGap).paint(RulerPainter(painter, *this, true, m_rowsTop, m_height),
                                      m_zoom, m_waveWidth, m_start);

    paintRows(painter, top, bottom);
    if (top < m_rowsTop)
        paintHeader(painter);
    paintMarkers(painter);

    painter.setClip(0, 0, -1, -1);
    painter.setRowOrigin(0, 0);
    painter.drawLine(m_namesWidth - 1, 0, m_namesWidth - 1, m_height - 1, Palette::kGrid, 1, 1);
    painter.drawLine(m_waveX - 1, 0, m_waveX - 1, m_height - 1, Palette::kGrid, 1, 1);
    painter.drawLine(0, kRulerHeight - 1, width - 1, kRulerHeight - 1, Palette::kGrid, 1, 1);
}

void WaveView::paintRows(const ViewPainter& painter, int top, int bottom) const {
    Osk_Model::WaveformRender renderer(painter, m_zoom, &m_model, m_start, m_end, false);
    for (const Row& row : m_rows) {
        // Everything of a row lies within it.
        if (!isRowShown(row) || row.y + row.height <= top || row.y >= bottom)
            continue;
        const bool isDivider = dynamic_cast<Osk_Model::WVDivider*>(row.object) != nullptr;
        const bool isGroup = dynamic_cast<Osk_Model::WVGroup*>(row.object) != nullptr;
        const WVColor dividerText =
            isDivider ? readableOn(WVColor(row.object->getPropertyValue("TextColor").c_str()),
                                   WVColor(row.object->getPropertyValue("BkColor").c_str()))
                      : WVColor();
        if (isDivider) {
            // A divider is one band across the columns, its label at the same
            // height in the names and at the start of the waves.
            painter.setClip(0, row.y, m_options.width, row.height);
            painter.setRowOrigin(0, row.y);
            painter.drawRect(0, 0, m_options.width, row.height,
                             WVColor(row.object->getPropertyValue("BkColor").c_str()), 1);
            painter.setClip(m_waveX, row.y, m_waveWidth, row.height);
            painter.setRowOrigin(m_waveX, row.y);
            painter.drawTextMiddle(3, row.height / 2,
                                   Osk_Model::ModelHelper::getDisplayName(row.object).c_str(),
                                   dividerText, true);
        } else {
            painter.setClip(m_waveX, row.y, m_waveWidth, row.height);
            painter.setRowOrigin(m_waveX, row.y);
            // The object's own line style, for its waveform only; an unknown name draws solid.
            painter.setLineStyle(
                Osk_Model::WVLineStyle(row.object->getPropertyValue(kLineStyle).c_str()));
            if (!paintAnalog(painter, row))
                row.object->accept(renderer);
            painter.setLineStyle(Osk_Model::WVLineStyle());
        }

        painter.setClip(0, row.y, m_namesWidth - kPad / 2, row.height);
        painter.setRowOrigin(0, row.y);
        const WVColor nameColor = isDivider ? dividerText : Palette::kText;
        painter.drawTextMiddle(kPad + row.depth * kIndent, row.height / 2, row.name.c_str(),
                               nameColor, isDivider || isGroup);
        painter.setClip(m_namesWidth, row.y, m_valuesWidth - kPad / 2, row.height);
        painter.setRowOrigin(m_namesWidth, row.y);
        painter.drawTextMiddle(kPad, row.height / 2, row.value.c_str(), Palette::kText, false);

        painter.setClip(0, 0, -1, -1);
        painter.setRowOrigin(0, row.y);
        painter.drawLine(0, row.height - 1, m_options.width - 1, row.height - 1, Palette::kGrid, 1,
                         1);
    }
}

// A number or a real shown as a line, when its "AnalogStyle" says so: "step"
// holds each value to the next, "linear" joins the values. The line spans the
// values in the window; values that are no number (X, Z) leave a gap.
bool WaveView::paintAnalog(const ViewPainter& painter, const Row& row) const {
    const std::string style = row.object->getPropertyValue("AnalogStyle").str();
    if (style != "step" && style != "linear")
        return false;
    std::vector<Tolvan::Transition> transitions;
    const auto resolution = static_cast<int64_t>(m_zoom.getTimeUnitsPerPixel());
    // Numbers in the row's radix: unsigned unless the row says signed, or says
    // nothing of an integer (reals stay reals).
    const int radix = row.object->getValueFormat().radix;
    const auto* bridge = dynamic_cast<const Osk_Model::WVBridgeData*>(row.object);
    const Tolvan::IDataObj* data = bridge ? bridge->getDataObject() : nullptr;
    const bool integer =
        data && data->getType() && data->getType()->getClassId() == Tolvan::kIntTypeId;
    const bool isSigned =
        radix == Tolvan::RadixSignedDecimal || (radix == Tolvan::RadixDefault && integer);
    m_model.getTransitions(
        row.object, m_start, m_end, resolution,
        Tolvan::ValueFormat(isSigned ? Tolvan::RadixSignedDecimal : Tolvan::RadixUnsignedDecimal, 0,
                            false),
        transitions);
    // Column and value of each change; NAN for a gap (X, Z), and for a box of
    // changes closer than the resolution, which is drawn as a band.
    struct Point {
        int x;
        double v;
        bool box;
    };
    std::vector<Point> points;
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const Tolvan::Transition& t : transitions) {
        double v = NAN;
        if (t.value.getKind() == Tolvan::Value::String) {
            const char* text = t.value.getString().c_str();
            char* end = nullptr;
            v = std::strtod(text, &end);
            if (end == text || *end != '\0')
                v = NAN;
        }
        if (!std::isnan(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        points.push_back(
            {std::max(column(t.time), -1), v, t.value.getKind() == Tolvan::Value::Box});
    }
    if (points.empty())
        return true;
    const int h = row.height;
    auto yOf = [&](double v) {
        return high > low
                   ? h - 3 - static_cast<int>(std::lround((v - low) / (high - low) * (h - 6)))
                   : h / 2;
    };
    const WVColor color(Palette::waveColors()[10].c_str());
    std::vector<Osk_Model::WVPoint> line;
    auto flush = [&] {
        if (line.size() >= 2)
            painter.drawPolyline(line, color, 1, 1);
        line.clear();
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        // A step holds its value up to the next change, a gap or the end of the data.
        if (style == "step" && !line.empty()) {
            const int held = line.back().y;
            line.emplace_back(p.x, held);
        }
        if (p.box) {
            // Many values in too short a time: a band over the plot's height,
            // from the first of them to the last.
            const int next = i + 1 < points.size() ? points[i + 1].x : p.x;
            painter.drawRect(p.x, 3, std::max(next - p.x, 1), h - 6, color, 2);
        }
        if (std::isnan(p.v)) {
            flush();
            continue;
        }
        const int y = yOf(p.v);
        line.emplace_back(p.x, y);
        if (i + 1 == points.size() && style == "step")
            line.emplace_back(column(m_end), y);
    }
    flush();
    // The span of the line: its highest value at the top, its lowest at the
    // bottom; in a row of the default height the two lines of text touch.
    if (low <= high && h >= kAnalogLabelsMinHeight) {
        auto text = [](double v) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.6g", v);
            return std::string(buffer);
        };
        const int inset = h >= kAnalogLabelsHeight ? 7 : 5;
        painter.drawTextMiddle(3, inset, text(high).c_str(), Palette::kDimText, false);
        if (high > low)  // a flat line has one value
            painter.drawTextMiddle(3, h - inset - 1, text(low).c_str(), Palette::kDimText, false);
    }
    return true;
}

void WaveView::paintHeader(const ViewPainter& painter) const {
    painter.setClip(0, 0, -1, -1);
    painter.setRowOrigin(0, 0);
    painter.drawRect(0, 0, m_options.width, kRulerHeight, Palette::kPanelAlt, 1);
    painter.drawTextMiddle(kPad, kRulerHeight / 2, "Name", Palette::kDimText, true);
    painter.setClip(m_namesWidth, 0, m_valuesWidth - 2, kRulerHeight);
    painter.drawTextMiddle(m_namesWidth + kPad, 9, "Value", Palette::kDimText, true);
    painter.drawTextMiddle(m_namesWidth + kPad, 20, ("@ " + formatTime(m_cursor, 2)).c_str(),
                           Palette::kCursor, false);
    painter.setClip(m_waveX, 0, m_waveWidth, kRulerHeight);
    painter.setRowOrigin(m_waveX, 0);
    const RulerPainter ruler(painter, *this, false, 2, kRulerHeight - 1);
    Osk_Model::Ruler(kRulerGap).paint(ruler, m_zoom, m_waveWidth, m_start);
    ruler.flush();
}

void WaveView::paintMarkers(const ViewPainter& painter) const {
    const Osk_Model::Configuration* configuration = m_model.getConfiguration();
    const int bottom = m_height - 1;
    painter.setClip(m_waveX, kRulerHeight, m_waveWidth, m_height - kRulerHeight);
    painter.setRowOrigin(m_waveX, 0);

    if (m_hasMarkers) {
        painter.drawRect(0, kRulerHeight, m_waveWidth, kMarkerBandHeight, Palette::kPanel, 1);
        // Left to right, each flag has the room up to the next marker: a label
        // that does not fit is shortened, down to a bare flag, never drawn
        // over its neighbour's.
        std::vector<std::pair<int, const Osk_Model::Marker*>> byColumn;
        for (const Osk_Model::Marker* marker : configuration->getMarkers())
            byColumn.emplace_back(column(marker->getTime()), marker);
        std::stable_sort(byColumn.begin(), byColumn.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < byColumn.size(); ++i) {
            const auto [x, marker] = byColumn[i];
            painter.drawLine(x, kRulerHeight, x, bottom, Palette::kMarker, 1, 2);
            const int room =
                i + 1 < byColumn.size() ? byColumn[i + 1].first - x - 1 : m_waveWidth - x;
            if (room <= 0)
                continue;
            std::string label = marker->getLabel().str();
            if (label.empty())
                label = formatTime(marker->getTime(), 2);
            const int w = fitLabel(painter, label, room - 6) + 6;
            painter.drawRect(x, kRulerHeight + 2, std::min(w, room), kMarkerBandHeight - 4,
                             Palette::kMarker, 1);
            if (!label.empty())
                painter.drawTextMiddle(x + 3, kRulerHeight + kMarkerBandHeight / 2, label.c_str(),
                                       Palette::kBackground, true);
        }
    }

    const int cursor = column(m_cursor);
    painter.drawLine(cursor, kRulerHeight, cursor, m_rowsBottom - 1, Palette::kCursor, 1, 1);

    if (!m_hasMeasures)
        return;
    const int mid = m_rowsBottom + kMeasureBandHeight / 2;
    for (const Osk_Model::Measure* measure : configuration->getMeasures()) {
        const Osk_Model::Marker* a = measure->getMarker1();
        const Osk_Model::Marker* b = measure->getMarker2();
        if (!a || !b)
            continue;
        const int x1 = column(std::min(a->getTime(), b->getTime()));
        const int x2 = column(std::max(a->getTime(), b->getTime()));
        painter.drawLine(x1, mid, x2, mid, Palette::kMeasure, 1, 1);
        painter.drawLine(x1, mid, x1 + 4, mid - 3, Palette::kMeasure, 1, 1);
        painter.drawLine(x1, mid, x1 + 4, mid + 3, Palette::kMeasure, 1, 1);
        painter.drawLine(x2, mid, x2 - 4, mid - 3, Palette::kMeasure, 1, 1);
        painter.drawLine(x2, mid, x2 - 4, mid + 3, Palette::kMeasure, 1, 1);
        std::string text = measure->getLabel().str();
        if (text.empty())
            text = formatTime(std::llabs(b->getTime() - a->getTime()), 2);
        const int w = painter.getTextWidth(text.c_str()) + 8;
        const int x = x1 + std::max(0, (x2 - x1 - w) / 2);
        painter.drawRect(x, mid - 7, w, 14, Palette::kBackground, 1);
        painter.drawTextMiddle(x + 4, mid, text.c_str(), Palette::kMeasure, false);
    }
}

}  // namespace Waveview
