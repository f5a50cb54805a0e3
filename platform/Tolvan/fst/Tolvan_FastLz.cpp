#include "fst/Tolvan_FastLz.h"

namespace Tolvan {
namespace Fst {

namespace {

constexpr size_t kFarDistance = 8191;  // level 2: matches beyond take a 16-bit extra distance

}  // namespace

// Each instruction starts with a control byte: below 32, a run of literals
// (control + 1 bytes follow); else a match of (control >> 5) + 2 bytes whose
// distance starts with the low five bits of the control. The top three bits
// of the very first byte give the level.
long fastLzDecompress(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    if (inSize == 0)
        return 0;
    const int level = (in[0] >> 5) + 1;
    if (level != 1 && level != 2)
        return -1;
    const uint8_t* ip = in;
    const uint8_t* const ipEnd = in + inSize;
    size_t op = 0;
    uint32_t ctrl = *ip++ & 31u;
    for (;;) {
        if (ctrl >= 32) {
            size_t len = (ctrl >> 5) - 1;
            size_t distance = (ctrl & 31u) << 8;
            if (len == 6) {
                if (level == 1) {
                    if (ip >= ipEnd)
                        return -1;
                    len += *ip++;
                } else {
                    uint8_t code;
                    do {
                        if (ip >= ipEnd)
                            return -1;
                        code = *ip++;
                        len += code;
                    } while (code == 255);
                }
            }
            if (ip >= ipEnd)
                return -1;
            const uint8_t low = *ip++;
            distance += low;
            if (level == 2 && low == 255 && (ctrl & 31u) == 31u) {
                if (ipEnd - ip < 2)
                    return -1;
                distance = (static_cast<size_t>(ip[0]) << 8) + ip[1] + kFarDistance;
                ip += 2;
            }
            distance += 1;  // a distance of 1 repeats the last byte
            len += 3;
            if (distance > op || len > outSize - op)
                return -1;
            const uint8_t* ref = out + op - distance;
            for (size_t i = 0; i < len; ++i)
                out[op + i] = ref[i];  // may overlap: byte by byte
            op += len;
        } else {
            const size_t len = ctrl + 1;
            if (static_cast<size_t>(ipEnd - ip) < len || len > outSize - op)
                return -1;
            for (size_t i = 0; i < len; ++i)
                out[op + i] = ip[i];
            ip += len;
            op += len;
        }
        if (ip >= ipEnd)
            break;
        ctrl = *ip++;
    }
    return static_cast<long>(op);
}

}  // namespace Fst
}  // namespace Tolvan
