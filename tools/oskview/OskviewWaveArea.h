#pragma once
// The wave area of oskview's window: the shared wave view painted on the
// widget, scroll bars for time and rows, and the mouse, wheel and keys turned
// into zoom, cursor, selection and marker calls. Nothing of the drawing is here.

#include <Osk_Model/ZoomLevel.h>
#include <Tolvan/Value.h>

#include <QAbstractScrollArea>
#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace Osk_Model {
class Configuration;
class Marker;
class Model;
class WVDataObject;
}  // namespace Osk_Model

namespace Waveview {
class WaveView;
}

namespace Oskview {

// A property the user gave an object: unlike a default, it is saved with the
// configuration.
void setOwnProperty(Osk_Model::WVDataObject* object, const char* name, const std::string& value);

class WaveArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    WaveArea(Osk_Model::Model* model, QWidget* parent = nullptr);
    // The model whose configuration is shown (a new one after a database closes).
    void setModel(Osk_Model::Model* model);
    ~WaveArea() override;

    // The whole data in the window, and the cursor in its middle when unset.
    void zoomFit();
    void zoomIn();
    void zoomOut();
    // Zooms one rung, keeping the time under picture column x in place.
    void zoomAt(int x, bool in);
    // The cursor in the middle of the window, one rung finer.
    void zoomAroundCursor();
    void zoomToRange(int64_t from, int64_t to);
    // Moves the window by a number of pixels (positive: later).
    void pan(int pixels);
    void scrollRows(int rows);
    void setCursorTime(int64_t time);
    // The cursor to the next (or previous) edge of the current object; false when none.
    bool jumpToEdge(bool next);
    // The cursor to the next (or previous) time the current object holds this
    // value; past the end of the data the search goes on from the other end.
    enum class Found { None, Found, Wrapped };
    Found findValue(const QString& text, bool next);
    void setDefaultRadix(Tolvan::Radix radix);
    // The row of this index becomes the current one, alone in the selection.
    void selectRow(int index, bool extend = false, bool toggle = false);
    // These rows are the selection; the first is the current row.
    void setSelection(const std::vector<Osk_Model::WVDataObject*>& objects);
    void setCurrentObject(Osk_Model::WVDataObject* object) { m_current = object; }
    // The cursor, the window in time and the first row shown, kept with the
    // configuration's state, and taken back from it.
    void saveState(Osk_Model::Configuration& configuration) const;
    void restoreState(const Osk_Model::Configuration& configuration);
    void toggleExpanded(Osk_Model::WVDataObject* object);
    // Lays out again after the model changed; keeps zoom and cursor.
    void refresh();
    // Repaints at most about 30 times a second (a live run's data grows).
    void requestRepaint();

    int64_t getStart() const { return m_start; }
    int64_t getCursor() const { return m_cursor; }
    const Osk_Model::ZoomLevel& getZoom() const { return m_zoom; }
    Tolvan::Radix getDefaultRadix() const { return m_radix; }
    int getFirstRow() const { return m_firstRow; }
    // The object of the current row; null when none.
    Osk_Model::WVDataObject* currentObject() const { return m_current; }
    // The view laid out for the widget as it is now, for hit tests and tests.
    // It is kept until the window, the zoom, the cursor, the rows or the
    // model change: a layout reads every row's name and value.
    std::shared_ptr<const Waveview::WaveView> layoutView() const;
    // The latest time of the data, at least 1.
    int64_t dataEnd() const;
    // Drawn over each painted view (a comparison's marks); null for nothing.
    using Overlay = std::function<void(QPainter&, const Waveview::WaveView&)>;
    void setOverlay(Overlay overlay);

Q_SIGNALS:
    void cursorMoved(int64_t time);
    void edited();  // something that is saved with the configuration changed
    void currentChanged(Osk_Model::WVDataObject* object);
    void painted(qint64 milliseconds);            // after each repaint: how long it took
    void namesDropped(const QStringList& names);  // full names dragged from the design

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Drag { None, Range, Marker, Rows };
    // What a laid-out view was made from: another key lays out again.
    struct ViewKey {
        int width = -1;
        int height = -1;
        int64_t start = 0;
        double unitsPerPixel = 0;
        int64_t cursor = 0;
        int firstRow = 0;
        Tolvan::Radix radix = Tolvan::RadixHexadecimal;
        uint64_t generation = 0;
        bool operator==(const ViewKey& other) const;
    };
    ViewKey viewKey() const;
    // The model or its rows changed: the next layoutView lays out again.
    void modelChanged() { ++m_generation; }
    int waveWidth() const;
    void clampStart();
    void updateScrollBars();
    void changed(bool edited);
    // Fits the view again when it shows all of the data and the data grew.
    void followGrowth();

    Osk_Model::Model* m_model;  // not owned; never null
    Overlay m_overlay;
    Osk_Model::ZoomLevel m_zoom;
    int64_t m_start = 0;
    int64_t m_cursor = -1;  // -1 until set: then the middle of the data
    int m_firstRow = 0;
    Tolvan::Radix m_radix = Tolvan::RadixHexadecimal;
    bool m_fitted = false;
    int64_t m_fitSpan = 0;  // the time the zoom was fitted to; 0 for a rung of the ladder
    // The end of the data when "zoom to fit" last fitted the view to all of
    // it, -1 after any other zoom: a view still showing all of the data
    // follows it as it grows.
    int64_t m_fitEnd = -1;
    bool m_cursorFromFit = false;                  // placed by the fit, not by the user
    Osk_Model::WVDataObject* m_current = nullptr;  // not owned
    int m_anchorRow = -1;                          // of a shift-click selection
    Drag m_drag = Drag::None;
    QPoint m_pressAt;
    QPoint m_dragAt;
    Osk_Model::Marker* m_dragMarker = nullptr;  // not owned
    int m_grabOffset = 0;                       // pixels from the dragged marker to the mouse
    bool m_updatingBars = false;
    QElapsedTimer m_sinceRepaint;
    qint64 m_lastPaintMs = 0;  // how long the last repaint took
    bool m_repaintPending = false;
    uint64_t m_generation = 0;  // counts changes of the model shown
    mutable ViewKey m_viewKey;
    mutable std::shared_ptr<const Waveview::WaveView> m_view;  // laid out for m_viewKey
};

}  // namespace Oskview
