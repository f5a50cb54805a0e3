#pragma once
// The painter of oskwave's wave view: the view layer's painter on a cairo
// surface (text laid out with pango). The same painter writes PNG, SVG and PDF.

#include <ViewPainter.h>

#include <cairo.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    // The glyphs pango lays printable ASCII out with, each on its own at one
    // advance, in a font that neither joins nor kerns them: text of those
    // characters is drawn as glyphs straight away, without laying it out (a
    // thousand-row picture has thousands of names and values).
    struct AsciiGlyphs {
        static constexpr char kFirst = ' ', kLast = '~';
        struct FontRelease {
            void operator()(cairo_scaled_font_t* font) const;
        };
        std::unique_ptr<cairo_scaled_font_t, FontRelease> font;  // none: lay text out
        unsigned long glyph[kLast - kFirst + 1] = {};
        int advance = 0;                                   // pango units
        int baseline = 0;                                  // pango units, from the top of the line
        int height = 0;                                    // pixels: of the line
        std::unordered_map<uint32_t, unsigned long> more;  // other characters: 0 when laid out
        static AsciiGlyphs of(PangoLayout* layout);
    };
    // The glyph of character `c` in text drawn as glyphs; 0 when it is laid out.
    unsigned long glyphOf(int bold, uint32_t c) const;
    // Draws `text` with its top left at (x, y) as glyphs; false, drawing
    // nothing, when a character of it is laid out.
    bool showGlyphs(int bold, double x, double top, const std::string& text) const;
    // Fills a box of whole pixels, in the picture's coordinates: on a picture,
    // straight into its pixels, blended as cairo blends (a thousand-row picture
    // has tens of thousands of small boxes and lines, each a cairo fill of its
    // own otherwise).
    void fillBox(int x, int y, int w, int h, const Osk_Model::WVColor& color) const;
    // Line caps and joins of a new context.
    void setUp() const;
    void setColor(const Osk_Model::WVColor& color) const;
    void stroke(const Osk_Model::WVColor& color, int width, int style) const;
    void path(const std::vector<Osk_Model::WVPoint>& points) const;
    // Whether a line of that colour, width and style covers whole pixels: a
    // solid, opaque line one pixel wide, filled as rectangles (cairo fills
    // those fast) to the same pixels as stroked.
    bool onWholePixels(const Osk_Model::WVColor& color, int width, int style) const;
    // Fills the pixels of a line through `points`, each segment upright or level;
    // false, drawing nothing, for a slanted segment or a single point.
    bool fillSegments(const std::vector<Osk_Model::WVPoint>& points,
                      const Osk_Model::WVColor& color) const;
    // Notes a drawing other than a plain rectangle: the surface is no longer
    // black but where rectangles were filled.
    void drawn() const {
        m_blank = false;
        m_filled.clear();
    }

    Format m_format;
    std::string m_path;
    cairo_surface_t* m_surface = nullptr;  // owned
    cairo_t* m_cr = nullptr;               // owned
    PangoLayout* m_layout = nullptr;       // owned; one layout for every text
    PangoLayout* m_boldLayout = nullptr;   // owned
    int m_charWidth = 7;                   // pixels: of an average character
    mutable AsciiGlyphs m_glyphs[2];       // PNG: of m_layout, m_boldLayout
    mutable std::vector<cairo_glyph_t> m_glyphRun;
    std::unique_ptr<Kiv::ReplacingFile> m_file;  // SVG and PDF: where the page goes
    int m_openError = 0;                         // errno when m_file could not be opened
    // A new image is black: until something else is drawn, the rectangles
    // filled on it (x, y, w, h), so that black need not be filled again where
    // none of them lies. A thousand-row picture is mostly black background.
    int m_width = 0, m_height = 0;
    int m_band = 0;                      // rows of the surface
    int m_bandTop = 0;                   // picture row of its first
    int m_rowsDrawn = 0;                 // rows of the bands ended
    bool m_bandOpen = false;             // begun, not ended: the surface's band is ours
    std::unique_ptr<PngStream> m_bands;  // a PNG in bands: those drawn
    mutable std::array<int, 4> m_clip{0, 0, -1, -1};  // x, y, w, h; w < 0: none
    mutable bool m_blank = false;
    mutable std::vector<std::array<int, 4>> m_filled;
};

}  // namespace Oskwave
