/*
 * Defines the helpers shared by the VCD import and the followed VCD of a live run. It holds the
 * whitespace table, the escaping of input excerpts for messages, the thrower of located import
 * errors, and the reading of a $timescale into an exponent and a scale.
 */
#include "vcd/Tolvan_VcdSyntax.h"

#include <algorithm>
#include <cctype>

namespace Tolvan {
namespace Vcd {

const SpaceTable kSpace;
constexpr size_t kMaxQuoted = 40;  // characters of input quoted in a message

// Shows at most kMaxQuoted bytes. Printable ASCII passes through, but a backslash, a single quote,
// control bytes and bytes beyond ASCII become \x and two lowercase hex digits, so a tab gives
// \x09.
std::string quote(const char* text, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    const size_t shown = std::min(n, kMaxQuoted);
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127 && c != '\\' && c != '\'') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // A longer input gets its full length appended, so 100 bytes show 40 characters followed by
    // "... (100 bytes)".
    if (shown < n)
        out += "... (" + std::to_string(n) + " bytes)";
    return out;
}
std::string quote(const std::string& text) {
    return quote(text.data(), text.size());
}

[[noreturn]] void raise(const std::string& file, uint64_t line, const std::string& what) {
    throw VcdImportError(file + ":" + std::to_string(line) + ": " + what, line);
}

TimescaleFault parseTimescale(const std::vector<std::string>& words, Timescale& out,
                              std::string& text, std::string& unit) {
    // The words are joined, so "10 ns" and "10ns" read alike and both give number "10" and unit
    // "ns".
    text.clear();
    for (const std::string& w : words)
        text += w;
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    const std::string number = text.substr(0, digits);
    unit = text.substr(digits);
    // The magnitude is the count of zeros after the 1. Anything other than 1, 10 or 100 (for
    // example "2" or an empty number) is rejected.
    const int magnitude = number == "1" ? 0 : number == "10" ? 1 : number == "100" ? 2 : -1;
    if (magnitude < 0)
        return TimescaleFault::Number;
    static const struct {
        const char* unit;
        int exponent;
    } kUnits[] = {{"fs", 0}, {"ps", 3}, {"ns", 6}, {"us", 9}, {"ms", 12}, {"s", 15}};
    for (const auto& u : kUnits)
        if (unit == u.unit) {
            // For "10 ns": exponent 6 + 1 = 7, and scale 10^7 femtoseconds per time unit.
            out.exponent = u.exponent + magnitude;
            out.scale = 1;
            for (int i = 0; i < out.exponent; ++i)
                out.scale *= 10;
            return TimescaleFault::None;
        }
    return TimescaleFault::Unit;
}

}  // namespace Vcd
}  // namespace Tolvan
