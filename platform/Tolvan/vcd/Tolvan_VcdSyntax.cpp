#include "vcd/Tolvan_VcdSyntax.h"

#include <cctype>

namespace Tolvan {
namespace Vcd {

TimescaleFault parseTimescale(const std::vector<std::string>& words, Timescale& out,
                              std::string& text, std::string& unit) {
    text.clear();
    for (const std::string& w : words)
        text += w;
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    const std::string number = text.substr(0, digits);
    unit = text.substr(digits);
    const int magnitude = number == "1" ? 0 : number == "10" ? 1 : number == "100" ? 2 : -1;
    if (magnitude < 0)
        return TimescaleFault::Number;
    static const struct {
        const char* unit;
        int exponent;
    } kUnits[] = {{"fs", 0}, {"ps", 3}, {"ns", 6}, {"us", 9}, {"ms", 12}, {"s", 15}};
    for (const auto& u : kUnits)
        if (unit == u.unit) {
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
