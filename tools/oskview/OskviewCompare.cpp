/*
 * Compares two runs and draws the result over the wave view. The constructor indexes the compared
 * signals by path, the differing ones by index, and every scope that holds a difference. Waves
 * opens both runs again in a second model, so a row switched to "both" can have A's and B's waves
 * rendered in its two halves. The window's own model is left untouched. paint walks the view's
 * rows, redraws both-rows through paintBoth, and marks differing rows with a bar and shaded
 * columns from shaded. shaded caches its columns per signal until the view's range or geometry
 * changes. step finds the nearest difference on given rows, and setBoth switches rows in or out of
 * both-mode through the edits.
 */
#include "OskviewCompare.h"

#include "OskviewEdits.h"
#include "OskviewPainter.h"

#include <DatabaseFiles.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IRulerFeaturePainter.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/Ruler.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObject.h>
#include <Osk_Model/WVLineStyle.h>
#include <Osk_Model/WaveformRender.h>
#include <Tolvan/IDataObj.h>
#include <WaveView.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace Oskview {

using Osk_Model::StringBase;
using Osk_Model::WVDataObject;
using Waveview::Palette;

namespace {

constexpr int kPad = 8;  // pixels before a column's text, as the view has them
// setBoth clamps a doubled or halved row height to these bounds, the same 12 to 400 that the
// height command accepts.
constexpr int kMaxRowHeight = 400;
constexpr int kMinRowHeight = 12;
constexpr int kRulerGap = 24;  // pixels between the ruler's labels, as the view has them

int heightOf(const WVDataObject* object) {
    // An unset CellHeight counts as 20. Text that atoi cannot read gives 0.
    return std::atoi(object->getPropertyValue("CellHeight", "20").c_str());
}

// The row's look, as the renderer reads it, on an object of the two waves.
void copyLook(const WVDataObject* row, WVDataObject* wave, int height) {
    // These three properties, and the height, are copied from the window's row so that the second
    // model renders the wave the way the row shows it.
    for (const char* name : {"Radix", "UseCustomSignalColor", "CustomSignalColor"}) {
        const StringBase value = row->getPropertyValue(name);
        if (wave->getPropertyValue(name) != value)
            wave->setProperty(name, value);
    }
    // The height is always set, because both-rows pass half the row's height rather than the row's
    // own.
    wave->setProperty("CellHeight", StringBase(std::to_string(height)));
}

// The grid lines of the wave area at the ruler's labels, as the view draws
// them under its rows, from y 0 to `bottom` of a row.
class GridPainter : public Osk_Model::IRulerFeaturePainter {
public:
    // Draws only label ticks, as lines from 0 to bottom. Labels themselves draw nothing; their
    // widths only decide how far apart the ruler places them.
    GridPainter(const Waveview::ViewPainter& painter, const Waveview::WaveView& view, int bottom)
        : m_painter(painter)
        , m_view(view)
        , m_bottom(bottom) {}
    int getLabelWidth(int64_t time) const override {
        // The formatted time's text width plus 8 pixels of spacing.
        return m_painter.getTextWidth(m_view.formatTime(time, 0).c_str()) + 8;
    }
    void drawTick(int x, int kind) const override {
        if (kind == kLabelTick)
            m_painter.drawLine(x, 0, x, m_bottom, Palette::kGrid, 1, 1);
    }
    void drawLabel(int, int64_t, int, int) const override {}

private:
    const Waveview::ViewPainter& m_painter;
    const Waveview::WaveView& m_view;
    int m_bottom;
};

}  // namespace

// A and B once more, each a database of a model of their own: a row that
// shows both runs has its two waves drawn from here by the library's
// renderer, at half the row's height, without touching the window's model.
struct Comparison::Waves {
    Waves(const std::string& wdbA, const std::string& wdbB, Osk_Model::IUserLiaison& liaison,
          Tolvan::IConsole& console)
        : list(factory, liaison) {
        a = Osk_Model::StaticDatabase::getInstance(StringBase(wdbA));
        // If opening B throws, A is closed before rethrowing, since the destructor never runs for
        // a part-built object.
        try {
            b = Osk_Model::StaticDatabase::getInstance(StringBase(wdbB));
        } catch (...) {
            a->close();
            throw;
        }
        a->setName(StringBase("A"));
        b->setName(StringBase("B"));
        list.addDatabase(a);
        list.addDatabase(b);
        model = std::make_unique<Osk_Model::Model>(list, console);
    }
    ~Waves() {
        // The model goes first, then the databases are closed, B before A.
        model.reset();
        b->close();
        a->close();
    }

    Waveview::FileFactory factory;
    Osk_Model::DatabaseList list;
    Osk_Model::IDatabase* a = nullptr;  // closed here
    Osk_Model::IDatabase* b = nullptr;
    std::unique_ptr<Osk_Model::Model> model;
    // By index in the comparison: the signal's object in A and in B; null
    // where a run's name does not make one.
    std::unordered_map<size_t, std::pair<WVDataObject*, WVDataObject*>> objects;
};

Comparison::Comparison(const std::string& wdbA, const std::string& wdbB, const QString& nameB,
                       Osk_Model::IUserLiaison& liaison, Tolvan::IConsole& console)
    : m_runs(wdbA, wdbB, Tolvan::CompareOptions())
    , m_report(m_runs.report())
    , m_nameB(nameB)
    , m_waves(std::make_unique<Waves>(wdbA, wdbB, liaison, console)) {
    // Keyed by A's path; the value is the signal's index in m_runs.signals().
    for (size_t i = 0; i < m_runs.signals().size(); ++i)
        m_compared.emplace(m_runs.signals()[i].path, i);
    for (const Tolvan::SignalDifference& d : m_report.differences) {
        // at() expects every differing path to be among the compared ones.
        m_differing.emplace(d.signal.path, m_compared.at(d.signal.path));
        // Each ancestor scope of a difference is recorded. "/top/u0/count" adds "/top/u0", then
        // "/top"; the slash at 0 ends the loop, so "" is never added.
        for (size_t slash = d.signal.path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = d.signal.path.rfind('/', slash - 1))
            m_scopes.insert(d.signal.path.substr(0, slash));
    }
}

Comparison::~Comparison() = default;

// Only bridge objects with a data object have a name. Any other row gives "", which matches no
// compared path.
std::string Comparison::fullNameOf(const WVDataObject* object) {
    const auto* bridge = dynamic_cast<const Osk_Model::WVBridgeData*>(object);
    const Tolvan::IDataObj* data = bridge ? bridge->getDataObject() : nullptr;
    return data ? data->getFullName().str() : std::string();
}

bool Comparison::showsBoth(const WVDataObject* object) {
    // Only the exact value "true" counts; setBoth clears the property with "" when it turns a row
    // off.
    return object->getPropertyValue(kBothProperty) == "true";
}

int Comparison::setBoth(Edits& edits, const std::vector<WVDataObject*>& rows, bool on) const {
    std::vector<WVDataObject*> changing;
    // Rows already in the asked state, or not compared, are left out of both the height change and
    // the count.
    for (WVDataObject* row : rows)
        if (showsBoth(row) != on && isCompared(fullNameOf(row)))
            changing.push_back(row);
    for (WVDataObject* row : changing) {
        const int height = heightOf(row);
        // On doubles and off halves, clamped: 20 becomes 40 and back to 20, but 300 becomes 400
        // and then 200, and 15 off becomes 12.
        edits.setHeight({row}, on ? std::min(2 * height, kMaxRowHeight)
                                  : std::max(height / 2, kMinRowHeight));
    }
    edits.setProperty(changing, kBothProperty, on ? "true" : "");
    return static_cast<int>(changing.size());
}

// Searches the differing signals among rows. If none of them differs, every differing signal is
// searched instead. Of all hits, it keeps the earliest after time going forward, or the latest
// before it going back. out is written only when something is found.
bool Comparison::step(const std::vector<const WVDataObject*>& rows, int64_t time, bool next,
                      int64_t& out) const {
    std::vector<size_t> signals;
    for (const WVDataObject* row : rows) {
        const auto it = m_differing.find(fullNameOf(row));
        if (it != m_differing.end())
            signals.push_back(it->second);
    }
    if (signals.empty())
        for (const auto& entry : m_differing)
            signals.push_back(entry.second);
    bool found = false;
    for (size_t i : signals) {
        int64_t t = 0;
        const bool hit =
            next ? m_runs.nextDifference(i, time, t) : m_runs.previousDifference(i, time, t);
        if (hit && (!found || (next ? t < out : t > out))) {
            out = t;
            found = true;
        }
    }
    return found;
}

const std::vector<std::pair<int, int>>& Comparison::shaded(size_t i,
                                                           const Waveview::WaveView& view) const {
    // The cache is keyed on the visible time range and the wave area's x and width; any change to
    // these redoes the walk.
    const int64_t start = view.getStart(), end = view.getEnd() + 1;
    const int waveX = view.getWaveX(), waveWidth = view.getWaveWidth();
    Cached& cached = m_shaded[i];
    if (cached.made && cached.start == start && cached.end == end && cached.waveX == waveX &&
        cached.waveWidth == waveWidth)
        return cached.columns;
    cached = Cached{true, start, end, waveX, waveWidth, {}};
    // Made for this walk only: zoomed out, a long run holds many.
    std::vector<Tolvan::DifferenceSpan> spans;
    m_runs.differences(i, start, end, spans);
    // Counts walks that were not served from the cache.
    ++m_spanWalks;
    // Zoomed out, a long signal has many stretches to a column: one run of
    // columns each, not a rectangle per stretch.
    for (const Tolvan::DifferenceSpan& span : spans) {
        // Clamped to the wave area and at least one pixel wide: a span at x 100 to 100 gives
        // 100..101.
        const int left = std::max(waveX, view.xOf(span.begin));
        const int right = std::min(waveX + waveWidth, std::max(left + 1, view.xOf(span.end)));
        // A span that starts at or before the last column's right end extends it, so (100,105)
        // then (104,110) becomes one run (100,110).
        if (!cached.columns.empty() && left <= cached.columns.back().second)
            cached.columns.back().second = std::max(cached.columns.back().second, right);
        else
            cached.columns.emplace_back(left, right);
    }
    return cached.columns;
}

// Objects are made on first use in the second model, named "@A" plus A's path and "@B" plus B's
// path. A negative id gives null, and the pair is cached even when null.
std::pair<WVDataObject*, WVDataObject*> Comparison::waves(size_t i) const {
    auto found = m_waves->objects.find(i);
    if (found == m_waves->objects.end()) {
        const Tolvan::ComparedSignal& names = m_runs.signals()[i];
        Osk_Model::Model& model = *m_waves->model;
        auto make = [&](const char* database, const std::string& path) {
            const int id = model.createWVObject(StringBase(std::string("@") + database + path));
            return id < 0 ? nullptr : model.getWVDataObject(id);
        };
        found = m_waves->objects
                    .emplace(i, std::make_pair(make("A", names.path), make("B", names.pathB)))
                    .first;
    }
    return found->second;
}

// Empty when the row is not compared or B has no object for it. The look is copied first so the
// value follows the row's current settings.
std::string Comparison::valueB(const WVDataObject* row, int64_t time, Tolvan::Radix radix) const {
    const auto it = m_compared.find(fullNameOf(row));
    if (it == m_compared.end())
        return std::string();
    WVDataObject* b = waves(it->second).second;
    if (!b)
        return std::string();
    copyLook(row, b, heightOf(row));
    return Waveview::valueText(m_waves->model->getValue(b, time, radix));
}

void Comparison::paint(QPainter& painter, const Waveview::WaveView& view,
                       const Osk_Model::Configuration& configuration, Tolvan::Radix radix) const {
    const QColor bar = markColor();
    // A translucent red drawn over the row's columns that differ.
    const QColor shade(255, 60, 60, 70);
    const std::vector<Waveview::WaveView::Row>& rows = view.getRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const Waveview::WaveView::Row& row = rows[r];
        // Hidden rows and rows not in the comparison are skipped. A both-row is redrawn even when
        // its signal does not differ.
        if (!view.isRowShown(row))
            continue;
        const auto compared = m_compared.find(fullNameOf(row.object));
        if (compared == m_compared.end())
            continue;
        if (showsBoth(row.object)) {
            const QtPainter qt(&painter, radix);
            // Selected rows take the selection colour; otherwise odd rows take the alternate panel
            // colour.
            const Osk_Model::WVColor panel = configuration.isWVDataObjectSelected(row.object)
                                                 ? Palette::kSelection
                                             : r % 2 == 1 ? Palette::kPanelAlt
                                                          : Palette::kPanel;
            paintBoth(qt, view, row, compared->second, panel, configuration, radix);
            // paintBoth leaves a clip set on the painter; it is cleared before the bar and
            // shading.
            painter.setClipping(false);
        }
        // Only differing signals get the bar at x 0 and the shaded columns.
        if (!m_differing.count(compared->first))
            continue;
        painter.fillRect(0, row.y, 3, row.height, bar);
        for (const auto& [left, right] : shaded(compared->second, view))
            painter.fillRect(left, row.y, right - left, row.height, shade);
    }
}

// The row's cells drawn again: A's wave, name and value in the top half, B's
// in the bottom half, a dotted line between them; the grid, the markers and
// the cursor that cross the row are drawn again over its wave cell.
void Comparison::paintBoth(const QtPainter& qt, const Waveview::WaveView& view,
                           const Waveview::WaveView::Row& row, size_t i,
                           const Osk_Model::WVColor& panel,
                           const Osk_Model::Configuration& configuration,
                           Tolvan::Radix radix) const {
    // Either object may be null; that half then gets only its name and value.
    const auto [a, b] = waves(i);
    // Two halves of one height, so that equal values look the same in both;
    // the last line is the row's grid line.
    const int half = std::max(1, (row.height - 2) / 2);
    const int waveX = view.getWaveX(), waveWidth = view.getWaveWidth();
    const int namesWidth = view.getNamesWidth(), valuesWidth = view.getValuesWidth();
    qt.setClip(0, 0, -1, -1);
    qt.setRowOrigin(0, row.y);
    qt.drawRect(0, 0, namesWidth - 1, row.height - 1, panel, 1);
    qt.drawRect(namesWidth, 0, valuesWidth - 1, row.height - 1, panel, 1);
    // The old cells are painted over before anything is drawn again.
    qt.drawRect(waveX, 0, waveWidth, row.height - 1, Palette::kBackground, 1);
    qt.setClip(waveX, row.y, waveWidth, row.height - 1);
    qt.setRowOrigin(waveX, row.y);
    // Grid lines stop at height minus 2, above the row's own grid line.
    Osk_Model::Ruler(kRulerGap).paint(GridPainter(qt, view, row.height - 2), view.getZoom(),
                                      waveWidth, view.getStart());

    Osk_Model::WaveformRender renderer(qt, view.getZoom(), m_waves->model.get(), view.getStart(),
                                       view.getEnd(), false);
    // A's value is the one the row already shows; B's is read at the cursor.
    const std::string values[2] = {row.value, valueB(row.object, view.getCursor(), radix)};
    const std::string names[2] = {row.name, m_nameB.toStdString()};
    const Osk_Model::WVColor nameColors[2] = {Palette::kText, Palette::kDimText};
    WVDataObject* objects[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        // The second half starts one pixel below the first, leaving room for the dividing line.
        const int y = row.y + k * (half + 1);
        if (objects[k]) {
            // The look is copied at half the height, so each wave fits its half.
            copyLook(row.object, objects[k], half);
            qt.setClip(waveX, y, waveWidth, half);
            qt.setRowOrigin(waveX, y);
            qt.setLineStyle(Osk_Model::WVLineStyle(
                row.object->getPropertyValue(Waveview::WaveView::kLineStyle).c_str()));
            objects[k]->accept(renderer);
            qt.setLineStyle(Osk_Model::WVLineStyle());
        }
        qt.setClip(0, y, namesWidth - kPad / 2, half);
        qt.setRowOrigin(0, y);
        // B's name is indented by kPad and drawn dimmer.
        qt.drawTextMiddle(Waveview::WaveView::nameLeft(row) + (k ? kPad : 0), half / 2,
                          names[k].c_str(), nameColors[k], false);
        qt.setClip(namesWidth, y, valuesWidth - kPad / 2, half);
        qt.setRowOrigin(namesWidth, y);
        qt.drawTextMiddle(kPad, half / 2, values[k].c_str(), Palette::kText, false);
    }
    qt.setClip(waveX, row.y, waveWidth, row.height - 1);
    qt.setRowOrigin(waveX, row.y);
    qt.drawLine(0, half, waveWidth - 1, half, Palette::kGrid, 1, 2);
    for (const Osk_Model::Marker* marker : configuration.getMarkers()) {
        const int x = view.xOf(marker->getTime()) - waveX;
        qt.drawLine(x, 0, x, row.height - 2, Palette::kMarker, 1, 2);
    }
    // The cursor is drawn after the markers, so it stays on top where they meet.
    const int cursor = view.xOf(view.getCursor()) - waveX;
    qt.drawLine(cursor, 0, cursor, row.height - 2, Palette::kCursor, 1, 1);
    // Clip and origin are reset so later painting is not confined to this row.
    qt.setClip(0, 0, -1, -1);
    qt.setRowOrigin(0, 0);
}

}  // namespace Oskview
