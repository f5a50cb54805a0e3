#pragma once
// Outside text made safe to show: names and input quoted in messages or listed on a
// terminal. Control characters (escape sequences included), the marks and overrides of
// the text direction, NULs and bytes that are not UTF-8 are written as C escapes, so that
// what is shown cannot drive the terminal, show reversed nor end a message early.

#include <Kiv/Export.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace Kiv {

// The whole text, printable: "\n", "\t", "\r" and "\xNN" stand for the bytes that are not.
// Backslashes stay as they are, so that escaping twice changes nothing more.
KIV_API std::string printable(std::string_view text);

// At most about `limit` bytes of the printable text, for quoting input in a message:
// a longer text keeps its start, cut at a character, then "..." and its size in bytes.
constexpr std::size_t kExcerptLimit = 80;
KIV_API std::string excerpt(std::string_view text, std::size_t limit = kExcerptLimit);

}  // namespace Kiv
