#include "wdb/Tolvan_WdbFormat.h"

#include "wdb/Tolvan_WdbBlocks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Tolvan {
namespace Wdb {

namespace {

bool isBinary(uint8_t c) {
    return c == k0 || c == k1;
}

// The letter for a group holding a non-binary bit.
char letterOf(const uint8_t* codes, size_t n) {
    for (size_t i = 1; i < n; ++i)
        if (codes[i] != codes[0])
            return 'X';
    return kLogicChars[codes[0] < 9 ? codes[0] : kX];
}

std::string grouped(const std::vector<uint8_t>& codes, unsigned bits) {
    static const char kDigits[] = "0123456789ABCDEF";
    const size_t n = codes.size();
    std::string out;
    size_t first = n % bits ? n % bits : bits;  // the leftmost group may be short
    for (size_t pos = 0; pos < n;) {
        size_t len = pos == 0 ? std::min(first, n) : bits;
        const uint8_t* g = codes.data() + pos;
        bool binary = true;
        unsigned v = 0;
        for (size_t i = 0; i < len; ++i) {
            binary = binary && isBinary(g[i]);
            v = (v << 1) | (g[i] == k1 ? 1u : 0u);
        }
        if (!binary)
            out += letterOf(g, len);
        else if (bits == 8)
            out += (v >= 32 && v < 127) ? static_cast<char>(v) : '.';
        else
            out += kDigits[v];
        pos += len;
    }
    return out;
}

// A time in the viewers' syntax, exact: the largest unit that leaves an
// integer part, the decimals it needs, thousands grouped ("12.375 us",
// "1,500 s", "0 fs"). The value is in units of 10^(3 * unit) fs.
std::string timeText(int64_t value, int unit) {
    static const char kPrefixes[] = "fpnum";
    const bool negative = value < 0;
    // The magnitude in femtoseconds; beyond 64 bits the unit stays as it is.
    uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    for (; unit > 0 && magnitude <= UINT64_MAX / 1000; --unit)
        magnitude *= 1000;
    uint64_t scale = 1;
    for (; unit < 5 && magnitude / scale >= 1000; ++unit)
        scale *= 1000;
    const uint64_t whole = magnitude / scale;
    uint64_t fraction = magnitude % scale;
    std::string text = std::to_string(whole);
    for (size_t i = text.size(); i > 3; i -= 3)
        text.insert(i - 3, ",");
    if (fraction) {
        std::string digits;
        for (uint64_t step = scale / 10; step; step /= 10) {
            digits += static_cast<char>('0' + fraction / step);
            fraction %= step;
        }
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    text = (negative ? "-" : "") + text + " ";
    if (unit < 5)
        text += kPrefixes[unit];
    return text + "s";
}

// The unit of a physical type that measures time: 0 for fs to 5 for s; -1
// for any other unit.
int timeUnitOf(const std::string& unit) {
    static const char* const kUnits[] = {"fs", "ps", "ns", "us", "ms", "sec"};
    for (int i = 0; i < 6; ++i)
        if (unit == kUnits[i])
            return i;
    return -1;
}

// The hexadecimal digits of a value whose bits are all 0 or 1, read straight
// from its packed codes (two to a byte, the first in the low nibble); false
// when a bit is not, or there is none. Wide vectors are what a picture asks
// for most: no list of codes is made for them.
bool binaryHex(const uint8_t* packed, size_t width, std::string& out) {
    if (width == 0)
        return false;
    // k0 and k1 are 2 and 3: a byte of two such codes is 0x22 to 0x33.
    static_assert(k0 == 2 && k1 == 3, "the codes of 0 and 1");
    for (size_t i = 0; i < width / 2; ++i)
        if ((packed[i] & 0xEE) != 0x22)
            return false;
    if ((width & 1) && (packed[width / 2] & 0x0E) != 0x02)
        return false;
    static const char kDigits[] = "0123456789ABCDEF";
    out.resize((width + 3) / 4);
    size_t pos = 0;
    size_t k = 0;
    auto nibbleDigits = [&](size_t end) {
        for (; k < end; ++k) {
            const size_t len = k == 0 && width % 4 ? width % 4 : 4;  // the leftmost may be short
            unsigned v = 0;
            for (size_t i = 0; i < len; ++i)
                v = (v << 1) | (nibbleAt(packed, pos + i) & 1u);
            out[k] = kDigits[v];
            pos += len;
        }
    };
    nibbleDigits(width % 4 ? 1 : 0);
    if (pos % 2 == 0) {
        // Every later digit is two whole bytes: its bits are the low bits of
        // the bytes' nibbles, the low nibble first.
        for (const uint8_t* p = packed + pos / 2; k < out.size(); ++k, p += 2)
            out[k] = kDigits[(p[0] & 1u) << 3 | (p[0] >> 4 & 1u) << 2 | (p[1] & 1u) << 1 |
                             (p[1] >> 4 & 1u)];
        return true;
    }
    nibbleDigits(out.size());
    return true;
}

// Decimal text of a binary number (codes all 0 or 1), any width.
std::string decimal(const std::vector<uint8_t>& codes, bool negate) {
    std::vector<uint32_t> limbs;  // little-endian base 2^32
    const size_t n = codes.size();
    limbs.assign((n + 31) / 32 + 1, 0);
    for (size_t i = 0; i < n; ++i)
        if (codes[n - 1 - i] == k1)
            limbs[i / 32] |= 1u << (i % 32);
    if (negate) {  // two's complement magnitude within n bits
        for (uint32_t& l : limbs)
            l = ~l;
        if (n % 32)
            limbs[n / 32] &= (1u << (n % 32)) - 1;
        for (size_t i = n / 32 + (n % 32 ? 1 : 0); i < limbs.size(); ++i)
            limbs[i] = 0;
        for (uint32_t& l : limbs)
            if (++l != 0)
                break;
    }
    std::string digits;
    for (;;) {
        bool zero = true;
        uint64_t rem = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            uint64_t cur = (rem << 32) | limbs[i];
            limbs[i] = static_cast<uint32_t>(cur / 1000000000u);
            rem = cur % 1000000000u;
            zero = zero && limbs[i] == 0;
        }
        char buf[16];
        if (zero) {
            std::snprintf(buf, sizeof buf, "%" PRIu64, rem);
            digits.insert(0, buf);
            break;
        }
        std::snprintf(buf, sizeof buf, "%09" PRIu64, rem);
        digits.insert(0, buf);
    }
    return negate ? "-" + digits : digits;
}

}  // namespace

void unpackCodes(const uint8_t* packed, size_t width, std::vector<uint8_t>& codes) {
    codes.resize(width);
    for (size_t i = 0; i < width; ++i)
        codes[i] = nibbleAt(packed, i);
}

int summaryOfCodes(const uint8_t* codes, size_t n) {
    unsigned mask = 0;
    for (size_t i = 0; i < n; ++i)
        mask |= 1u << summaryOfCode(codes[i]);
    return n ? summaryOfMask(mask) : SummaryKnown;
}

std::string formatCodes(std::vector<uint8_t> codes, int radix, const ValueFormat& format) {
    if (format.reversed)
        std::reverse(codes.begin(), codes.end());
    bool shortened = false;
    if (format.maxElements && codes.size() > format.maxElements) {
        codes.resize(format.maxElements);
        shortened = true;
    }
    std::string text;
    switch (radix) {
    case RadixBinary:
        for (uint8_t c : codes)
            text += kLogicChars[c < 9 ? c : kX];
        break;
    case RadixOctal:
        text = grouped(codes, 3);
        break;
    case RadixAscii:
        text = grouped(codes, 8);
        break;
    case RadixUnsignedDecimal:
    case RadixSignedDecimal: {
        bool binary = std::all_of(codes.begin(), codes.end(), isBinary);
        if (codes.empty())
            text = "0";
        else if (!binary)
            text = std::string(1, letterOf(codes.data(), codes.size()));
        else
            text = decimal(codes, radix == RadixSignedDecimal && codes[0] == k1);
        break;
    }
    default:
        text = grouped(codes, 4);
    }
    if (shortened)
        text += "...";
    return text;
}

int radixFor(const TypeDesc& type, int requested) {
    if (requested >= RadixBinary && requested <= RadixOctal)
        return requested;
    if (type.classId == kIntTypeId || type.isSigned)
        return RadixSignedDecimal;
    return RadixHexadecimal;
}

void formatVector(const std::vector<uint8_t>& codes, const ValueFormat& format, Value& out) {
    int radix =
        format.radix >= RadixBinary && format.radix <= RadixOctal ? format.radix : RadixHexadecimal;
    out.setString(formatCodes(codes, radix, format), summaryOfCodes(codes.data(), codes.size()));
}

void formatStored(const Design& design, uint32_t type, const uint8_t* data, size_t size,
                  const ValueFormat& format, Value& out) {
    const TypeDesc& t = design.types[type];
    switch (t.classId) {
    case kLogicTypeId: {
        uint8_t code = size ? nibbleAt(data, 0) : kX;
        out.setLogic(kLogicChars[code < 9 ? code : kX]);
    }
        return;
    case kArrayTypeId:
    case kIntTypeId: {
        StreamDesc enc;
        encodingOf(design, type, enc);
        const size_t width = std::min<size_t>(enc.width, size * 2);
        if (format.withoutText) {
            // Only what the shape of a segment needs: its summary state.
            out.setString(std::string(),
                          width ? summaryOfMask(summaryMaskOf(data, width)) : SummaryKnown);
            return;
        }
        const int radix = radixFor(t, format.radix);
        std::string hex;
        if (radix == RadixHexadecimal && !format.reversed &&
            (!format.maxElements || width <= format.maxElements) && binaryHex(data, width, hex)) {
            out.setString(std::move(hex), SummaryKnown);
            return;
        }
        std::vector<uint8_t> codes;
        unpackCodes(data, width, codes);
        out.setString(formatCodes(codes, radix, format),
                      summaryOfCodes(codes.data(), codes.size()));
        return;
    }
    case kFloatTypeId: {
        double d = 0;
        if (size == 8) {
            uint64_t bits = getU64(data);
            std::memcpy(&d, &bits, 8);
        }
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", d);
        out.setString(buf);
        return;
    }
    case kEnumTypeId:
    case kPhysicalTypeId: {
        int64_t v = size == 8 ? static_cast<int64_t>(getU64(data)) : 0;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%" PRId64, v);
        if (t.classId == kEnumTypeId) {
            if (v >= 0 && static_cast<uint64_t>(v) < t.names.size())
                out.setString(t.names[static_cast<size_t>(v)]);
            else
                out.setString(buf);
            return;
        }
        // A time (VHDL's, counted in its base unit) reads as the viewers' times do.
        const int unit = timeUnitOf(t.unit);
        if (unit >= 0)
            out.setString(timeText(v, unit));
        else
            out.setString(std::string(buf) + (t.unit.empty() ? "" : " " + t.unit));
        return;
    }
    case kStringTypeId:
        out.setString(std::string(reinterpret_cast<const char*>(data), size));
        return;
    default:
        out.clear();
    }
}

}  // namespace Wdb
}  // namespace Tolvan
