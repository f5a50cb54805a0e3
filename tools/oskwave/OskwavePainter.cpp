#include "OskwavePainter.h"

#include <Kiv/Excerpt.h>
#include <Kiv/ReplacingFile.h>
#include <Osk_Common/ThreadSafety.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Compresses rows of XRGB pixels, each as a filter byte (none) and its RGB
// pixels, into a piece of a deflate stream that ends on a byte boundary, so
// that the next piece follows; `adler` is the checksum of the rows so made.
bool compressRows(const unsigned char* pixels, int rows, int stride, int width,
                  std::vector<unsigned char>& bytes, uLong& adler) {
    z_stream z{};
    // zlib's level 3: a wave picture is mostly runs of one colour, and rows without
    // filters compress about as small as with the best filter of each row, in a third
    // of the time.
    if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    std::vector<unsigned char> row(rowBytes, 0);
    std::size_t used = 0;
    int result = Z_OK;
    adler = adler32(0L, nullptr, 0);
    for (int y = 0; y < rows && result != Z_STREAM_ERROR; ++y) {
        // A pixel of the surface is 0xXXRRGGBB in the machine's own order.
        const auto* line =
            reinterpret_cast<const uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[1 + 3 * x] = static_cast<unsigned char>(line[x] >> 16);
            row[2 + 3 * x] = static_cast<unsigned char>(line[x] >> 8);
            row[3 + 3 * x] = static_cast<unsigned char>(line[x]);
        }
        adler = adler32(adler, row.data(), static_cast<uInt>(rowBytes));
        const int flush = y + 1 < rows ? Z_NO_FLUSH : Z_SYNC_FLUSH;
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowBytes);
        do {
            if (bytes.size() - used < rowBytes + 64)
                bytes.resize(std::max<std::size_t>(2 * bytes.size(), used + 2 * rowBytes + 64));
            z.next_out = bytes.data() + used;
            z.avail_out = static_cast<uInt>(bytes.size() - used);
            result = deflate(&z, flush);
            used = bytes.size() - z.avail_out;
        } while (result != Z_STREAM_ERROR && z.avail_out == 0);
    }
    deflateEnd(&z);
    bytes.resize(used);
    return result != Z_STREAM_ERROR;
}

}  // namespace

// The pixels of a PNG, compressed as they come, a piece at a time, on threads
// of their own: a thousand-row picture is a hundred megabytes of pixels. The
// pieces follow one another in one stream, their checksums combined.
class PngStream {
public:
    PngStream(int width, int height)
        : m_width(width)
        , m_height(height) {
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        try {
            for (unsigned i = 0; i < threads; ++i)
                m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {  // no thread to be had: write() compresses
        }
    }
    ~PngStream() {
        {
            Osk_Common::LockGuard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // The next rows of the picture, from the top. With `copy` the pixels are
    // copied now (the caller draws the next band over them); else they are
    // read until write() returns. Waits while a few copies wait already.
    void add(const unsigned char* pixels, int rows, int stride, bool copy) {
        auto piece = std::make_unique<Piece>();
        piece->rows = rows;
        piece->stride = stride;
        piece->pixels = pixels;
        if (copy) {
            {
                Osk_Common::UniqueLock lock(m_mutex);
                lock.wait(m_changed, [&]() OSK_REQUIRES(m_mutex) {
                    return m_threads.empty() || m_pieces.size() - m_done <= m_threads.size();
                });
                // A copy a thread is done with: its pages are there already.
                if (!m_spare.empty()) {
                    piece->copy = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            piece->copy.assign(pixels, pixels + static_cast<std::size_t>(rows) * stride);
            piece->pixels = piece->copy.data();
        }
        Osk_Common::LockGuard lock(m_mutex);
        m_pieces.push_back(std::move(piece));
        m_changed.notify_all();
    }

    // Waits for every piece and writes the file; false when it cannot.
    bool write(std::FILE* out) {
        Osk_Common::UniqueLock lock(m_mutex);
        lock.wait(m_changed, [&]() OSK_REQUIRES(m_mutex) {
            return m_threads.empty() || m_done == m_pieces.size();
        });
        for (auto& piece : m_pieces)  // no thread took them
            if (!piece->finished)
                piece->ok = compressRows(piece->pixels, piece->rows, piece->stride, m_width,
                                         piece->bytes, piece->adler);
        uLong adler = adler32(0L, nullptr, 0);
        const auto rowBytes = 1 + 3 * static_cast<z_off_t>(m_width);
        for (const auto& piece : m_pieces)
            adler = adler32_combine(adler, piece->adler, piece->rows * rowBytes);
        static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        unsigned char header[13];
        putBigEndian(header, static_cast<uint32_t>(m_width));
        putBigEndian(header + 4, static_cast<uint32_t>(m_height));
        header[8] = 8;                             // bits a sample
        header[9] = 2;                             // RGB
        header[10] = header[11] = header[12] = 0;  // deflate, no filters chosen, not interlaced
        const unsigned char zlibHeader[2] = {0x78, 0x5E};  // deflate, 32 KB window, level 3
        // An empty last block ends the stream; then the checksum.
        unsigned char end[6] = {0x03, 0x00};
        putBigEndian(end + 2, static_cast<uint32_t>(adler));
        if (std::fwrite(kSignature, 1, 8, out) != 8 || !writeChunk(out, "IHDR", header, 13) ||
            !writeChunk(out, "IDAT", zlibHeader, 2))
            return false;
        for (const auto& piece : m_pieces)
            if (!piece->ok || !writeChunk(out, "IDAT", piece->bytes.data(), piece->bytes.size()))
                return false;
        return writeChunk(out, "IDAT", end, 6) && writeChunk(out, "IEND", nullptr, 0);
    }

private:
    struct Piece {
        const unsigned char* pixels = nullptr;
        std::vector<unsigned char> copy;
        int rows = 0, stride = 0;
        std::vector<unsigned char> bytes;
        uLong adler = 1;
        bool ok = false;
        bool finished = false;  // by a thread, under the mutex
    };

    void work() {
        for (;;) {
            Piece* piece = nullptr;
            {
                Osk_Common::UniqueLock lock(m_mutex);
                lock.wait(m_changed, [&]() OSK_REQUIRES(m_mutex) {
                    return m_closing || m_next < m_pieces.size();
                });
                if (m_next == m_pieces.size())
                    return;
                piece = m_pieces[m_next++].get();
            }
            const bool ok = compressRows(piece->pixels, piece->rows, piece->stride, m_width,
                                         piece->bytes, piece->adler);
            {
                Osk_Common::LockGuard lock(m_mutex);
                piece->ok = ok;
                piece->finished = true;
                if (!piece->copy.empty())
                    m_spare.push_back(std::move(piece->copy));
                ++m_done;
            }
            m_changed.notify_all();
        }
    }

    const int m_width, m_height;
    Osk_Common::Mutex m_mutex;  // guards the list and the pieces' ends
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Piece>> m_pieces OSK_GUARDED_BY(m_mutex);
    std::size_t m_next OSK_GUARDED_BY(m_mutex) = 0;  // the first piece no thread took
    std::size_t m_done OSK_GUARDED_BY(m_mutex) = 0;  // pieces finished
    std::vector<std::vector<unsigned char>> m_spare OSK_GUARDED_BY(m_mutex);  // copies done with
    bool m_closing OSK_GUARDED_BY(m_mutex) = false;
    std::vector<std::thread> m_threads;
};

namespace {}  // namespace

CairoPainter::CairoPainter(Format format, const std::string& path, int width, int height,
                           Tolvan::Radix defaultRadix, bool inBands)
    : ViewPainter(defaultRadix)
    , m_format(format)
    , m_path(path)
    , m_width(width)
    , m_height(height)
    , m_band(height) {
    if (format != Format::Png) {
        // A page is written as it is drawn, beside the old picture; it takes the old one's
        // place only when complete.
        m_file = std::make_unique<Kiv::ReplacingFile>(path);
        m_openError = m_file->isOpen() ? 0 : errno;
    }
    switch (format) {
    case Format::Png: {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
        // A band of about 4 MB: it stays in the processor's caches.
        constexpr int kBandBytes = 4 << 20;
        if (inBands && stride > 0 && height > 0 && width > 0) {
            m_band = std::min(height, std::max(16, kBandBytes / stride));
            m_bands = std::make_unique<PngStream>(width, height);
        }
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, m_band);
        m_blank = true;  // cairo clears a new image: black in RGB24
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
}

void CairoPainter::beginBand(int top) {
    if (!m_bands)
        return;
    cairo_surface_flush(m_surface);
    if (unsigned char* data = cairo_image_surface_get_data(m_surface)) {
        std::memset(data, 0,
                    static_cast<std::size_t>(cairo_image_surface_get_stride(m_surface)) * m_band);
        cairo_surface_mark_dirty(m_surface);
    }
    m_bandTop = top;
    cairo_identity_matrix(m_cr);
    cairo_translate(m_cr, 0, -top);
    // Black again, nothing drawn.
    m_blank = true;
    m_filled.clear();
}

void CairoPainter::endBand() {
    if (!m_bands)
        return;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int rows = std::min(m_band, m_height - m_bandTop);
    if (!data || rows <= 0 || m_bandTop != m_rowsDrawn)
        return;  // finish() tells
    m_bands->add(data, rows, cairo_image_surface_get_stride(m_surface), true);
    m_rowsDrawn += rows;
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
        std::unique_ptr<PngStream> whole;
        PngStream* png = m_bands.get();
        if (png && m_rowsDrawn != m_height) {
            reason = "the picture was not drawn to its end";
            return false;
        }
        if (!png) {
            // Stripes of a large picture are compressed side by side.
            const int stride = cairo_image_surface_get_stride(m_surface);
            const bool large = static_cast<int64_t>(m_width) * m_height >= (1 << 20);
            const int stripes = large ? std::min(m_height, 4) : 1;
            whole = std::make_unique<PngStream>(m_width, m_height);
            for (int i = 0; i < stripes; ++i) {
                const int first = static_cast<int>(static_cast<int64_t>(m_height) * i / stripes);
                const int last =
                    static_cast<int>(static_cast<int64_t>(m_height) * (i + 1) / stripes);
                whole->add(data + static_cast<std::size_t>(first) * stride, last - first, stride,
                           false);
            }
            png = whole.get();
        }
        errno = 0;
        if (!png->write(file.stream()) || std::fflush(file.stream()) != 0 ||
            std::ferror(file.stream())) {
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
