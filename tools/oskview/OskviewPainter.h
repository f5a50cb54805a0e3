#pragma once
// The painter of oskview: the view layer's painter on a QPainter, for the
// window, its grabbed pictures and the repaint benchmark.

#include <ViewPainter.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPolygon>

class QPainter;

namespace Oskview {

class QtPainter : public Waveview::ViewPainter {
public:
    // The view's font: monospaced, so that a text is measured by counting.
    static QFont viewFont();

    // A null painter only measures texts.
    QtPainter(QPainter* painter, Tolvan::Radix defaultRadix);
    virtual ~QtPainter() = default;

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

private:
    void setPen(const Osk_Model::WVColor& color, int width, int style) const;
    void setTextPen(const Osk_Model::WVColor& color) const;
    void polyline(const std::vector<Osk_Model::WVPoint>& points, bool closed,
                  const Osk_Model::WVColor& color, int width, int style) const;

    QPainter* m_painter;  // not owned; null when only measuring
    QFont m_font;
    QFont m_bold;
    QFontMetrics m_metrics;
    int m_charWidth;
    qreal m_ascent;  // exact, as a laid-out text's first line has it
    // The line pen last given to the painter.
    struct Pen {
        bool valid = false;
        QRgb rgba = 0;
        int width = 0;
        const std::vector<double>* dashes = nullptr;
    };
    mutable Pen m_pen;
    mutable QPolygon m_polygon;  // the points of the last outline
};

}  // namespace Oskview
