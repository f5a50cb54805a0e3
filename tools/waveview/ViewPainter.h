#pragma once
// What a front end supplies to draw a wave view: the renderer's drawing calls
// plus a row origin, clipping and text measurement, and the view's colours.

#include <Osk_Model/IWaveformPainter.h>
#include <Osk_Model/WVColor.h>

namespace Waveview {

// Coordinates of the renderer's calls are in the frame set by setRowOrigin;
// the view's own calls use the same frame.
class ViewPainter : public Osk_Model::IWaveformPainter {
public:
    virtual ~ViewPainter() = default;
    // Clip every later call to this rectangle of the picture (absolute pixels);
    // a negative width removes the clip.
    virtual void setClip(int x, int y, int w, int h) const = 0;
    // Width in pixels of a text in the view's font.
    virtual int getTextWidth(const char* text) const = 0;
    // Text whose left edge is at x and whose middle is at y.
    virtual void drawTextMiddle(int x, int y, const char* text, const Osk_Model::WVColor& color,
                                bool bold) const = 0;
};

// The colours of the view: the renderer's list (by index) and the view's own.
struct Palette {
    static Osk_Common::StringArray waveColors();
    static const Osk_Model::WVColor kBackground;  // wave area
    static const Osk_Model::WVColor kPanel;       // names and values columns
    static const Osk_Model::WVColor kPanelAlt;    // every second row of the columns
    static const Osk_Model::WVColor kSelection;   // names and values of selected rows
    static const Osk_Model::WVColor kText;
    static const Osk_Model::WVColor kDimText;
    static const Osk_Model::WVColor kGrid;
    static const Osk_Model::WVColor kRuler;
    static const Osk_Model::WVColor kCursor;
    static const Osk_Model::WVColor kMarker;
    static const Osk_Model::WVColor kMeasure;
};

}  // namespace Waveview
