#include "OskwavePainter.h"

#include <Kiv/Excerpt.h>
#include <Kiv/ReplacingFile.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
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

void putBigEndian(unsigned char* out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

// A PNG chunk: its length, type, data and the checksum of type and data.
bool writeChunk(std::FILE* out, const char (&type)[5], const unsigned char* data, std::size_t n) {
    unsigned char head[8];
    putBigEndian(head, static_cast<uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, head + 4, 4);
    if (n)
        crc = crc32(crc, data, static_cast<uInt>(n));
    unsigned char tail[4];
    putBigEndian(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head, 1, 8, out) == 8 && (n == 0 || std::fwrite(data, 1, n, out) == n) &&
           std::fwrite(tail, 1, 4, out) == 4;
}

// Rows [first, last) of the picture, each a filter byte (none) and its RGB
// pixels, compressed as one piece of a deflate stream: the last piece ends the
// stream, any other ends on a byte boundary so that the next one follows.
struct Stripe {
    int first = 0, last = 0;
    std::vector<unsigned char> bytes;
    uLong adler = 1;  // of the rows as compressed
    bool ok = false;
};

void compressStripe(const unsigned char* data, int width, int stride, bool ends, Stripe& s) {
    z_stream z{};
    // zlib's level 3: a wave picture is mostly runs of one colour, and rows without
    // filters compress about as small as with the best filter of each row, in a third
    // of the time.
    if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    std::vector<unsigned char> row(rowBytes, 0);
    std::size_t used = 0;
    int result = Z_OK;
    for (int y = s.first; y < s.last && result != Z_STREAM_ERROR; ++y) {
        // A pixel of the surface is 0xXXRRGGBB in the machine's own order.
        const auto* pixels =
            reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[1 + 3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
            row[2 + 3 * x] = static_cast<unsigned char>(pixels[x] >> 8);
            row[3 + 3 * x] = static_cast<unsigned char>(pixels[x]);
        }
        s.adler = adler32(s.adler, row.data(), static_cast<uInt>(rowBytes));
        const int flush = y + 1 < s.last ? Z_NO_FLUSH : ends ? Z_FINISH : Z_SYNC_FLUSH;
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowBytes);
        do {
            if (s.bytes.size() - used < rowBytes + 64)
                s.bytes.resize(std::max<std::size_t>(2 * s.bytes.size(), used + 2 * rowBytes + 64));
            z.next_out = s.bytes.data() + used;
            z.avail_out = static_cast<uInt>(s.bytes.size() - used);
            result = deflate(&z, flush);
            used = s.bytes.size() - z.avail_out;
        } while (result != Z_STREAM_ERROR &&
                 (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END)));
    }
    deflateEnd(&z);
    s.bytes.resize(used);
    s.ok = result != Z_STREAM_ERROR;
}

// Writes the picture of an RGB24 surface as an 8-bit RGB PNG. A thousand-row
// picture is a hundred megabytes of pixels: its rows are cut into stripes,
// each converted and compressed on a thread of its own, and the pieces follow
// one another in one stream, their checksums combined.
bool writePng(std::FILE* out, const unsigned char* data, int width, int height, int stride) {
    constexpr std::size_t kStripePixels = 1u << 20;  // a smaller picture is one stripe
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const int stripes =
        pixels < kStripePixels
            ? 1
            : std::min(height,
                       static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)));
    std::vector<Stripe> parts(static_cast<std::size_t>(stripes));
    for (int i = 0; i < stripes; ++i) {
        parts[i].first = static_cast<int>(static_cast<int64_t>(height) * i / stripes);
        parts[i].last = static_cast<int>(static_cast<int64_t>(height) * (i + 1) / stripes);
    }
    std::vector<std::thread> threads;
    for (int i = 1; i < stripes; ++i) {
        Stripe& stripe = parts[i];
        const bool ends = i + 1 == stripes;
        try {
            threads.emplace_back(
                [=, &stripe] { compressStripe(data, width, stride, ends, stripe); });
        } catch (const std::system_error&) {  // no thread to be had: here, after the first
        }
    }
    compressStripe(data, width, stride, stripes == 1, parts[0]);
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 1 + static_cast<int>(threads.size()); i < stripes; ++i)
        compressStripe(data, width, stride, i + 1 == stripes, parts[i]);

    uLong adler = parts[0].adler;
    for (int i = 1; i < stripes; ++i) {
        const auto rows = static_cast<z_off_t>(parts[i].last - parts[i].first);
        adler =
            adler32_combine(adler, parts[i].adler, rows * (1 + 3 * static_cast<z_off_t>(width)));
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[13];
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;                                     // bits a sample
    header[9] = 2;                                     // RGB
    header[10] = header[11] = header[12] = 0;          // deflate, no filters chosen, not interlaced
    const unsigned char zlibHeader[2] = {0x78, 0x5E};  // deflate, 32 KB window, level 3
    unsigned char trailer[4];
    putBigEndian(trailer, static_cast<uint32_t>(adler));
    if (std::fwrite(kSignature, 1, 8, out) != 8 || !writeChunk(out, "IHDR", header, 13) ||
        !writeChunk(out, "IDAT", zlibHeader, 2))
        return false;
    for (const Stripe& stripe : parts)
        if (!stripe.ok || !writeChunk(out, "IDAT", stripe.bytes.data(), stripe.bytes.size()))
            return false;
    return writeChunk(out, "IDAT", trailer, 4) && writeChunk(out, "IEND", nullptr, 0);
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
        errno = 0;
        if (!writePng(file.stream(), data, cairo_image_surface_get_width(m_surface),
                      cairo_image_surface_get_height(m_surface),
                      cairo_image_surface_get_stride(m_surface)) ||
            std::fflush(file.stream()) != 0 || std::ferror(file.stream())) {
            reason = std::strerror(errno ? errno : EIO);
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
