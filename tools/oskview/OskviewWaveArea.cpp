/*
 * A scrollable wave widget that keeps its view state (start time, zoom, cursor, first row, radix)
 * and lays out a Waveview::WaveView from it. The layout is cached under a key of that state plus a
 * generation count, so painting, hit tests and scroll bars between two changes share one layout.
 * Zooming, panning, cursor moves and value searches change the state, clamp the start and call
 * changed, which updates the scroll bars and the picture and emits edited after edits of the
 * model. Growing data goes through requestRepaint, which spaces repaints out by how long painting
 * takes, and followGrowth, which refits only a view that still shows all the data. Mouse, wheel
 * and keys map onto the same methods.
 */
#include "OskviewWaveArea.h"

#include "OskviewPainter.h"

#include <Osk_Model/Configuration.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/WVCompound.h>
#include <WaveView.h>

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

using Osk_Model::WVDataObject;
using Waveview::WaveView;

namespace Oskview {

namespace {

// Passed to the layout as the names and values column width; the waves start after it.
constexpr int kValuesWidth = 150;   // pixels: fixed, so that a click does not move the waves
// A 500-pixel viewport is still laid out 700 wide; what lies past the widget's edge is clipped.
constexpr int kMinWidth = 700;      // pixels laid out at least; a narrower widget clips
// The horizontal bar always spans 0..kBarSteps, mapped onto start times 0..last, because int64
// times do not fit an int scroll bar.
constexpr int kBarSteps = 10000;    // of the time scroll bar
constexpr int kDragSlack = 4;       // pixels a press may move and still be a click
constexpr int kMarkerReach = 5;     // pixels around a marker that grab it
constexpr int kRepaintGapMs = 33;   // about 30 repaints a second at most
// A search in one direction gives up after this many transitions and reports nothing found, so a
// search never freezes the window on a huge dump.
constexpr int kFindLimit = 100000;  // edges looked at by one search for a value

}  // namespace

// Sets the property and then clears the object's default flag.
void setOwnProperty(WVDataObject* object, const char* name, const std::string& value) {
    object->setProperty(name, Osk_Model::StringBase(value));
    object->setDefault(false);
}

// Both bars start with empty ranges until the first updateScrollBars. The viewport is opaque
// because paintEvent fills all of it black first. m_sinceRepaint starts now so the first
// requestRepaint can measure its gap.
WaveArea::WaveArea(Osk_Model::Model* model, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    m_sinceRepaint.start();
}

WaveArea::~WaveArea() = default;

// Drops every pointer into the old model and resets the view; m_fitted false makes refresh's
// followGrowth fit the first data again.
void WaveArea::setModel(Osk_Model::Model* model) {
    m_model = model;
    modelChanged();
    m_current = nullptr;
    m_dragMarker = nullptr;
    m_drag = Drag::None;
    m_firstRow = 0;
    m_cursor = -1;
    m_fitted = false;
    m_fitEnd = -1;
    m_cursorFromFit = false;
    refresh();
}

// At least 1, so an empty model still gives a nonzero end for fitting, clamping and the scroll bar
// arithmetic.
int64_t WaveArea::dataEnd() const {
    return std::max<int64_t>(1, m_model->getLatestTime());
}

// Any field differing, including the viewport size, forces a new layout.
bool WaveArea::ViewKey::operator==(const ViewKey& other) const {
    return width == other.width && height == other.height && start == other.start &&
           unitsPerPixel == other.unitsPerPixel && cursor == other.cursor &&
           firstRow == other.firstRow && radix == other.radix && generation == other.generation;
}

WaveArea::ViewKey WaveArea::viewKey() const {
    ViewKey key;
    key.width = viewport()->width();
    key.height = viewport()->height();
    key.start = m_start;
    key.unitsPerPixel = m_zoom.getTimeUnitsPerPixel();
    key.cursor = m_cursor;
    key.firstRow = m_firstRow;
    key.radix = m_radix;
    key.generation = m_generation;
    return key;
}

// A cached view is reused while the key is unchanged. Otherwise a new one is laid out with a
// null-painter QtPainter, which only measures texts. A negative cursor (none) is laid out at 0.
std::shared_ptr<const WaveView> WaveArea::layoutView() const {
    const ViewKey key = viewKey();
    if (m_view && key == m_viewKey)
        return m_view;
    Waveview::ViewOptions options;
    options.width = std::max(viewport()->width(), kMinWidth);
    options.height = std::max(viewport()->height(), 60);
    options.hasFrom = true;
    options.from = m_start;
    options.hasZoom = true;
    options.zoom = m_zoom;
    options.hasCursor = true;
    options.cursor = m_cursor < 0 ? 0 : m_cursor;
    options.radix = m_radix;
    options.valuesWidth = kValuesWidth;
    options.firstRow = m_firstRow;
    auto view = std::make_shared<WaveView>(*m_model, options);
    const QtPainter measure(nullptr, m_radix);
    // The old view is dropped before layout, so if layout throws no stale view stays cached and
    // the next call lays out again.
    m_view.reset();
    view->layout(measure);
    m_view = std::move(view);
    m_viewKey = key;
    return m_view;
}

int WaveArea::waveWidth() const {
    return layoutView()->getWaveWidth();
}

// The start may go no further than a quarter window before the data end. Example: end 1000, window
// span 400 gives last 900, so the start is clamped to 0..900; a span over four times the data
// gives last 0.
void WaveArea::clampStart() {
    const int64_t span = m_zoom.pixelsToTimeUnits(waveWidth(), false);
    const int64_t last = std::max<int64_t>(0, dataEnd() - span / 4);
    m_start = std::clamp<int64_t>(m_start, 0, last);
}

// Scroll bars and picture are always refreshed; only edits of the model also call modelChanged and
// emit edited.
void WaveArea::changed(bool edited) {
    if (edited)
        modelChanged();
    updateScrollBars();
    viewport()->update();
    if (edited)
        Q_EMIT this->edited();
}

// m_fitSpan and m_fitEnd both equal to the data end mark a view fitted to all data, which
// followGrowth recognises. A cursor is put in the middle only when there is none, and flagged so
// that growth may move it.
void WaveArea::zoomFit() {
    m_zoom.fit(dataEnd(), waveWidth());
    m_fitSpan = dataEnd();
    m_fitEnd = dataEnd();
    m_start = 0;
    m_fitted = true;
    if (m_cursor < 0) {
        setCursorTime(dataEnd() / 2);
        m_cursorFromFit = true;
    }
    changed(false);
}

// Does nothing before the model has any time. The first data are fitted whole.
void WaveArea::followGrowth() {
    if (m_model->getLatestTime() <= 0)
        return;
    if (!m_fitted) {  // the first data: the view shows all of them
        zoomFit();
        return;
    }
    // Later only a view that still shows all of the data, as fitted, and only
    // when there is more of it: a zoom, a scroll or a saved view stays.
    if (m_fitEnd < 0 || m_start != 0 || m_fitSpan != m_fitEnd || dataEnd() <= m_fitEnd)
        return;
    m_zoom.fit(dataEnd(), waveWidth());
    m_fitSpan = dataEnd();
    m_fitEnd = dataEnd();
    // setCursorTime clears m_cursorFromFit, so it is raised again to let the next growth move the
    // cursor too.
    if (m_cursorFromFit) {
        setCursorTime(dataEnd() / 2);
        m_cursorFromFit = true;
    }
}

// The time under x stays under x across the zoom. Example: wave x 150, click at 350, anchor 5000,
// new zoom 2 units per pixel: start = 5000 - 200 × 2 = 4600, then clamped.
void WaveArea::zoomAt(int x, bool in) {
    const auto view = layoutView();
    x = std::clamp(x, view->getWaveX(), view->getWaveX() + view->getWaveWidth());
    const int64_t anchor = view->timeAt(x);
    if (in && m_zoom.isMin())
        return;
    if (!in && m_zoom.isMax())
        return;
    if (in)
        --m_zoom;
    else
        ++m_zoom;
    // A zoom ends the fitted span, so resizes and growth no longer refit this view.
    m_fitSpan = 0;
    m_start = anchor - static_cast<int64_t>(
                           std::llround((x - view->getWaveX()) * m_zoom.getTimeUnitsPerPixel()));
    clampStart();
    changed(false);
}

void WaveArea::zoomIn() {
    const auto view = layoutView();
    zoomAt(view->getWaveX() + view->getWaveWidth() / 2, true);
}

void WaveArea::zoomOut() {
    const auto view = layoutView();
    zoomAt(view->getWaveX() + view->getWaveWidth() / 2, false);
}

// Zooms in one step, if it can, and centres the window on the cursor; with no cursor (-1) the
// start becomes 0.
void WaveArea::zoomAroundCursor() {
    if (!m_zoom.isMin())
        --m_zoom;
    m_fitSpan = 0;
    const int64_t span = m_zoom.pixelsToTimeUnits(waveWidth(), false);
    m_start = std::max<int64_t>(0, m_cursor - span / 2);
    clampStart();
    changed(false);
}

// A reversed range is swapped; a range shorter than one unit is ignored.
void WaveArea::zoomToRange(int64_t from, int64_t to) {
    if (to < from)
        std::swap(from, to);
    if (to - from < 1)
        return;
    m_zoom.fit(to - from, waveWidth());
    m_fitSpan = to - from;
    // The span is kept for resizes, but m_fitEnd -1 stops growth from refitting this range.
    m_fitEnd = -1;
    m_start = from;
    clampStart();
    changed(false);
}

// Positive pixels move the window later; the pixel count becomes time units at the current zoom
// and the start is clamped.
void WaveArea::pan(int pixels) {
    m_start += static_cast<int64_t>(std::llround(pixels * m_zoom.getTimeUnitsPerPixel()));
    clampStart();
    changed(false);
}

void WaveArea::scrollRows(int rows) {
    const int total = static_cast<int>(layoutView()->getRows().size());
    // The first row stays between 0 and the last row, so at least one row stays in the picture.
    m_firstRow = std::clamp(m_firstRow + rows, 0, std::max(0, total - 1));
    changed(false);
}

// Clamped to 0..dataEnd. Any move clears m_cursorFromFit, so growth no longer recentres a cursor
// that was set here.
void WaveArea::setCursorTime(int64_t time) {
    m_cursorFromFit = false;
    m_cursor = std::clamp<int64_t>(time, 0, dataEnd());
    viewport()->update();
    Q_EMIT cursorMoved(m_cursor);
}

// False when there is no current row, no transition in that direction (negative time), the same
// time comes back, or the next one lies past the latest time.
bool WaveArea::jumpToEdge(bool next) {
    if (!m_current)
        return false;
    const int64_t time = next ? m_model->getNextTransitionTime(m_current, m_cursor)
                              : m_model->getPrevTransitionTime(m_current, m_cursor);
    if (time < 0 || time == m_cursor || (next && time > m_model->getLatestTime()))
        return false;
    setCursorTime(time);
    // Keep the cursor in the window.
    const int64_t span = m_zoom.pixelsToTimeUnits(waveWidth(), false);
    // A cursor outside the window is centred in it, within clampStart's bounds.
    if (m_cursor < m_start || m_cursor >= m_start + span) {
        m_start = m_cursor - span / 2;
        clampStart();
        changed(false);
    }
    return true;
}

namespace {

// What a search for a value asks: digits in a radix, '?' for any digit
// ("8'b1x0?_????", "0x4?"), or a text as the row shows it ("ZZ", "-4", "IDLE");
// case does not count, nor do '_' between digits.
struct Wanted {
    // When true, `text` holds only the digits, '?' and nothing else; when false, it is compared
    // whole with the shown value.
    bool digits = false;  // digits of `radix`, right-aligned on the value's
    Tolvan::Radix radix = Tolvan::RadixHexadecimal;
    std::string text;  // upper case
};

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

Wanted wantedOf(const QString& typed) {
    Wanted wanted;
    std::string text = upper(typed.trimmed().toStdString());
    const std::size_t quote = text.find('\'');
    std::string digits;
    if (quote != std::string::npos && quote + 1 < text.size()) {
        std::size_t at = quote + 1;
        if (text[at] == 'S' && at + 1 < text.size())
            ++at;
        const char base = text[at];
        digits = text.substr(at + 1);
        // Only B, O and H make digits; D makes a plain text of what follows it, and any other
        // letter after the quote leaves the whole typed text as plain text.
        wanted.digits = base == 'B' || base == 'O' || base == 'H';
        wanted.radix = base == 'B'   ? Tolvan::RadixBinary
                       : base == 'O' ? Tolvan::RadixOctal
                                     : Tolvan::RadixHexadecimal;
        if (base == 'D') {
            text = digits;
            digits.clear();
        }
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'X' || text[1] == 'B')) {
        wanted.digits = true;
        wanted.radix = text[1] == 'X' ? Tolvan::RadixHexadecimal : Tolvan::RadixBinary;
        digits = text.substr(2);
    }
    if (wanted.digits) {
        digits.erase(std::remove(digits.begin(), digits.end(), '_'), digits.end());
        wanted.text = digits;
    } else {
        wanted.text = text;
    }
    return wanted;
}

// Same length, with '?' in the wanted string matching any character; plain texts go through here
// too, so '?' is a wildcard there as well.
bool sameDigits(const std::string& wanted, const std::string& shown) {
    if (wanted.size() != shown.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i] != '?' && wanted[i] != shown[i])
            return false;
    return true;
}

// Example: wanted "4?" against shown "004A" is padded to "004?" and matches; wanted "0F" against
// "F" drops the zero and matches; wanted "1F" against "F" keeps two digits and fails.
bool matches(const Wanted& wanted, const std::string& value) {
    const std::string shown = upper(value);
    if (!wanted.digits)
        return sameDigits(wanted.text, shown);
    // Right-aligned: missing leading digits are zeros; extra ones must be zeros or '?'.
    std::string digits = wanted.text;
    if (digits.size() < shown.size())
        digits.insert(0, shown.size() - digits.size(), '0');
    while (digits.size() > shown.size() && (digits[0] == '0' || digits[0] == '?'))
        digits.erase(0, 1);
    return sameDigits(digits, shown);
}

}  // namespace

// Typed digits are searched in their own radix, plain texts in the row's default radix. None when
// there is no current row or the text is blank.
WaveArea::Found WaveArea::findValue(const QString& text, bool next) {
    if (!m_current || text.trimmed().isEmpty())
        return Found::None;
    const Wanted wanted = wantedOf(text);
    const Tolvan::Radix radix = wanted.digits ? wanted.radix : m_radix;
    const int64_t latest = m_model->getLatestTime();
    auto holds = [&](int64_t time) {
        return matches(wanted, Waveview::valueText(m_model->getValue(m_current, time, radix)));
    };
    // The first change after `from` (before it, backwards) up to `limit` whose value matches.
    auto search = [&](int64_t from, int64_t limit) -> int64_t {
        // Walks transition by transition from `from`; stops at no transition, at a repeated time,
        // past `limit` or the latest time going forwards, before `limit` going backwards, or after
        // kFindLimit steps.
        int64_t time = from;
        for (int i = 0; i < kFindLimit; ++i) {
            const int64_t at = next ? m_model->getNextTransitionTime(m_current, time)
                                    : m_model->getPrevTransitionTime(m_current, time);
            if (at < 0 || at == time || (next && (at > latest || at > limit)) ||
                (!next && at < limit))
                return -1;
            time = at;
            if (holds(at))
                return at;
        }
        return -1;
    };
    const int64_t cursor = std::max<int64_t>(0, m_cursor);
    Found how = Found::Found;
    int64_t at = search(cursor, next ? latest : 0);
    // Nothing between the cursor and the end: the search wraps. Forwards, time 0 is checked by
    // itself first, since no transition leads to it, then 0..cursor; backwards, from past the
    // latest time down to the cursor.
    if (at < 0) {
        how = Found::Wrapped;
        if (next)
            at = cursor > 0 && holds(0) ? 0 : search(0, cursor);
        else
            at = search(latest + 1, cursor);
    }
    if (at < 0 || (at == cursor && how == Found::Wrapped && !holds(at)))
        return Found::None;
    setCursorTime(at);
    const int64_t span = m_zoom.pixelsToTimeUnits(waveWidth(), false);
    // The found time is centred in the window when it lies outside it.
    if (m_cursor < m_start || m_cursor >= m_start + span) {
        m_start = m_cursor - span / 2;
        clampStart();
        changed(false);
    }
    return how;
}

// The first object becomes the current row; an empty list leaves none.
void WaveArea::setSelection(const std::vector<WVDataObject*>& objects) {
    Osk_Model::Configuration* configuration = m_model->getConfiguration();
    configuration->clearAllSelctions();
    for (WVDataObject* object : objects)
        configuration->addSelection(object);
    m_current = objects.empty() ? nullptr : objects.front();
    Q_EMIT currentChanged(m_current);
    viewport()->update();
}

// A fitted view saves its fitted span, any other the span shown now; a missing cursor (-1) is
// saved as 0.
void WaveArea::saveState(Osk_Model::Configuration& configuration) const {
    const int64_t span = m_fitSpan > 0 ? m_fitSpan : m_zoom.pixelsToTimeUnits(waveWidth(), false);
    configuration.setState("cursor", std::to_string(std::max<int64_t>(0, m_cursor)));
    configuration.setState("start", std::to_string(m_start));
    configuration.setState("end", std::to_string(m_start + span));
    configuration.setState("first_row", std::to_string(m_firstRow));
}

void WaveArea::restoreState(const Osk_Model::Configuration& configuration) {
    // A value counts only when the whole text parses as a decimal number, so an empty or partly
    // numeric state is skipped.
    auto number = [&](const char* name, int64_t& value) {
        const std::string text = configuration.getState(name).str();
        char* end = nullptr;
        const long long read = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0')
            return false;
        value = read;
        return true;
    };
    int64_t start = 0, end = 0, cursor = 0, first = 0;
    // Start and end are applied only as a pair, with end after start and start not negative; the
    // range is fitted as a saved view, which growth does not refit.
    if (number("start", start) && number("end", end) && end > start && start >= 0) {
        m_zoom.fit(end - start, waveWidth());
        m_fitSpan = end - start;
        m_fitEnd = -1;
        m_start = start;
        m_fitted = true;
    }
    if (number("first_row", first))
        m_firstRow = static_cast<int>(std::clamp<int64_t>(first, 0, 1 << 30));
    if (number("cursor", cursor))
        setCursorTime(cursor);
    changed(false);
}

void WaveArea::setDefaultRadix(Tolvan::Radix radix) {
    m_radix = radix;
    changed(false);
}

// Toggle flips one row; extend selects every row between the anchor and `index`; otherwise the row
// alone. The anchor moves only on clicks that do not extend.
void WaveArea::selectRow(int index, bool extend, bool toggle) {
    const auto view = layoutView();
    const auto& rows = view->getRows();
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    Osk_Model::Configuration* configuration = m_model->getConfiguration();
    WVDataObject* object = rows[static_cast<std::size_t>(index)].object;
    if (toggle) {
        if (configuration->isWVDataObjectSelected(object))
            configuration->removeSelection(object);
        else
            configuration->addSelection(object);
    } else if (extend && m_anchorRow >= 0 && m_anchorRow < static_cast<int>(rows.size())) {
        configuration->clearAllSelctions();
        for (int i = std::min(index, m_anchorRow); i <= std::max(index, m_anchorRow); ++i)
            configuration->addSelection(rows[static_cast<std::size_t>(i)].object);
    } else {
        configuration->clearAllSelctions();
        configuration->addSelection(object);
    }
    if (!extend)
        m_anchorRow = index;
    m_current = object;
    // Keep the current row in the picture.
    const auto& row = rows[static_cast<std::size_t>(index)];
    // A row above the rows' area becomes the first row; one reaching below the area scrolls by a
    // single row.
    if (row.y < view->getRowsTop())
        m_firstRow = index;
    else if (row.y + row.height > view->getRowsBottom() && view->getRowsBottom() < height())
        m_firstRow += 1;
    Q_EMIT currentChanged(m_current);
    changed(false);
}

// Only compounds expand. A compound counts as expanded when the row after it in the current layout
// is deeper; the opposite is stored as its own "Expanded" property, which is an edit of the model.
void WaveArea::toggleExpanded(WVDataObject* object) {
    if (!dynamic_cast<Osk_Model::WVCompound*>(object))
        return;
    const auto view = layoutView();
    bool expanded = false;
    for (std::size_t i = 0; i + 1 < view->getRows().size(); ++i)
        if (view->getRows()[i].object == object)
            expanded = view->getRows()[i + 1].depth > view->getRows()[i].depth;
    setOwnProperty(object, "Expanded", expanded ? "false" : "true");
    changed(true);
}

// The current object may have gone with the data, so it is kept only if some row still shows it,
// and the first row is clamped to the new row count.
void WaveArea::refresh() {
    modelChanged();
    // Objects may be gone: the current one is looked up again among the rows.
    const auto view = layoutView();
    const auto& rows = view->getRows();
    if (std::none_of(rows.begin(), rows.end(),
                     [this](const WaveView::Row& row) { return row.object == m_current; }))
        m_current = nullptr;
    m_firstRow = std::clamp(m_firstRow, 0, std::max(0, static_cast<int>(rows.size()) - 1));
    followGrowth();
    changed(false);
}

// Requests arriving while one is pending are merged into it. Example: a last paint of 8 ms gives a
// gap of max(33, 80) = 80 ms; 50 ms after that paint the repaint waits 30 ms more.
void WaveArea::requestRepaint() {
    if (m_repaintPending)
        return;
    // Painting a view of growing data takes the readers' lock from the writer
    // feeding them: the view repaints at most a tenth of the time.
    const qint64 gap = std::max<qint64>(kRepaintGapMs, 10 * m_lastPaintMs);
    const qint64 wait = std::max<qint64>(0, gap - m_sinceRepaint.elapsed());
    m_repaintPending = true;
    QTimer::singleShot(static_cast<int>(wait), this, [this] {
        m_repaintPending = false;
        modelChanged();  // the data grew
        followGrowth();
        updateScrollBars();
        viewport()->update();
    });
}

// m_updatingBars is raised around the setters so that scrollContentsBy ignores the bar moves made
// here.
void WaveArea::updateScrollBars() {
    const auto view = layoutView();
    m_updatingBars = true;
    const int64_t span = view->getEnd() - view->getStart();
    const int64_t last = std::max<int64_t>(0, dataEnd() - span / 4);
    QScrollBar* h = horizontalScrollBar();
    // Nothing to scroll when the whole data is in the window.
    h->setRange(0, last > 0 && span < dataEnd() ? kBarSteps : 0);
    h->setPageStep(static_cast<int>(std::clamp<double>(
        static_cast<double>(span) / static_cast<double>(std::max<int64_t>(1, last)) * kBarSteps, 1,
        kBarSteps)));
    h->setSingleStep(std::max(1, h->pageStep() / 10));
    h->setValue(last > 0 ? static_cast<int>(static_cast<double>(m_start) / last * kBarSteps) : 0);
    // Rows scroll until the last one shows whole; rows that all show whole
    // need no bar.
    const int total = static_cast<int>(view->getRows().size());
    int whole = 0;
    for (const WaveView::Row& row : view->getRows())
        whole += view->isRowWhole(row) ? 1 : 0;
    QScrollBar* v = verticalScrollBar();
    // The vertical range stops once the last rows show whole; with every row whole it is 0 and the
    // bar has nothing to scroll.
    v->setRange(0, std::max(0, total - std::max(1, whole)));
    v->setPageStep(std::max(1, whole));
    v->setValue(m_firstRow);
    m_updatingBars = false;
}

// The pixel deltas are ignored: the start is read back from the bar's value in proportion to last,
// and the first row is the vertical value.
void WaveArea::scrollContentsBy(int, int) {
    if (m_updatingBars)
        return;
    const auto view = layoutView();
    const int64_t span = view->getEnd() - view->getStart();
    const int64_t last = std::max<int64_t>(0, dataEnd() - span / 4);
    m_start = static_cast<int64_t>(static_cast<double>(horizontalScrollBar()->value()) / kBarSteps *
                                   static_cast<double>(last));
    m_firstRow = verticalScrollBar()->value();
    viewport()->update();
}

// Times the whole paint; m_lastPaintMs sets requestRepaint's gap.
void WaveArea::paintEvent(QPaintEvent*) {
    QElapsedTimer timer;
    timer.start();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0, 0, 0));
    try {
        const auto view = layoutView();
        const QtPainter qt(&painter, m_radix);
        view->paint(qt);
        // A negative width turns clipping off, so the overlay and the range box draw over the
        // whole viewport.
        qt.setClip(0, 0, -1, -1);
        if (m_overlay)
            m_overlay(painter, *view);
        // A range drag shows its box only past the drag slack; its left edge stops at the waves'
        // start.
        if (m_drag == Drag::Range && std::abs(m_dragAt.x() - m_pressAt.x()) > kDragSlack) {
            const int left = std::max(view->getWaveX(), std::min(m_pressAt.x(), m_dragAt.x()));
            const int right = std::max(m_pressAt.x(), m_dragAt.x());
            painter.fillRect(QRect(left, view->getRowsTop(), right - left,
                                   view->getRowsBottom() - view->getRowsTop()),
                             QColor(120, 160, 255, 60));
        }
    } catch (const std::exception&) {
        // The data went away under the view (a database closed): nothing to draw.
    }
    m_sinceRepaint.restart();
    m_lastPaintMs = timer.elapsed();
    Q_EMIT painted(m_lastPaintMs);
}

void WaveArea::setOverlay(Overlay overlay) {
    m_overlay = std::move(overlay);
    viewport()->update();
}

// A fitted time span is refitted to the new wave width; the cursor is announced again because its
// shown units follow the zoom.
void WaveArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A window fitted to a time (the whole data, a dragged range, a saved
    // view) keeps showing that time.
    if (m_fitted && m_fitSpan > 0 && m_model->getLatestTime() > 0) {
        m_zoom.fit(m_fitSpan, waveWidth());
        // The cursor's time is told in the units of the zoom.
        if (m_cursor >= 0)
            Q_EMIT cursorMoved(m_cursor);
    }
    updateScrollBars();
}

// A left press on the wave side starts a marker or range drag, on the names side an expand toggle
// or a row selection that may become a reorder drag.
void WaveArea::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == Qt::RightButton) {
        // The context menu acts on the row under the mouse: it is selected
        // first, unless it is already part of the selection.
        const auto view = layoutView();
        const int index = view->rowAt(event->position().toPoint().y());
        if (index >= 0 && !m_model->getConfiguration()->isWVDataObjectSelected(
                              view->getRows()[static_cast<std::size_t>(index)].object))
            selectRow(index);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const auto view = layoutView();
    const QPoint at = event->position().toPoint();
    m_pressAt = m_dragAt = at;
    m_drag = Drag::None;
    if (at.x() >= view->getWaveX()) {
        // A marker's flag grabs the marker; anywhere else a click or a range.
        const bool band = at.y() >= WaveView::kRulerHeight &&
                          at.y() < WaveView::kRulerHeight + WaveView::kMarkerBandHeight;
        if (band) {
            // A marker is grabbed within kMarkerReach pixels of its line or on the 40 pixels of
            // its flag to the right; the first marker that fits wins.
            for (Osk_Model::Marker* marker : m_model->getConfiguration()->getMarkers())
                if (std::abs(view->xOf(marker->getTime()) - at.x()) <= kMarkerReach ||
                    (at.x() >= view->xOf(marker->getTime()) &&
                     at.x() < view->xOf(marker->getTime()) + 40)) {
                    m_dragMarker = marker;
                    m_drag = Drag::Marker;
                    // The flag stays under the mouse where it was grabbed.
                    m_grabOffset = at.x() - view->xOf(marker->getTime());
                    return;
                }
        }
        m_drag = Drag::Range;
        return;
    }
    const int index = view->rowAt(at.y());
    if (index < 0)
        return;
    const WaveView::Row& row = view->getRows()[static_cast<std::size_t>(index)];
    // Presses from 2 pixels before the name's left edge to 12 after it, on a compound, hit the
    // expand sign.
    const int sign = WaveView::nameLeft(row);
    if (dynamic_cast<Osk_Model::WVCompound*>(row.object) && at.x() >= sign - 2 &&
        at.x() < sign + 12) {
        toggleExpanded(row.object);
        return;
    }
    selectRow(index, event->modifiers() & Qt::ShiftModifier,
              event->modifiers() & Qt::ControlModifier);
    m_drag = Drag::Rows;
}

// A dragged marker follows the mouse less the grab offset, clamped to 0..dataEnd; moving it is an
// edit of the model, so changed(true).
void WaveArea::mouseMoveEvent(QMouseEvent* event) {
    m_dragAt = event->position().toPoint();
    if (m_drag == Drag::Marker && m_dragMarker) {
        m_dragMarker->setTime(
            std::clamp<int64_t>(layoutView()->timeAt(m_dragAt.x() - m_grabOffset), 0, dataEnd()));
        changed(true);
        return;
    }
    if (m_drag == Drag::Range)
        viewport()->update();
}

// The drag state is cleared first, for every button, so no drag survives the release.
void WaveArea::mouseReleaseEvent(QMouseEvent* event) {
    const Drag drag = m_drag;
    m_drag = Drag::None;
    m_dragMarker = nullptr;
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const auto view = layoutView();
    if (drag == Drag::Range) {
        // A drag past the slack zooms to the dragged range, its start kept on the waves; a shorter
        // one is a click that sets the cursor and selects the row under it.
        if (std::abs(at.x() - m_pressAt.x()) > kDragSlack) {
            zoomToRange(view->timeAt(std::max(view->getWaveX(), m_pressAt.x())),
                        view->timeAt(at.x()));
            return;
        }
        setCursorTime(view->timeAt(at.x()));
        const int index = view->rowAt(at.y());
        if (index >= 0)
            selectRow(index);
        return;
    }
    // Reordering needs a rows drag that moved vertically past the slack, onto a row not itself
    // selected.
    if (drag != Drag::Rows || std::abs(at.y() - m_pressAt.y()) <= kDragSlack)
        return;
    // Reorder: the selected rows move before (or, in a row's lower half, after) the target.
    const int target = view->rowAt(at.y());
    if (target < 0)
        return;
    const WaveView::Row& row = view->getRows()[static_cast<std::size_t>(target)];
    Osk_Model::Configuration* configuration = m_model->getConfiguration();
    if (configuration->isWVDataObjectSelected(row.object))
        return;
    // The selected objects are gathered in row order, removed, then added again before or after
    // the target row.
    std::vector<WVDataObject*> moved;
    for (const WaveView::Row& r : view->getRows())
        if (configuration->isWVDataObjectSelected(r.object))
            moved.push_back(r.object);
    for (WVDataObject* object : moved)
        m_model->removeWVObject(object);
    const bool after = at.y() >= row.y + row.height / 2;
    m_model->addWVObject(moved, row.object, after ? 1 : -1);
    changed(true);
}

// Only on the names side: a double click there toggles expansion; on the waves it does nothing.
void WaveArea::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto view = layoutView();
    const QPoint at = event->position().toPoint();
    if (at.x() >= view->getWaveX())
        return;
    const int index = view->rowAt(at.y());
    if (index >= 0)
        toggleExpanded(view->getRows()[static_cast<std::size_t>(index)].object);
}

void WaveArea::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

// Each non-empty line of the dropped text is passed on as one name.
void WaveArea::dropEvent(QDropEvent* event) {
    Q_EMIT namesDropped(event->mimeData()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    event->acceptProposedAction();
}

// A notch is 120 units of angle; smaller deltas, as from a touch pad, round to 0 and are ignored.
// Ctrl zooms at the mouse one step per notch, Shift scrolls 3 rows per notch, and otherwise a
// notch pans an eighth of the wave width, earlier for a wheel turned up.
void WaveArea::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (steps == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        for (int i = 0; i < std::abs(steps); ++i)
            zoomAt(static_cast<int>(event->position().x()), steps > 0);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        scrollRows(-steps * 3);
    } else {
        pan(-steps * waveWidth() / 8);
    }
    event->accept();
}

void WaveArea::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // With no current row this stays -1, so Down selects row 0 and Up selects row 0 too.
    int current = -1;
    {
        const auto view = layoutView();
        for (std::size_t i = 0; i < view->getRows().size(); ++i)
            if (view->getRows()[i].object == m_current)
                current = static_cast<int>(i);
    }
    switch (event->key()) {
    case Qt::Key_Left:
        if (control)
            jumpToEdge(false);
        else
            pan(-waveWidth() / (shift ? 2 : 10));
        return;
    case Qt::Key_Right:
        if (control)
            jumpToEdge(true);
        else
            pan(waveWidth() / (shift ? 2 : 10));
        return;
    case Qt::Key_Up:
        selectRow(std::max(0, current - 1), shift);
        return;
    case Qt::Key_Down:
        selectRow(current + 1, shift);
        return;
    case Qt::Key_PageUp:
        scrollRows(-10);
        return;
    case Qt::Key_PageDown:
        scrollRows(10);
        return;
    case Qt::Key_Home:
        m_start = 0;
        changed(false);
        return;
    case Qt::Key_End:
        // Set past the end and clamped, so the window shows the data's last stretch.
        m_start = dataEnd();
        clampStart();
        changed(false);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

}  // namespace Oskview
