#pragma once
// Conversion of the parser's UTF-16 texts to the UTF-8 bytes of our strings.
// Private to the reader.

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <string>

namespace Osk_Model {

// Appends `length` UTF-16 code units as UTF-8; an unpaired surrogate becomes
// U+FFFD, so any input gives valid UTF-8.
inline void appendUtf8(std::string& out, const XMLCh* text, std::size_t length) {
    out.reserve(out.size() + length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool paired =
                c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (paired) {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// A NUL-terminated text as UTF-8; null gives the empty text.
inline std::string toUtf8(const XMLCh* text) {
    std::string out;
    if (!text)
        return out;
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    appendUtf8(out, text, length);
    return out;
}

}  // namespace Osk_Model
