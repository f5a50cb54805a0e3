/*
 * Holds the part of the wave view's painters that every front end shares: fitting a value into a
 * bus segment, measuring text, choosing a line's dash pattern, and the view's colour tables. Text
 * is measured by counting UTF-8 characters and multiplying by the fixed character width of a
 * monospaced font. Both fitting and measuring first pass the text through shownText, so they count
 * the same characters that are drawn. The row origin and the line style are mutable state: the
 * view sets them between calls, and derived painters read them.
 */
#include "ViewPainter.h"

#include <algorithm>

using Osk_Model::WVColor;

namespace Waveview {

namespace {

bool isLeadByte(char c) {
    // A byte of the form 10xxxxxx continues a character. Every other byte, ASCII included, starts
    // a new one.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The number of characters of UTF-8 text (continuation bytes not counted).
int charCount(const char* text) {
    int n = 0;
    for (const char* p = text; *p; ++p)
        if (isLeadByte(*p))
            ++n;
    return n;
}

// The bytes of the first n characters of UTF-8 text.
std::size_t firstChars(const std::string& text, int n) {
    std::size_t end = 0;
    // Stops at the lead byte of character n+1, so the continuation bytes of character n stay in.
    // For "aéb" (bytes a, C3, A9, b) with n 2, the byte 'b' makes i 3, and the function returns 3.
    for (int i = 0; end < text.size(); ++end)
        if (isLeadByte(text[end]) && ++i > n)
            break;
    return end;
}

}  // namespace

ViewPainter::ViewPainter(Tolvan::Radix defaultRadix)
    : m_defaultRadix(defaultRadix)
    , m_colors(Palette::waveColors()) {
}

void ViewPainter::setRowOrigin(int x, int y) const {
    m_originX = x;
    m_originY = y;
}

void ViewPainter::drawTextInRect(int x, int y, int w, int h, const char* text,
                                 const WVColor& color) const {
    // Most segments of a zoomed-out bus have room for no character: they are
    // left before their text is looked at.
    const int width = charWidth();
    const int room = w / width;
    if (room < 1 || !text || !*text)
        return;
    std::string shown = shownText(text);
    const int n = charCount(shown.c_str());
    // One character of room fits only a one-character value. A longer value would shrink to a bare
    // ellipsis.
    if (room < 2 && n != 1)
        return;
    if (n > room) {
        // With room 4 and n 6, three characters are kept, and the ellipsis makes the fourth.
        shown.resize(firstChars(shown, room - 1));
        shown += "\xE2\x80\xA6";  // an ellipsis
    }
    // Centres the characters actually shown: with w 50, width 8 and n 3, the text starts 13 pixels
    // in.
    const int left = x + std::max(0, (w - std::min(n, room) * width) / 2);
    drawTextMiddle(left, y + h / 2, shown.c_str(), color, false);
}

int ViewPainter::getTextWidth(const char* text) const {
    return text ? charCount(shownText(text).c_str()) * charWidth() : 0;
}

const std::vector<double>& ViewPainter::dashesOf(int style) const {
    static const std::vector<double> kSolid;
    static const std::vector<double> kWeak = {2.0, 2.0};
    static const std::vector<double> kDash = {6.0, 3.0};
    static const std::vector<double> kDot = {1.0, 2.0};
    // Checked before the row's line style, so a weak value ignores that style.
    if (style == 2)
        return kWeak;
    switch (m_lineStyle.getValue()) {
    case Osk_Model::WVLineStyle::Dash:
        return kDash;
    case Osk_Model::WVLineStyle::Dot:
        return kDot;
    default:
        return kSolid;
    }
}

Osk_Common::StringArray Palette::waveColors() {
    // By the renderer's indices: 4 text in bus segments, 10 signal, 12 "U",
    // 13 "X" and "W", 14 "Z", 15 "L" and "H", 16 "-".
    static const char* const kColors[] = {
        "255 255 255", "255 255 255", "255 255 255", "255 255 255",
        "235 235 235",  // 4
        "255 255 255", "255 255 255", "255 255 255", "255 255 255", "255 255 255",
        "80 220 80",  // 10
        "255 255 255",
        "255 150 40",   // 12
        "255 70 70",    // 13
        "90 160 255",   // 14
        "150 210 150",  // 15
        "170 170 170",  // 16
    };
    Osk_Common::StringArray colors;
    // The array's order is the index order that the renderer uses.
    for (const char* c : kColors)
        colors.add(c);
    return colors;
}

const WVColor Palette::kBackground(0, 0, 0, 255);
const WVColor Palette::kPanel(28, 30, 34, 255);
const WVColor Palette::kPanelAlt(36, 38, 43, 255);
const WVColor Palette::kSelection(40, 70, 120, 255);
const WVColor Palette::kText(225, 225, 225, 255);
const WVColor Palette::kDimText(150, 150, 150, 255);
const WVColor Palette::kGrid(45, 45, 45, 255);
const WVColor Palette::kRuler(200, 200, 200, 255);
const WVColor Palette::kCursor(255, 230, 60, 255);
const WVColor Palette::kMarker(80, 200, 255, 255);
const WVColor Palette::kMeasure(255, 140, 220, 255);

}  // namespace Waveview
