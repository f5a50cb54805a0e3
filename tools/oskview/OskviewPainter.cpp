#include "OskviewPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>
#include <QStaticText>

#include <algorithm>
#include <string>
#include <unordered_map>

using Osk_Model::WVColor;
using Osk_Model::WVPoint;

namespace Oskview {

namespace {

QColor qcolor(const WVColor& c) {
    return QColor(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
}

// Texts laid out once and kept between repaints: the names, values and
// ruler labels of a window are mostly the same from one repaint to the next,
// and laying a text out costs more than drawing it. The view's font is the
// only one, so a text and its weight tell a layout.
class LaidOutTexts {
public:
    const QStaticText& get(const char* text, bool bold) {
        auto& texts = bold ? m_bold : m_plain;
        if (texts.size() >= kMaxTexts)
            texts.clear();  // a window scrolled through many values
        auto [at, added] = texts.try_emplace(text);
        if (added) {
            at->second.setText(QString::fromUtf8(text));
            at->second.setTextFormat(Qt::PlainText);
            at->second.setPerformanceHint(QStaticText::AggressiveCaching);
        }
        return at->second;
    }

private:
    static constexpr std::size_t kMaxTexts = 4096;
    std::unordered_map<std::string, QStaticText> m_plain;
    std::unordered_map<std::string, QStaticText> m_bold;
};

LaidOutTexts& laidOutTexts() {
    thread_local LaidOutTexts texts;
    return texts;
}

}  // namespace

QFont QtPainter::viewFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    return font;
}

QtPainter::QtPainter(QPainter* painter, Tolvan::Radix defaultRadix)
    : ViewPainter(defaultRadix)
    , m_painter(painter)
    , m_font(viewFont())
    , m_bold(m_font)
    , m_metrics(m_font)
    , m_charWidth(std::max(1, m_metrics.horizontalAdvance(QLatin1Char('0'))))
    , m_ascent(QFontMetricsF(m_font).ascent()) {
    m_bold.setBold(true);
    if (m_painter)
        m_painter->setFont(m_font);
}

void QtPainter::setPen(const WVColor& color, int width, int style) const {
    // Most lines of a picture share a pen: it is made again only when it changes.
    const QRgb rgba = qRgba(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
    const std::vector<double>* dashes = &dashesOf(style);
    width = width >= 2 ? 2 : 0;  // 0: a cosmetic one-pixel line, the fastest
    if (m_pen.valid && m_pen.rgba == rgba && m_pen.width == width && m_pen.dashes == dashes)
        return;
    QPen pen(QColor::fromRgba(rgba));
    pen.setWidth(width);
    if (!dashes->empty())
        pen.setDashPattern(QList<qreal>(dashes->begin(), dashes->end()));
    m_painter->setPen(pen);
    m_pen = {true, rgba, width, dashes};
}

void QtPainter::setTextPen(const WVColor& color) const {
    m_painter->setPen(qcolor(color));
    m_pen.valid = false;
}

void QtPainter::drawLine(int x1, int y1, int x2, int y2, const WVColor& color, int width,
                         int style) const {
    if (!m_painter)
        return;
    setPen(color, width, style);
    m_painter->drawLine(originX() + x1, originY() + y1, originX() + x2, originY() + y2);
}

void QtPainter::polyline(const std::vector<WVPoint>& points, bool closed, const WVColor& color,
                         int width, int style) const {
    if (!m_painter || points.size() < 2)
        return;
    // One polygon for every call: a bus zoomed out has thousands of outlines.
    m_polygon.resize(static_cast<qsizetype>(points.size()));
    QPoint* out = m_polygon.data();
    for (const WVPoint& p : points)
        *out++ = QPoint(originX() + p.x, originY() + p.y);
    setPen(color, width, style);
    if (closed)
        m_painter->drawPolygon(m_polygon);
    else
        m_painter->drawPolyline(m_polygon);
}

void QtPainter::drawPolyline(const std::vector<WVPoint>& points, const WVColor& color, int width,
                             int style) const {
    polyline(points, false, color, width, style);
}

void QtPainter::drawPolygon(const std::vector<WVPoint>& points, const WVColor& color, int width,
                            int style) const {
    polyline(points, true, color, width, style);
}

void QtPainter::drawText(int x, int y, const char* text, const WVColor& color) const {
    if (!m_painter || !text || !*text)
        return;
    setTextPen(color);
    m_painter->drawText(originX() + x, originY() + y, QString::fromUtf8(text));
}

void QtPainter::drawTextMiddle(int x, int y, const char* text, const WVColor& color,
                               bool bold) const {
    if (!m_painter || !text || !*text)
        return;
    if (bold)
        m_painter->setFont(m_bold);
    setTextPen(color);
    // The baseline as for drawText; a laid-out text is placed by its top.
    const int baseline = originY() + y + (m_metrics.ascent() - m_metrics.descent()) / 2;
    m_painter->drawStaticText(QPointF(originX() + x, baseline - m_ascent),
                              laidOutTexts().get(text, bold));
    if (bold)
        m_painter->setFont(m_font);
}

void QtPainter::drawRect(int x, int y, int w, int h, const WVColor& color, int mode) const {
    if (!m_painter || (w <= 0 && h <= 0))
        return;
    const QRect rect(originX() + x, originY() + y, std::max(w, 1), std::max(h, 1));
    if (mode == 2) {
        // A value box: many values in too short a time; filled and outlined.
        QColor fill = qcolor(color);
        fill.setAlpha(110);
        m_painter->fillRect(rect, fill);
        if (color.getAlpha() == 255 && dashesOf(1).empty()) {
            // A solid outline is four filled edges, the same pixels as a
            // stroke around the rectangle (which covers one more column and
            // row), drawn much faster: a bus zoomed out is mostly boxes.
            const int l = rect.left(), t = rect.top(), r = l + rect.width(), b = t + rect.height();
            const QColor edge = qcolor(color);
            m_painter->fillRect(QRect(l, t, r - l + 1, 1), edge);
            m_painter->fillRect(QRect(l, b, r - l + 1, 1), edge);
            m_painter->fillRect(QRect(l, t + 1, 1, b - t - 1), edge);
            m_painter->fillRect(QRect(r, t + 1, 1, b - t - 1), edge);
            return;
        }
        setPen(color, 1, 1);
        m_painter->setBrush(Qt::NoBrush);
        m_painter->drawRect(rect);
        return;
    }
    if (w > 0 && h > 0)
        m_painter->fillRect(QRect(originX() + x, originY() + y, w, h), qcolor(color));
}

void QtPainter::setClip(int x, int y, int w, int h) const {
    if (!m_painter)
        return;
    if (w < 0)
        m_painter->setClipping(false);
    else
        m_painter->setClipRect(x, y, w, h);
}

}  // namespace Oskview
