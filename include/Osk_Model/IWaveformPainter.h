#pragma once
// Drawing calls of the waveform renderer, implemented by the viewer.
// Coordinates are pixels in the row's own frame: x = 0 is the window's start
// time, y = 0 the row's top. The painter clips.

#include <Osk_Common/StringArray.h>
#include <Osk_Model/Export.h>
#include <Osk_Model/WVColor.h>
#include <Osk_Model/WVPoint.h>
#include <Tolvan/Value.h>

#include <vector>

namespace Osk_Model {

class OSK_MODEL_API IWaveformPainter {
public:
    // Where the next row is drawn, in the viewer's own frame; the renderer
    // does not call it.
    virtual void setRowOrigin(int x, int y) const {
        (void)x;
        (void)y;
    }
    // width: 1, or 2 when bold; style: 1 normal, 2 weak or don't-care.
    virtual void drawLine(int x1, int y1, int x2, int y2, const WVColor& color, int width,
                          int style) const = 0;
    virtual void drawPolyline(const std::vector<WVPoint>& points, const WVColor& color, int width,
                              int style) const = 0;
    virtual void drawPolygon(const std::vector<WVPoint>& points, const WVColor& color, int width,
                             int style) const = 0;
    // A value's text, inside a bus segment.
    virtual void drawTextInRect(int x, int y, int w, int h, const char* text,
                                const WVColor& color) const = 0;
    // The width in pixels of every character of a value's text, when
    // drawTextInRect shows whole characters of a monospaced font only: a
    // segment narrower than one character shows none, and the renderer reads
    // the texts of the wider segments alone (most of a zoomed-out bus is too
    // narrow). 0, the default: every segment is given its text.
    virtual int getValueCharWidth() const { return 0; }
    virtual void drawText(int x, int y, const char* text, const WVColor& color) const = 0;
    // mode 1: background and the area under a line; mode 2: value boxes.
    virtual void drawRect(int x, int y, int w, int h, const WVColor& color, int mode) const = 0;
    virtual bool isFillEnabled() const = 0;
    // Colour texts by index: 4 text in bus segments, 10 signal, 12 "U",
    // 13 "X" and "W", 14 "Z", 15 "L" and "H", 16 "-".
    virtual Osk_Common::StringArray getColors() const = 0;
    // The radix of bus values whose object has none.
    virtual Tolvan::Radix getDefaultRadix() const = 0;

protected:
    ~IWaveformPainter() = default;
};

}  // namespace Osk_Model
