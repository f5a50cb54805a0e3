#pragma once
// The painter of oskview: the view layer's painter on a QPainter, for the
// window, its grabbed pictures and the repaint benchmark.

#include <ViewPainter.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPainterPath>

#include <vector>

class QPainter;

namespace Oskview {

class QtPainter : public Waveview::ViewPainter {
public:
    // The view's font: monospaced, so that a text is measured by counting.
    static QFont viewFont();

    // A null painter only measures texts.
    QtPainter(QPainter* painter, Tolvan::Radix defaultRadix);
    // Draws the lines still held back.
    virtual ~QtPainter();
    QtPainter(const QtPainter&) = delete;
    QtPainter& operator=(const QtPainter&) = delete;

    void drawLine(int x1, int y1, int x2, int y2, const Osk_Model::WVColor& color, int width,
                  int style) const override;
    void drawPolyline(const std::vector<Osk_Model::WVPoint>& points,
                      const Osk_Model::WVColor& color, int width, int style) const override;
    void drawPolygon(const std::vector<Osk_Model::WVPoint>& points, const Osk_Model::WVColor& color,
                     int width, int style) const override;
    void drawText(int x, int y, const char* text, const Osk_Model::WVColor& color) const override;
    void drawRect(int x, int y, int w, int h, const Osk_Model::WVColor& color,
                  int mode) const override;
    void setClip(int x, int y, int w, int h) const override;
    int charWidth() const override { return m_charWidth; }
    void drawTextMiddle(int x, int y, const char* text, const Osk_Model::WVColor& color,
                        bool bold) const override;
    void flush() const override;

private:
    void setPen(const Osk_Model::WVColor& color, int width, int style) const;
    void applyPen(QRgb rgba, int width, const std::vector<double>* dashes) const;
    void setTextPen(const Osk_Model::WVColor& color) const;
    void polyline(const std::vector<Osk_Model::WVPoint>& points, bool closed,
                  const Osk_Model::WVColor& color, int width, int style) const;
    // True when a line, or an outline, of this colour, width and style joins
    // those held back (they are drawn first when it cannot).
    bool holdsBack(const Osk_Model::WVColor& color, int width, int style, bool outline) const;

    QPainter* m_painter;  // not owned; null when only measuring
    QFont m_font;
    QFont m_bold;
    QFontMetrics m_metrics;
    int m_charWidth;
    // The line pen last given to the painter.
    struct Pen {
        bool valid = false;
        QRgb rgba = 0;
        int width = 0;
        const std::vector<double>* dashes = nullptr;
    };
    mutable Pen m_pen;
    // Solid one-pixel lines of one colour, held back and drawn in one call: a
    // zoomed-out picture is thousands of short lines and bus outlines, and
    // the cost of the painter is mostly in its calls. Lines of other pens,
    // and every other drawing or clip, draw them first, so that the picture
    // is the same. Only one of the two lists holds anything at a time.
    mutable std::vector<QLine> m_lines;
    mutable QPainterPath m_outlines;
    mutable QRgb m_linesColor = 0;
    mutable const std::vector<double>* m_linesDashes = nullptr;  // solid
};

}  // namespace Oskview
