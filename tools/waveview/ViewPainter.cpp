#include "ViewPainter.h"

using Osk_Model::WVColor;

namespace Waveview {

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
