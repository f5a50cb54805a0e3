#pragma once
// Time texts of the engine's commands: "<number> <unit>" with the units fs,
// ps, ns, us, ms and s. The blank may be left out ("10ns"); the number may
// have a fraction ("1.5 us") as long as the result is a whole number of
// femtoseconds. Formatting picks the largest unit that shows the time exactly.

#include <cstdint>
#include <string>

namespace Tolvan {
namespace Engine {

// False with a reason in `error` when the text is not a time.
bool parseTime(const std::string& text, int64_t& femtoseconds, std::string& error);
// "0 fs", "250 ns", "1500 ps".
std::string formatTime(int64_t femtoseconds);

}  // namespace Engine
}  // namespace Tolvan
