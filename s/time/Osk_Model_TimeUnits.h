#pragma once
// The unit prefixes of time texts, shared by the formatter and the parser.

namespace Osk_Model {

// Prefix of unit u, whose unit is 10^(3u) femtoseconds; seconds (u = 5) have none.
constexpr char kTimeUnitPrefixes[] = "fpnum";
constexpr int kPrefixedUnitCount = 5;
constexpr int kSecondsUnit = 5;

}  // namespace Osk_Model
