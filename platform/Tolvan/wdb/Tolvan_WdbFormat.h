#pragma once
// Turns stored values into the values that readers hand out.
//
// Logic bits come back as one character (Value kind 1). Vectors, integers,
// reals, enumerations, strings, physical values and compounds come back as
// text (kind 5) with a summary state. Default radix (0 or 1) per type:
// vectors hexadecimal, vectors declared signed and integers signed decimal,
// reals "%.15g", enumerations their literal, physical values "<n> <unit>".
// Octal and hexadecimal digits and ASCII characters are made from groups of
// 3, 4 and 8 bits counted from the right; a group (or, for decimal, the whole
// value) that holds any bit other than 0 and 1 shows that letter when all its
// bits are the same letter ("Z", "U", ...), else "X". Reversed order mirrors
// the elements (bits of a vector) before formatting; with a maximum element
// count m, a longer value shows its first m elements followed by "...".
// Asked for without text (ValueFormat::withoutText), a vector or an integer
// comes back as an empty text with its summary state.

#include "wdb/Tolvan_WdbDesign.h"

#include <Tolvan/Value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvan {
namespace Wdb {

// Text of logic codes (one code per byte, leftmost first) in a radix.
std::string formatCodes(std::vector<uint8_t> codes, int radix, const ValueFormat& format);
// Summary state of logic codes (one per byte).
int summaryOfCodes(const uint8_t* codes, size_t n);
void unpackCodes(const uint8_t* packed, size_t width, std::vector<uint8_t>& codes);

// The effective radix of a type for a requested one.
int radixFor(const TypeDesc& type, int requested);

// One stored value of a stream-backed signal of `type`.
void formatStored(const Design& design, uint32_t type, const uint8_t* data, size_t size,
                  const ValueFormat& format, Value& out);
// A vector value from logic codes (buses): text in the radix, default hexadecimal.
void formatVector(const std::vector<uint8_t>& codes, const ValueFormat& format, Value& out);

}  // namespace Wdb
}  // namespace Tolvan
