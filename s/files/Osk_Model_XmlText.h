#pragma once
// Texts as a ".wcfg" document can hold them. Private to the writer.

#include <Kiv/StringBase.h>

#include <cstddef>
#include <string>

namespace Osk_Model {

namespace xmltext {

// Length of the valid UTF-8 sequence at `i` of a character that XML 1.0
// allows; 0 when the bytes there are malformed UTF-8 or encode a character
// that no XML document may contain (controls other than tab, line feed and
// carriage return, surrogates, U+FFFE and U+FFFF).
inline std::size_t allowedLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    std::size_t length;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    const bool excluded =
        (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
    return overlong || excluded ? 0 : length;
}

}  // namespace xmltext

// The text with every byte that would make the document unreadable (malformed
// UTF-8, characters XML does not allow) replaced by U+FFFD: a saved file must
// always read back. Valid text, the usual case, is returned unchanged.
inline Kiv::StringBase<char> xmlText(const Kiv::StringBase<char>& text) {
    const std::string& bytes = text.str();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = xmltext::allowedLength(bytes, i);
        if (length == 0)
            break;
        i += length;
    }
    if (i == bytes.size())
        return text;
    std::string out(bytes, 0, i);
    while (i < bytes.size()) {
        const std::size_t length = xmltext::allowedLength(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return Kiv::StringBase<char>(std::move(out));
}

}  // namespace Osk_Model
