#pragma once
// Decompression of the FastLZ block format (levels 1 and 2), one of the three
// packings of FST value change data.

#include <cstddef>
#include <cstdint>

namespace Tolvan {
namespace Fst {

// Decompresses `in` into `out`; returns the bytes written, or -1 when the
// input is malformed or would write more than `outSize` bytes.
long fastLzDecompress(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

}  // namespace Fst
}  // namespace Tolvan
