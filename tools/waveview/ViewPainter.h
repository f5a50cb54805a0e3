#pragma once
// What a front end supplies to draw a wave view: the renderer's drawing calls
// plus a row origin, clipping and text measurement, and the view's colours.
// The base keeps what every painter shares: the origin, the colour list, the
// default radix, the line style of the row being drawn, and how a text is
// measured and fitted into a bus segment in the view's monospaced font.

#include <Osk_Model/IWaveformPainter.h>
#include <Osk_Model/WVColor.h>
#include <Osk_Model/WVLineStyle.h>

#include <string>
#include <vector>

namespace Waveview {

// Coordinates of the renderer's calls are in the frame set by setRowOrigin;
// the view's own calls use the same frame.
class ViewPainter : public Osk_Model::IWaveformPainter {
public:
    explicit ViewPainter(Tolvan::Radix defaultRadix);
    virtual ~ViewPainter() = default;

    void setRowOrigin(int x, int y) const override;
    bool isFillEnabled() const override { return true; }
    Osk_Common::StringArray getColors() const override { return m_colors; }
    Tolvan::Radix getDefaultRadix() const override { return m_defaultRadix; }

    // The line style of the object whose row is drawn next; lines drawn
    // afterwards follow it until another is set (the view sets Solid again
    // after the row's waveform).
    virtual void setLineStyle(const Osk_Model::WVLineStyle& style) const { m_lineStyle = style; }
    const Osk_Model::WVLineStyle& getLineStyle() const { return m_lineStyle; }
    // The dashes of a line of the renderer's style code (1 normal, 2 weak) in
    // the current line style: lengths in pixels, drawn and left out in turn;
    // empty for a solid line. A weak value keeps its own short dashes in every
    // line style, so that it stays told apart from a strong one.
    const std::vector<double>& dashesOf(int style) const;

    // A value's text in a bus segment: whole characters only, centred; a value
    // too long for its segment ends in an ellipsis, and a segment narrower than
    // two characters shows none (one, for a value of one character).
    void drawTextInRect(int x, int y, int w, int h, const char* text,
                        const Osk_Model::WVColor& color) const override;
    int getValueCharWidth() const override { return charWidth(); }

    // Clip every later call to this rectangle of the picture (absolute pixels);
    // a negative width removes the clip.
    virtual void setClip(int x, int y, int w, int h) const = 0;
    // Width in pixels of a text in the view's font.
    virtual int getTextWidth(const char* text) const;
    // Width in pixels of every character of the view's font: it is monospaced,
    // so that a text is measured by counting and bus values line up.
    virtual int charWidth() const = 0;
    // Text whose left edge is at x and whose middle is at y.
    virtual void drawTextMiddle(int x, int y, const char* text, const Osk_Model::WVColor& color,
                                bool bold) const = 0;

protected:
    int originX() const { return m_originX; }
    int originY() const { return m_originY; }
    // The text as this painter shows it, when that is not the text itself
    // (bytes made printable); measuring and fitting count its characters.
    virtual std::string shownText(const char* text) const { return text; }

private:
    Tolvan::Radix m_defaultRadix;
    Osk_Common::StringArray m_colors;
    mutable int m_originX = 0;
    mutable int m_originY = 0;
    mutable Osk_Model::WVLineStyle m_lineStyle;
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
