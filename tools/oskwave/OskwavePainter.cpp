#include "OskwavePainter.h"

#include <Kiv/Excerpt.h>
#include <Kiv/ReplacingFile.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using Osk_Model::WVColor;
using Osk_Model::WVPoint;

namespace Oskwave {

namespace {

// A monospaced font: every character has the same width, so a text is measured
// by counting, and bus values of equal length line up.
constexpr char kFont[] = "DejaVu Sans Mono 8";
constexpr std::size_t kHugePage = 2u << 20;

std::string lowerExtension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

PangoLayout* makeLayout(cairo_t* cr, bool bold) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kFont);
    if (bold)
        pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    return layout;
}

}  // namespace

bool CairoPainter::formatOf(const std::string& path, Format& format) {
    const std::string ext = lowerExtension(path);
    if (ext == ".png")
        format = Format::Png;
    else if (ext == ".svg")
        format = Format::Svg;
    else if (ext == ".pdf")
        format = Format::Pdf;
    else
        return false;
    return true;
}

namespace {

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    auto* file = static_cast<Kiv::ReplacingFile*>(closure);
    if (!file->isOpen() || std::fwrite(data, 1, length, file->stream()) != length)
        return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
}

// libpng's errors come back to writePng by a long jump; its message waits in
// the buffer given as the error pointer.
constexpr std::size_t kPngMessage = 256;
void pngError(png_structp png, png_const_charp message) {
    if (auto* text = static_cast<char*>(png_get_error_ptr(png)))
        std::snprintf(text, kPngMessage, "%s", message);
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {
}

// Writes the picture of an RGB24 surface. A wave picture is mostly runs of one
// colour: zlib's level 3 without row filters gives a file about as small as
// cairo's own writer (level 6 with filters tried on every row) in a third of
// the time, which counts for a design of a thousand rows. Nothing between the
// jump's target and its sources needs a destructor: `row` is the caller's.
bool writePng(std::FILE* out, const unsigned char* data, int width, int height, int stride,
              unsigned char* row, char* message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // A pixel of the surface is 0xXXRRGGBB in the machine's own order.
        const auto* pixels =
            reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

CairoPainter::CairoPainter(Format format, const std::string& path, int width, int height,
                           Tolvan::Radix defaultRadix)
    : ViewPainter(defaultRadix)
    , m_format(format)
    , m_path(path) {
    if (format != Format::Png) {
        // A page is written as it is drawn, beside the old picture; it takes the old one's
        // place only when complete.
        m_file = std::make_unique<Kiv::ReplacingFile>(path);
        m_openError = m_file->isOpen() ? 0 : errno;
    }
    switch (format) {
    case Format::Png: {
        // A picture of a thousand rows takes a hundred megabytes. Mapped in
        // huge pages where the system gives them, it is faulted in 2 MB at a
        // time, not 4 KB: a grid line down the picture touches every page,
        // and faulting them one by one took a third of the drawing.
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
        const std::size_t bytes =
            stride > 0 && height > 0 ? static_cast<std::size_t>(stride) * height : 0;
        if (bytes >= kHugePage) {
            const std::size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            void* p =
                ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
                ::madvise(p, mapped, MADV_HUGEPAGE);
#endif
                m_pixels = p;
                m_pixelBytes = mapped;
            }
        }
        // Both start cleared: black in RGB24.
        m_surface =
            m_pixels
                ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(m_pixels),
                                                      CAIRO_FORMAT_RGB24, width, height, stride)
                : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        m_blank = true;
        break;
    }
    case Format::Svg:
        m_surface = cairo_svg_surface_create_for_stream(writeToFile, m_file.get(), width, height);
        break;
    case Format::Pdf:
        m_surface = cairo_pdf_surface_create_for_stream(writeToFile, m_file.get(), width, height);
        break;
    }
    m_cr = cairo_create(m_surface);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
    m_layout = makeLayout(m_cr, false);
    m_boldLayout = makeLayout(m_cr, true);
    pango_layout_set_text(m_layout, "0123456789", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(m_layout, &w, &h);
    m_charWidth = std::max(1, (w + 5) / 10);
}

CairoPainter::~CairoPainter() {
    // An SVG or PDF page that was never finished leaves no file behind: the file it
    // was written to is discarded with m_file.
    if (m_boldLayout)
        g_object_unref(m_boldLayout);
    if (m_layout)
        g_object_unref(m_layout);
    if (m_cr)
        cairo_destroy(m_cr);
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_pixels)
        ::munmap(m_pixels, m_pixelBytes);
}

bool CairoPainter::finish(std::string& reason) {
    cairo_surface_flush(m_surface);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (m_format == Format::Png) {
        // Beside the old picture and in its place only when complete, as SVG and PDF.
        Kiv::ReplacingFile file(m_path);
        if (!file.isOpen()) {
            reason = std::strerror(errno);
            return false;
        }
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        if (!data) {  // a picture too large to be made
            reason = cairo_status_to_string(cairo_surface_status(m_surface));
            return false;
        }
        const int width = cairo_image_surface_get_width(m_surface);
        std::vector<unsigned char> row(3 * static_cast<std::size_t>(width));
        char message[kPngMessage] = "";
        errno = 0;
        if (!writePng(file.stream(), data, width, cairo_image_surface_get_height(m_surface),
                      cairo_image_surface_get_stride(m_surface), row.data(), message) ||
            std::fflush(file.stream()) != 0 || std::ferror(file.stream())) {
            reason = message[0] ? message : std::strerror(errno ? errno : EIO);
            return false;
        }
        if (!file.commit())
            status = CAIRO_STATUS_WRITE_ERROR;
    } else {
        if (m_openError != 0) {
            reason = std::strerror(m_openError);
            return false;
        }
        cairo_show_page(m_cr);
        cairo_surface_finish(m_surface);
        status = cairo_surface_status(m_surface);
        if (status == CAIRO_STATUS_SUCCESS && cairo_status(m_cr) == CAIRO_STATUS_SUCCESS &&
            !m_file->commit())
            status = CAIRO_STATUS_WRITE_ERROR;
    }
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_status(m_cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        reason = cairo_status_to_string(status);
        return false;
    }
    return true;
}

void CairoPainter::setColor(const WVColor& color) const {
    cairo_set_source_rgba(m_cr, color.getRed() / 255.0, color.getGreen() / 255.0,
                          color.getBlue() / 255.0, color.getAlpha() / 255.0);
}

void CairoPainter::stroke(const WVColor& color, int width, int style) const {
    setColor(color);
    cairo_set_line_width(m_cr, width >= 2 ? 2.0 : 1.0);
    const std::vector<double>& dashes = dashesOf(style);
    cairo_set_dash(m_cr, dashes.data(), static_cast<int>(dashes.size()), 0.0);
    cairo_stroke(m_cr);
}

// Integer pixel coordinates are the centres of pixels: half a pixel in keeps
// one-pixel lines sharp.
void CairoPainter::path(const std::vector<WVPoint>& points) const {
    bool first = true;
    for (const WVPoint& p : points) {
        const double x = originX() + p.x + 0.5, y = originY() + p.y + 0.5;
        if (first)
            cairo_move_to(m_cr, x, y);
        else
            cairo_line_to(m_cr, x, y);
        first = false;
    }
}

void CairoPainter::drawLine(int x1, int y1, int x2, int y2, const WVColor& color, int width,
                            int style) const {
    drawn();
    cairo_move_to(m_cr, originX() + x1 + 0.5, originY() + y1 + 0.5);
    cairo_line_to(m_cr, originX() + x2 + 0.5, originY() + y2 + 0.5);
    stroke(color, width, style);
}

void CairoPainter::drawPolyline(const std::vector<WVPoint>& points, const WVColor& color, int width,
                                int style) const {
    drawn();
    if (points.size() < 2)
        return;
    path(points);
    stroke(color, width, style);
}

void CairoPainter::drawPolygon(const std::vector<WVPoint>& points, const WVColor& color, int width,
                               int style) const {
    drawn();
    if (points.size() < 2)
        return;
    path(points);
    cairo_close_path(m_cr);
    stroke(color, width, style);
}

void CairoPainter::drawText(int x, int y, const char* text, const WVColor& color) const {
    drawn();
    if (!text || !*text)
        return;
    // Pango takes valid UTF-8 only; names and values from a file are shown as on a terminal.
    pango_layout_set_text(m_layout, Kiv::printable(text).c_str(), -1);
    const int baseline = pango_layout_get_baseline(m_layout) / PANGO_SCALE;
    setColor(color);
    cairo_move_to(m_cr, originX() + x, originY() + y - baseline);
    pango_cairo_show_layout(m_cr, m_layout);
}

void CairoPainter::drawTextMiddle(int x, int y, const char* text, const WVColor& color,
                                  bool bold) const {
    drawn();
    if (!text || !*text)
        return;
    PangoLayout* layout = bold ? m_boldLayout : m_layout;
    pango_layout_set_text(layout, Kiv::printable(text).c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    setColor(color);
    cairo_move_to(m_cr, originX() + x, originY() + y - logical.height / 2);
    pango_cairo_show_layout(m_cr, layout);
}

void CairoPainter::drawRect(int x, int y, int w, int h, const WVColor& color, int mode) const {
    if (w <= 0 && h <= 0)
        return;
    setColor(color);
    if (mode == 2) {
        drawn();
        // A value box: many values in too short a time; filled and outlined.
        cairo_rectangle(m_cr, originX() + x + 0.5, originY() + y + 0.5, std::max(w, 1),
                        std::max(h, 1));
        cairo_save(m_cr);
        WVColor fill = color;
        fill.setAlpha(110);
        setColor(fill);
        cairo_fill_preserve(m_cr);
        cairo_restore(m_cr);
        stroke(color, 1, 1);
        return;
    }
    const std::array<int, 4> box{originX() + x, originY() + y, std::max(w, 0), std::max(h, 0)};
    if (m_blank) {
        const auto overlaps = [&box](const std::array<int, 4>& o) {
            return box[0] < o[0] + o[2] && o[0] < box[0] + box[2] && box[1] < o[1] + o[3] &&
                   o[1] < box[1] + box[3];
        };
        if (color.getRed() == 0 && color.getGreen() == 0 && color.getBlue() == 0 &&
            color.getAlpha() == 255 && std::none_of(m_filled.begin(), m_filled.end(), overlaps))
            return;  // black on black
        if (m_filled.size() < 64)
            m_filled.push_back(box);
        else
            drawn();
    }
    cairo_rectangle(m_cr, box[0], box[1], box[2], box[3]);
    cairo_fill(m_cr);
}

void CairoPainter::setClip(int x, int y, int w, int h) const {
    cairo_reset_clip(m_cr);
    if (w < 0)
        return;
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_clip(m_cr);
}

int CairoPainter::charWidth() const {
    return m_charWidth;
}

std::string CairoPainter::shownText(const char* text) const {
    // Pango takes valid UTF-8 only; names and values from a file are shown as on a terminal.
    return Kiv::printable(text);
}

}  // namespace Oskwave
