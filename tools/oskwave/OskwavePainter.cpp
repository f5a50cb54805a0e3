#include "OskwavePainter.h"

#include <Kiv/Excerpt.h>
#include <Kiv/ReplacingFile.h>
#include <Osk_Common/ThreadSafety.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <isa-l/igzip_lib.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
// Memory a compressing thread uses again for every piece: new memory is a page
// fault a page.
struct Scratch {
    std::vector<unsigned char> raw;
    std::unique_ptr<unsigned char[]> out;  // not cleared: its pages are touched as written
    std::size_t outSize = 0;
    std::vector<uint8_t> level = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
};

bool compressRows(const unsigned char* pixels, int rows, int stride, int width, Scratch& scratch,
                  std::vector<unsigned char>& bytes, uLong& adler) {
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    const std::size_t size = rowBytes * static_cast<std::size_t>(std::max(rows, 0));
    if (scratch.raw.size() < size)
        scratch.raw.resize(size);
    unsigned char* const raw = scratch.raw.data();
    for (int y = 0; y < rows; ++y) {
        // A pixel of the surface is 0xXXRRGGBB in the machine's own order.
        const auto* line =
            reinterpret_cast<const uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
        unsigned char* out = raw + y * rowBytes;
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = line[x];
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
            out += 3;
        }
    }
    adler = isal_adler32(1, raw, size);
    // ISA-L's fastest level: a wave picture is mostly runs of one colour, and it
    // compresses them a few percent larger than zlib, ten times as fast. Its
    // output is at most the input and the headers of stored blocks.
    const std::size_t room = size + size / 1024 + 1024;
    if (scratch.outSize < room) {
        scratch.out.reset(new unsigned char[room]);
        scratch.outSize = room;
    }
    isal_zstream z;
    isal_deflate_stateless_init(&z);
    z.level = 1;
    z.level_buf = scratch.level.data();
    z.level_buf_size = static_cast<uint32_t>(scratch.level.size());
    z.gzip_flag = IGZIP_DEFLATE;
    z.flush = FULL_FLUSH;  // ends on a byte boundary, not the last block
    z.end_of_stream = 0;
    z.next_in = raw;
    z.avail_in = static_cast<uint32_t>(size);
    z.next_out = scratch.out.get();
    z.avail_out = static_cast<uint32_t>(room);
    if (size > UINT32_MAX / 2 || isal_deflate_stateless(&z) != COMP_OK)
        return false;
    bytes.assign(scratch.out.get(), z.next_out);
    return true;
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

    // A band of `bytes` to draw on and give to add(): one a thread is done
    // with, its pages there already, or a new one while few are in flight;
    // else waits for one. The stream owns it.
    unsigned char* band(std::size_t bytes) {
        Osk_Common::UniqueLock lock(m_mutex);
        lock.wait(m_changed, [&]() OSK_REQUIRES(m_mutex) {
            return !m_free.empty() || m_bands.size() < m_threads.size() + 2;
        });
        if (!m_free.empty()) {
            unsigned char* band = m_free.back();
            m_free.pop_back();
            return band;
        }
        // In huge pages where the system gives them: a band is megabytes, each
        // of its small pages a fault.
        constexpr std::size_t kHugePage = 2 << 20;
        const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = nullptr;
        if (posix_memalign(&memory, kHugePage, size) != 0)
            throw std::bad_alloc();
        madvise(memory, size, MADV_HUGEPAGE);  // a hint: small pages do too
        m_bands.emplace_back(static_cast<unsigned char*>(memory));
        return m_bands.back().get();
    }

    // The next rows of the picture, from the top: a band of band(), drawn
    // (`isBand`), given back once compressed; else pixels read until write()
    // returns.
    void add(const unsigned char* pixels, int rows, int stride, bool isBand) {
        auto piece = std::make_unique<Piece>();
        piece->rows = rows;
        piece->stride = stride;
        piece->pixels = pixels;
        piece->band = isBand ? const_cast<unsigned char*>(pixels) : nullptr;
        if (m_threads.empty() && isBand) {  // no thread: the band is compressed now
            piece->ok =
                compressRows(pixels, rows, stride, m_width, m_scratch, piece->bytes, piece->adler);
            piece->finished = true;
        }
        Osk_Common::LockGuard lock(m_mutex);
        if (piece->finished) {
            m_free.push_back(piece->band);
            ++m_done;
        }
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
                                         m_scratch, piece->bytes, piece->adler);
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
        unsigned char* band = nullptr;  // of band(): free again when compressed
        int rows = 0, stride = 0;
        std::vector<unsigned char> bytes;
        uLong adler = 1;
        bool ok = false;
        bool finished = false;  // by a thread, under the mutex
    };

    void work() {
        Scratch scratch;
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
                                         scratch, piece->bytes, piece->adler);
            {
                Osk_Common::LockGuard lock(m_mutex);
                piece->ok = ok;
                piece->finished = true;
                if (piece->band)
                    m_free.push_back(piece->band);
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
    struct FreeMemory {
        void operator()(unsigned char* memory) const { std::free(memory); }
    };
    std::vector<std::unique_ptr<unsigned char, FreeMemory>> m_bands OSK_GUARDED_BY(m_mutex);
    std::vector<unsigned char*> m_free OSK_GUARDED_BY(m_mutex);  // bands not in use
    bool m_closing OSK_GUARDED_BY(m_mutex) = false;
    Scratch m_scratch;  // of the caller's thread, where no other thread compresses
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
        // In bands, each band is drawn on a surface of its own (beginBand).
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, m_bands ? 1 : m_band);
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
    setUp();
    m_layout = makeLayout(m_cr, false);
    m_boldLayout = makeLayout(m_cr, true);
    if (format == Format::Png) {
        m_glyphs[0] = AsciiGlyphs::of(m_layout);
        m_glyphs[1] = AsciiGlyphs::of(m_boldLayout);
    }
    pango_layout_set_text(m_layout, "0123456789", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(m_layout, &w, &h);
    m_charWidth = std::max(1, (w + 5) / 10);
}

CairoPainter::AsciiGlyphs CairoPainter::AsciiGlyphs::of(PangoLayout* layout) {
    AsciiGlyphs ascii;
    // Every printable character in turn, then pairs a font could join or kern.
    std::string all;
    for (char c = kFirst; c <= kLast; ++c)
        all += c;
    const std::string pairs = all + " ffi fl -> => != == <= >= :: www 0x1F __ -- ..";
    const std::string* const samples[] = {&all, &pairs};
    for (const std::string* sample : samples) {
        const std::string& text = *sample;
        pango_layout_set_text(layout, text.c_str(), -1);
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (pango_layout_get_line_count(layout) != 1 || !line || !line->runs || line->runs->next)
            return AsciiGlyphs();
        const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
        const PangoGlyphString* glyphs = run->glyphs;
        if (glyphs->num_glyphs != static_cast<int>(text.size()))
            return AsciiGlyphs();
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = glyphs->glyphs[i];
            const int c = static_cast<unsigned char>(text[i]) - kFirst;
            if (glyphs->log_clusters[i] != i || g.geometry.x_offset != 0 ||
                g.geometry.y_offset != 0 || g.geometry.width != glyphs->glyphs[0].geometry.width ||
                g.glyph == PANGO_GLYPH_EMPTY || (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 ||
                (sample == &pairs && ascii.glyph[c] != g.glyph))
                return AsciiGlyphs();
            ascii.glyph[c] = g.glyph;
        }
        if (sample == &all) {
            ascii.advance = glyphs->glyphs[0].geometry.width;
            ascii.font.reset(cairo_scaled_font_reference(
                pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font))));
            ascii.baseline = pango_layout_get_baseline(layout);
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            ascii.height = logical.height;
        }
    }
    if (!ascii.font || cairo_scaled_font_status(ascii.font.get()) != CAIRO_STATUS_SUCCESS)
        return AsciiGlyphs();
    return ascii;
}

void CairoPainter::AsciiGlyphs::FontRelease::operator()(cairo_scaled_font_t* font) const {
    cairo_scaled_font_destroy(font);
}

unsigned long CairoPainter::glyphOf(int bold, uint32_t c) const {
    AsciiGlyphs& glyphs = m_glyphs[bold];
    if (c >= static_cast<uint32_t>(AsciiGlyphs::kFirst) &&
        c <= static_cast<uint32_t>(AsciiGlyphs::kLast))
        return glyphs.glyph[c - AsciiGlyphs::kFirst];
    // Beyond ASCII, only characters that stand alone in any text: Latin letters
    // made whole, arrows, box drawing and shapes (the view's marks). Each is
    // laid out once; a glyph of another font or width is not taken.
    const bool alone =
        (c >= 0xA0 && c <= 0x24F) || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2500 && c <= 0x25FF);
    if (!alone)
        return 0;
    const auto known = glyphs.more.find(c);
    if (known != glyphs.more.end())
        return known->second;
    unsigned long glyph = 0;
    char utf8[6];
    const int n = g_unichar_to_utf8(c, utf8);
    PangoLayout* layout = bold ? m_boldLayout : m_layout;
    pango_layout_set_text(layout, utf8, n);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (pango_layout_get_line_count(layout) == 1 && line && line->runs && !line->runs->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
        const PangoGlyphString* shaped = run->glyphs;
        const PangoGlyphInfo& g = shaped->glyphs[0];
        if (shaped->num_glyphs == 1 && g.geometry.width == glyphs.advance &&
            g.geometry.x_offset == 0 && g.geometry.y_offset == 0 && g.glyph != PANGO_GLYPH_EMPTY &&
            (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0 &&
            pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)) ==
                glyphs.font.get())
            glyph = g.glyph;
    }
    glyphs.more.emplace(c, glyph);
    return glyph;
}

bool CairoPainter::showGlyphs(int bold, double x, double top, const std::string& text) const {
    const AsciiGlyphs& ascii = m_glyphs[bold];
    if (!ascii.font || text.size() > 4096)
        return false;
    // Where pango puts them: the glyphs of the line side by side from the point,
    // on the baseline.
    m_glyphRun.clear();
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char_validated(p, -1);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
            return false;
        const unsigned long glyph = glyphOf(bold, c);
        if (!glyph)
            return false;
        const double at =
            static_cast<double>(static_cast<int64_t>(m_glyphRun.size()) * ascii.advance);
        m_glyphRun.push_back(
            {glyph, x + at / PANGO_SCALE, top + static_cast<double>(ascii.baseline) / PANGO_SCALE});
    }
    cairo_set_scaled_font(m_cr, ascii.font.get());
    cairo_show_glyphs(m_cr, m_glyphRun.data(), static_cast<int>(m_glyphRun.size()));
    return true;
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

void CairoPainter::setUp() const {
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
}

void CairoPainter::beginBand(int top) {
    if (!m_bands)
        return;
    // A band of the stream's, drawn on where it lies: nothing is copied.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, m_width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * m_band;
    // A band begun again before it ended is drawn on again (its rows are missing then,
    // and finish() tells).
    unsigned char* band =
        m_bandOpen ? cairo_image_surface_get_data(m_surface) : m_bands->band(bytes);
    std::memset(band, 0, bytes);  // black, as a new surface
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
    m_surface =
        cairo_image_surface_create_for_data(band, CAIRO_FORMAT_RGB24, m_width, m_band, stride);
    m_cr = cairo_create(m_surface);
    setUp();
    m_clip = {0, 0, -1, -1};
    m_bandOpen = true;
    m_bandTop = top;
    cairo_translate(m_cr, 0, -top);
    // Black again, nothing drawn.
    m_blank = true;
    m_filled.clear();
}

void CairoPainter::endBand() {
    if (!m_bands)
        return;
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int rows = std::min(m_band, m_height - m_bandTop);
    if (!data || rows <= 0 || m_bandTop != m_rowsDrawn || !m_bandOpen)
        return;  // finish() tells
    // The stream compresses the band and draws on it again when done: the
    // surface is not drawn on until the next band's.
    m_bands->add(data, rows, cairo_image_surface_get_stride(m_surface), true);
    m_bandOpen = false;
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

bool CairoPainter::onWholePixels(const WVColor& color, int width, int style) const {
    return width < 2 && color.getAlpha() == 255 && dashesOf(style).empty();
}

bool CairoPainter::fillSegments(const std::vector<WVPoint>& points, const WVColor& color) const {
    bool any = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const WVPoint &a = points[i - 1], &b = points[i];
        if (a.x != b.x && a.y != b.y)
            return false;
        any = any || a.x != b.x || a.y != b.y;
    }
    if (!any)
        return false;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const WVPoint &a = points[i - 1], &b = points[i];
        if (a.x != b.x || a.y != b.y)
            fillBox(originX() + std::min(a.x, b.x), originY() + std::min(a.y, b.y),
                    std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1, color);
    }
    return true;
}

void CairoPainter::drawLine(int x1, int y1, int x2, int y2, const WVColor& color, int width,
                            int style) const {
    drawn();
    if (onWholePixels(color, width, style) && fillSegments({{x1, y1}, {x2, y2}}, color))
        return;
    cairo_move_to(m_cr, originX() + x1 + 0.5, originY() + y1 + 0.5);
    cairo_line_to(m_cr, originX() + x2 + 0.5, originY() + y2 + 0.5);
    stroke(color, width, style);
}

void CairoPainter::drawPolyline(const std::vector<WVPoint>& points, const WVColor& color, int width,
                                int style) const {
    drawn();
    if (points.size() < 2)
        return;
    if (onWholePixels(color, width, style) && fillSegments(points, color))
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
    const std::string shown = Kiv::printable(text);
    setColor(color);
    if (showGlyphs(0, originX() + x, originY() + y - m_glyphs[0].baseline / PANGO_SCALE, shown))
        return;
    pango_layout_set_text(m_layout, shown.c_str(), -1);
    const int baseline = pango_layout_get_baseline(m_layout) / PANGO_SCALE;
    cairo_move_to(m_cr, originX() + x, originY() + y - baseline);
    pango_cairo_show_layout(m_cr, m_layout);
}

void CairoPainter::drawTextMiddle(int x, int y, const char* text, const WVColor& color,
                                  bool bold) const {
    drawn();
    if (!text || !*text)
        return;
    const std::string shown = Kiv::printable(text);
    setColor(color);
    const AsciiGlyphs& ascii = m_glyphs[bold ? 1 : 0];
    if (showGlyphs(bold ? 1 : 0, originX() + x, originY() + y - ascii.height / 2, shown))
        return;
    PangoLayout* layout = bold ? m_boldLayout : m_layout;
    pango_layout_set_text(layout, shown.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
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
        const int left = originX() + x, top = originY() + y;
        const int width = std::max(w, 1), height = std::max(h, 1);
        WVColor fill = color;
        fill.setAlpha(110);
        if (onWholePixels(color, 1, 1)) {
            // A solid outline covers the fill's edge pixels: the fill is its inside,
            // the outline four sides, all on whole pixels, which cairo fills without
            // antialiasing (a screen of busy rows is mostly value boxes).
            if (width > 1 && height > 1)
                fillBox(left + 1, top + 1, width - 1, height - 1, fill);
            fillBox(left, top, width + 1, 1, color);
            fillBox(left, top + height, width + 1, 1, color);
            if (height > 1) {
                fillBox(left, top + 1, 1, height - 1, color);
                fillBox(left + width, top + 1, 1, height - 1, color);
            }
            return;
        }
        cairo_rectangle(m_cr, left + 0.5, top + 0.5, width, height);
        cairo_save(m_cr);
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
    fillBox(box[0], box[1], box[2], box[3], color);
}

void CairoPainter::fillBox(int x, int y, int w, int h, const WVColor& color) const {
    unsigned char* data =
        m_format == Format::Png ? cairo_image_surface_get_data(m_surface) : nullptr;
    if (!data) {
        setColor(color);
        cairo_rectangle(m_cr, x, y, w, h);
        cairo_fill(m_cr);
        return;
    }
    // The box within the clip and the band, in picture coordinates.
    int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    if (m_clip[2] >= 0) {
        x0 = std::max(x0, m_clip[0]);
        y0 = std::max(y0, m_clip[1]);
        x1 = std::min(x1, m_clip[0] + m_clip[2]);
        y1 = std::min(y1, m_clip[1] + m_clip[3]);
    }
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width);
    y0 = std::max(y0, m_bandTop);
    y1 = std::min(y1, m_bandTop + cairo_image_surface_get_height(m_surface));
    if (x0 >= x1 || y0 >= y1)
        return;
    cairo_surface_flush(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const auto line = [&](int row) {
        return reinterpret_cast<uint32_t*>(data +
                                           static_cast<std::size_t>(row - m_bandTop) * stride);
    };
    const unsigned alpha = static_cast<unsigned>(color.getAlpha());
    if (alpha == 255) {
        const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(color.getRed()) << 16 |
                               static_cast<uint32_t>(color.getGreen()) << 8 |
                               static_cast<uint32_t>(color.getBlue());
        for (int row = y0; row < y1; ++row)
            std::fill(line(row) + x0, line(row) + x1, pixel);
    } else {
        // Blended as cairo and pixman blend: the colour premultiplied in 16 bits
        // from cairo's doubles, kept in 8, over the pixel.
        const double a = alpha / 255.0;
        const auto premultiplied = [a](int c) {
            return static_cast<uint32_t>(static_cast<uint16_t>(c / 255.0 * a * 65535.0 + 0.5) >> 8);
        };
        const uint32_t source[3] = {premultiplied(color.getRed()), premultiplied(color.getGreen()),
                                    premultiplied(color.getBlue())};
        const uint32_t keep = 255 - (static_cast<uint16_t>(a * 65535.0 + 0.5) >> 8);
        const auto over = [keep](uint32_t s, uint32_t d) {
            const uint32_t t = d * keep + 0x80;
            return std::min<uint32_t>(255, s + (((t >> 8) + t) >> 8));
        };
        // Mostly over runs of one colour: the last pixel blended is blended once.
        uint32_t before = 0, after = 0;
        bool any = false;
        for (int row = y0; row < y1; ++row)
            for (uint32_t *p = line(row) + x0, *end = line(row) + x1; p != end; ++p) {
                if (!any || *p != before) {
                    before = *p;
                    after = (before & 0xFF000000u) | over(source[0], before >> 16 & 0xFF) << 16 |
                            over(source[1], before >> 8 & 0xFF) << 8 |
                            over(source[2], before & 0xFF);
                    any = true;
                }
                *p = after;
            }
    }
    cairo_surface_mark_dirty_rectangle(m_surface, x0, y0 - m_bandTop, x1 - x0, y1 - y0);
}

void CairoPainter::setClip(int x, int y, int w, int h) const {
    cairo_reset_clip(m_cr);
    m_clip = {x, y, w, h};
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
