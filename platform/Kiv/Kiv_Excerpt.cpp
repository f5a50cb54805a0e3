#include <Kiv/Excerpt.h>

namespace Kiv {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not one (a stray
// continuation byte, an overlong or cut sequence, a surrogate or a code point
// beyond U+10FFFF). C1 control characters (U+0080 to U+009F) count as not one:
// some terminals take U+009B as the start of an escape sequence; nor do the
// marks and overrides of the text direction (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), which would show a name reversed.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    std::size_t n = 0;
    unsigned int code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07u;
    } else {
        return 0;
    }
    if (at + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(at + k) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(at + k) & 0x3Fu);
    }
    const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool direction = code == 0x061C || code == 0x200E || code == 0x200F ||
                           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    if (overlong || surrogate || direction || code > 0x10FFFF || (code >= 0x80 && code <= 0x9F))
        return 0;
    return n;
}

// Appends the printable form of the character at `at`; returns its length in the text.
std::size_t appendPrintable(std::string& out, std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
        return 1;
    }
    if (c >= 0x80) {
        if (const std::size_t n = sequenceLength(text, at)) {
            out.append(text.substr(at, n));
            return n;
        }
    }
    switch (c) {
    case '\n':
        out += "\\n";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\r':
        out += "\\r";
        break;
    default: {
        constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0x0Fu];
    }
    }
    return 1;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
        at += appendPrintable(out, text, at);
    return out;
}

std::string excerpt(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size() && out.size() < limit)
        at += appendPrintable(out, text, at);
    if (at < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace Kiv
