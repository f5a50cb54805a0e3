// The window's painter draws some things its own faster way: value boxes'
// outlines as filled edges, texts laid out once and kept. Each must leave the
// pixels Qt's plain calls leave.

#include "OskviewPainter.h"

#include "OskviewFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using Osk_Model::WVColor;
using Oskview::QtPainter;

namespace {

// The picture both sides draw into. Every box below, shifted by the row origin (7, 9), lies inside
// it, including the one at x -3.
constexpr int kWidth = 120;
constexpr int kHeight = 40;

// Starts each picture from the same opaque background, so the painter's drawing and Qt's can be
// compared whole with QImage's ==.
QImage drawn(const std::function<void(QPainter&)>& draw) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    QPainter painter(&image);
    draw(painter);
    return image;
}

class OskviewPainterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OskTest::startApplication(); }
};

}  // namespace

// The expected box is Qt's fill of the rectangle in the colour at alpha 110, then a cosmetic
// (width 0) pen around it. For the Dash style that pen is dashed 6 on, 3 off.
TEST_F(OskviewPainterTest, ValueBoxesAreTheFillAndStrokeOfQt) {
    const WVColor color(80, 220, 80, 255);
    const struct {
        int x, y, w, h;
    } boxes[] = {{5, 3, 10, 14}, {5, 3, 1, 14}, {5, 3, 0, 14}, {0, 0, 2, 1}, {-3, 4, 7, 2}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) +
                     "x" + std::to_string(b.h));
        for (const auto& style : {Osk_Model::WVLineStyle(), Osk_Model::WVLineStyle("Dash")}) {
            const QImage ours = drawn([&](QPainter& p) {
                const QtPainter qt(&p, Tolvan::RadixHexadecimal);
                qt.setRowOrigin(7, 9);
                qt.setLineStyle(style);
                qt.drawRect(b.x, b.y, b.w, b.h, color, 2);
            });
            const QImage qts = drawn([&](QPainter& p) {
                // Sizes of 0 are drawn as 1: the box {5, 3, 0, 14} at origin (7, 9) becomes
                // QRect(12, 12, 1, 14).
                const QRect rect(7 + b.x, 9 + b.y, std::max(b.w, 1), std::max(b.h, 1));
                p.fillRect(rect, QColor(80, 220, 80, 110));
                QPen pen(QColor(80, 220, 80));
                pen.setWidth(0);
                if (style.getValue() == Osk_Model::WVLineStyle::Dash)
                    pen.setDashPattern({6.0, 3.0});
                p.setPen(pen);
                p.drawRect(rect);
            });
            EXPECT_TRUE(ours == qts);
        }
    }
}

// Text is placed from the row origin: drawTextMiddle at (3, 10) with origin (4, 6) puts it at x 7.
// Its baseline sits (ascent - descent)/2 below y 16, which centres it on that line. The regular
// font's metrics serve for bold too.
TEST_F(OskviewPainterTest, TextsKeptBetweenRepaintsSitWhereDrawnTextDoes) {
    const QFont font = QtPainter::viewFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    for (const char* text : {"u2[511:0]", "513,600 ns", "\xE2\x96\xB8 a1", "7F"}) {
        for (const bool isBold : {false, true}) {
            SCOPED_TRACE(std::string(text) + (isBold ? " bold" : ""));
            // Twice: the second time the text is the one kept.
            for (int i = 0; i < 2; ++i) {
                const QImage ours = drawn([&](QPainter& p) {
                    const QtPainter qt(&p, Tolvan::RadixHexadecimal);
                    qt.setRowOrigin(4, 6);
                    qt.drawTextMiddle(3, 10, text, WVColor(225, 225, 225, 255), isBold);
                });
                const QImage qts = drawn([&](QPainter& p) {
                    p.setFont(isBold ? bold : font);
                    p.setPen(QColor(225, 225, 225));
                    p.drawText(7, 16 + (metrics.ascent() - metrics.descent()) / 2,
                               QString::fromUtf8(text));
                });
                EXPECT_TRUE(ours == qts);
            }
        }
    }
}
