#pragma once
// The painter of oskwave's wave view: the view layer's painter on a cairo
// surface (text laid out with pango). The same painter writes PNG, SVG and PDF.

#include <ViewPainter.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;

namespace Kiv {
class ReplacingFile;
}

namespace Oskwave {

class PngStream;
using Waveview::Palette;
using Waveview::ViewPainter;

// Draws on one cairo surface: a PNG image, or an SVG or PDF page.
class CairoPainter : public ViewPainter {
public:
    enum class Format { Png, Svg, Pdf };

    // The output format from the path's extension; false when it is none of
    // ".png", ".svg", ".pdf".
    static bool formatOf(const std::string& path, Format& format);

    // A surface of that size; an SVG or PDF surface writes as it goes, to a file that has
    // no name until finish (see Kiv::ReplacingFile). A PNG `inBands` is drawn a band of
    // rows at a time (see beginBand), each compressed while the next is drawn: a
    // thousand-row picture takes a hundred megabytes at once.
    CairoPainter(Format format, const std::string& path, int width, int height,
                 Tolvan::Radix defaultRadix, bool inBands = false);
    ~CairoPainter() override;
    CairoPainter(const CairoPainter&) = delete;
    CairoPainter& operator=(const CairoPainter&) = delete;

    // The rows of a band: the whole picture but for a PNG drawn in bands.
    int bandHeight() const { return m_band; }
    // Drawing in bands goes from the top: beginBand(top), everything in picture
    // rows [top, top + bandHeight()) drawn in the picture's coordinates, then
    // endBand(). Nothing to do for a picture of one band.
    void beginBand(int top);
    void endBand();

    // Writes the picture; false with a reason when the file cannot be written.
    // SVG and PDF pages take the path's name here; a painter destroyed unfinished leaves
    // the old file as it was.
    bool finish(std::string& reason);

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
    int charWidth() const override;
    void drawTextMiddle(int x, int y, const char* text, const Osk_Model::WVColor& color,
                        bool bold) const override;

protected:
    std::string shownText(const char* text) const override;

private:
    void setColor(const Osk_Model::WVColor& color) const;
    void stroke(const Osk_Model::WVColor& color, int width, int style) const;
    void path(const std::vector<Osk_Model::WVPoint>& points) const;
    // Notes a drawing other than a plain rectangle: the surface is no longer
    // black but where rectangles were filled.
    void drawn() const {
        m_blank = false;
        m_filled.clear();
    }

    Format m_format;
    std::string m_path;
    cairo_surface_t* m_surface = nullptr;        // owned
    cairo_t* m_cr = nullptr;                     // owned
    PangoLayout* m_layout = nullptr;             // owned; one layout for every text
    PangoLayout* m_boldLayout = nullptr;         // owned
    int m_charWidth = 7;                         // pixels: of an average character
    std::unique_ptr<Kiv::ReplacingFile> m_file;  // SVG and PDF: where the page goes
    int m_openError = 0;                         // errno when m_file could not be opened
    // A new image is black: until something else is drawn, the rectangles
    // filled on it (x, y, w, h), so that black need not be filled again where
    // none of them lies. A thousand-row picture is mostly black background.
    int m_width = 0, m_height = 0;
    int m_band = 0;                      // rows of the surface
    int m_bandTop = 0;                   // picture row of its first
    int m_rowsDrawn = 0;                 // rows of the bands ended
    std::unique_ptr<PngStream> m_bands;  // a PNG in bands: those drawn
    mutable bool m_blank = false;
    mutable std::vector<std::array<int, 4>> m_filled;
};

}  // namespace Oskwave
