#pragma once
// Pieces of the VCD syntax that the import and the followed VCD of a live run read alike.

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvan {
namespace Vcd {

// The time unit of a $timescale: the decimal exponent in femtoseconds (7 for 10 ns) and
// 10 to that power.
struct Timescale {
    int exponent = 0;
    int64_t scale = 1;
};
enum class TimescaleFault { None, Number, Unit };  // Number: not 1, 10 or 100
// Reads the words of a $timescale ("10 ns", "1ps"); `text` is them joined and `unit`
// the unit part, for messages.
TimescaleFault parseTimescale(const std::vector<std::string>& words, Timescale& out,
                              std::string& text, std::string& unit);

}  // namespace Vcd
}  // namespace Tolvan
