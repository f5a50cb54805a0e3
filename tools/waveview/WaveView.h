#pragma once
// A wave window laid out as one picture: a names column, a value column at
// the cursor, the time ruler, one row per visible wave object drawn by the
// library's renderer, markers, measures and the cursor. The picture of
// oskwave and the window of oskview are both this view on their own painter.

#include "ViewPainter.h"

#include <Osk_Model/ZoomLevel.h>
#include <Tolvan/Value.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Osk_Model {
class Model;
class WVDataObject;
}  // namespace Osk_Model

namespace Waveview {

// A failure to report to the user: one line, no stack trace.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message)
        : std::runtime_error(message) {}
};

struct ViewOptions {
    int width = 1200;  // pixels, the whole picture
    bool hasFrom = false;
    bool hasTo = false;
    int64_t from = 0;  // femtoseconds
    int64_t to = 0;
    bool hasCursor = false;
    int64_t cursor = 0;
    Tolvan::Radix radix = Tolvan::RadixHexadecimal;  // of vectors without their own
    std::vector<std::string> expand;  // name patterns of arrays and buses shown with their elements
    bool measures = true;             // between neighbouring markers

    // A window rather than a whole picture: the zoom is kept instead of fitted
    // (with the window starting at `from`), the columns keep their widths when
    // given (else they fit their texts), the picture has a fixed height and
    // its rows begin at `firstRow`.
    bool hasZoom = false;
    Osk_Model::ZoomLevel zoom;
    int namesWidth = 0;   // pixels; 0 fits the names
    int valuesWidth = 0;  // pixels; 0 fits the values
    int height = 0;       // pixels; 0 is as tall as all rows
    int firstRow = 0;     // rows above it are scrolled out of the picture
};

class WaveView {
public:
    struct Row {
        Osk_Model::WVDataObject* object;  // not owned
        int depth;                        // 0 at the top level
        int y;                            // top, pixels from the picture's top; rows
                                          // scrolled out of the picture have no value
        int height;                       // the object's "CellHeight"
        std::string name;                 // with the expansion sign of compounds
        std::string value;                // at the cursor
    };

    // Most elements shown for one expanded array.
    static constexpr int kMaxElements = 256;
    static constexpr int kRulerHeight = 28;
    static constexpr int kMarkerBandHeight = 18;
    static constexpr int kMeasureBandHeight = 22;
    static constexpr int kMinWaveWidth = 100;
    // The property of a wave object naming the line style of its waveform:
    // "Solid" (also when absent), "Dash" or "Dot".
    static constexpr const char* kLineStyle = "LineStyle";

    WaveView(Osk_Model::Model& model, const ViewOptions& options);

    // Rows, columns, zoom and window; text measured with the painter given.
    // Error when the picture is too narrow or the window is empty.
    void layout(const ViewPainter& measure);
    void paint(const ViewPainter& painter) const { paint(painter, 0, m_height); }
    // Only what lies in picture rows [top, bottom): a tall picture is drawn a
    // band at a time. The rest may be drawn too, or not.
    void paint(const ViewPainter& painter, int top, int bottom) const;

    int getWidth() const { return m_options.width; }
    int getHeight() const { return m_height; }
    const std::vector<Row>& getRows() const { return m_rows; }
    const Osk_Model::ZoomLevel& getZoom() const { return m_zoom; }
    int64_t getStart() const { return m_start; }
    int64_t getEnd() const { return m_end; }
    int64_t getCursor() const { return m_cursor; }
    int getWaveX() const { return m_waveX; }
    int getWaveWidth() const { return m_waveWidth; }
    int getNamesWidth() const { return m_namesWidth; }
    int getValuesWidth() const { return m_valuesWidth; }
    int getRowsTop() const { return m_rowsTop; }
    int getRowsBottom() const { return m_rowsBottom; }
    // Rows in the picture, whole or in part, from this index on.
    bool isRowShown(const Row& row) const {
        return row.y + row.height > m_rowsTop && row.y < m_rowsBottom;
    }
    // Shown from its top to its bottom.
    bool isRowWhole(const Row& row) const {
        return row.y >= m_rowsTop && row.y + row.height <= m_rowsBottom;
    }
    // The index of the row shown at picture height y; -1 for none.
    int rowAt(int y) const;
    // The time at picture column x (the wave area starts at getWaveX()).
    int64_t timeAt(int x) const;
    // Where a row's name begins: a compound's expansion sign is its first character.
    static int nameLeft(const Row& row);
    // The picture column of a time.
    int xOf(int64_t time) const { return m_waveX + column(time); }
    // The time text of the view: units and decimals follow the zoom level.
    std::string formatTime(int64_t time, int digits) const;

private:
    void collect(Osk_Model::WVDataObject* object, int depth);
    void disambiguate();
    bool isExpanded(const Osk_Model::WVDataObject* object) const;
    int column(int64_t time) const;
    void paintRows(const ViewPainter& painter, int top, int bottom) const;
    bool paintAnalog(const ViewPainter& painter, const Row& row) const;
    void paintHeader(const ViewPainter& painter) const;
    void paintMarkers(const ViewPainter& painter) const;

    Osk_Model::Model& m_model;
    ViewOptions m_options;
    std::vector<Row> m_rows;
    Osk_Model::ZoomLevel m_zoom;
    int64_t m_start = 0;
    int64_t m_end = 0;
    int64_t m_cursor = 0;
    int m_namesWidth = 0;
    int m_valuesWidth = 0;
    int m_waveX = 0;
    int m_waveWidth = 0;
    int m_rowsTop = 0;
    int m_rowsBottom = 0;
    int m_height = 0;
    bool m_hasMarkers = false;
    bool m_hasMeasures = false;
};

// The text of a value as the value column shows it.
std::string valueText(const Tolvan::Value& value);

}  // namespace Waveview
