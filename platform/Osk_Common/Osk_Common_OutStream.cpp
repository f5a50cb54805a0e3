/*
 * OutStream's C-string write forwards to the length-based write. TextFileOutStream writes bytes to
 * a file, and its m_good flag becomes false for good after a failed open, write, flush or close.
 * The destructor calls close(). TextMemOutStream starts from the given text, or from an empty
 * string when that text is null.
 */
#include <Osk_Common/OutStream.h>

#include <cstring>

namespace Osk_Common {

void OutStream::write(const char* text) {
    if (text)
        write(text, std::strlen(text));
}

TextFileOutStream::TextFileOutStream(const char* path) {
    // Binary mode avoids newline translation. A null or empty path leaves the stream not good.
    if (path && *path)
        m_file = std::fopen(path, "wb");
    m_good = m_file != nullptr;
}

TextFileOutStream::~TextFileOutStream() {
    close();
}

void TextFileOutStream::write(const char* data, std::size_t length) {
    if (!m_file) {
        m_good = false;
        return;
    }
    // A zero-length write never reaches fwrite.
    if (length > 0 && std::fwrite(data, 1, length, m_file) != length)
        m_good = false;
}

bool TextFileOutStream::close() {
    if (!m_file)
        return false;
    if (std::fflush(m_file) != 0)
        m_good = false;
    if (std::fclose(m_file) != 0)
        m_good = false;
    // Clearing the handle makes a second close() return false, and keeps the destructor from
    // closing the file twice.
    m_file = nullptr;
    return m_good;
}

TextMemOutStream::TextMemOutStream(const char* initial)
    : m_text(initial ? initial : "") {
}

}  // namespace Osk_Common
