// The byte form of a block: times at steps of a common unit, at one constant
// step and irregular, read back exactly; damaged units refused.

#include "wdb/Tolvan_WdbBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Tolvan::Wdb;

namespace {

// Builds a block of one-bit values, one byte of stride each, alternating k0 and k1 so every time
// carries a change; the encoded block and the expected data both come from it, so each case calls
// it twice and gets the same result.
DecodedBlock blockOf(const std::vector<int64_t>& times) {
    DecodedBlock b;
    b.times = times;
    b.stride = 1;
    for (size_t i = 0; i < times.size(); ++i)
        b.data.push_back(i % 2 ? k1 : k0);
    return b;
}

}  // namespace

TEST(WdbBlocksTest, TimesComeBackExactly) {
    // A quarter of the largest time, so 3 * big still fits in int64_t; the "huge unit" case then
    // steps by big and 2 * big, sharing a unit of big.
    const int64_t big = std::numeric_limits<int64_t>::max() / 4;
    struct Case {
        const char* what;
        std::vector<int64_t> times;
    };
    // The cases cover one time, a common unit with constant and irregular multiples, a negative
    // start, steps sharing no unit above 1, and the top of the int64_t range, where max - 4, max -
    // 2, max share a unit of 2 and must not overflow.
    const Case cases[] = {
        {"one time", {42}},
        {"two times", {-7, 10000000}},
        {"a clock", {0, 5, 10, 15, 20}},
        {"clocked, irregular", {5000000, 15000000, 20000000, 50000000, 55000000}},
        {"negative first time", {-30, -20, 0, 40, 50}},
        {"odd steps", {0, 3, 10, 11, 30}},
        {"an odd unit", {0, 21, 63, 84}},
        {"a unit of two to a power", {0, 1024, 4096, 5120}},
        {"a unit odd and even", {0, 24, 72, 96, 168}},
        {"a unit that shrinks late", {0, 10, 20, 30, 35}},
        {"huge unit", {0, big, 3 * big}},
        {"up to the last time there is",
         {std::numeric_limits<int64_t>::max() - 4, std::numeric_limits<int64_t>::max() - 2,
          std::numeric_limits<int64_t>::max()}},
    };
    const StreamDesc logic{Encoding::Bits, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string raw;
        encodeBlock(logic, blockOf(c.times), raw);
        DecodedBlock back;
        // The count of transitions is not stored in the bytes: the caller passes it, here the
        // number of times encoded.
        decodeBlock(logic, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(),
                    static_cast<uint32_t>(c.times.size()), back);
        EXPECT_EQ(back.times, c.times);
        EXPECT_EQ(back.data, blockOf(c.times).data);
    }
}

// Random units and steps: every block comes back exactly.
TEST(WdbBlocksTest, RandomBlocksComeBackExactly) {
    std::mt19937_64 random(7);
    const StreamDesc logic{Encoding::Bits, 1};
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds draw a unit from 1 to 1000, even rounds one up to 2^40, so both small and
        // very large units are exercised.
        const uint64_t unit = 1 + random() % (round % 2 ? 1000 : (uint64_t(1) << 40));
        std::vector<int64_t> times{static_cast<int64_t>(random() % 1000000) - 500000};
        const size_t n = 1 + random() % 300;
        // Each step is one to nine units; about one step in fifty gets an extra 1, which breaks
        // the common unit and forces the irregular form. With at most 300 times and units of at
        // most 2^40, the sum stays far below the int64_t limit.
        for (size_t i = 1; i < n; ++i)
            times.push_back(times.back() + static_cast<int64_t>(unit * (1 + random() % 9)) +
                            (random() % 50 == 0 ? 1 : 0));
        SCOPED_TRACE(round);
        std::string raw;
        encodeBlock(logic, blockOf(times), raw);
        DecodedBlock back;
        decodeBlock(logic, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(),
                    static_cast<uint32_t>(n), back);
        ASSERT_EQ(back.times, times);
    }
}

// Vectors of every shape of packing (one or two bits a state, widths that
// fill bytes and widths that do not) come back state for state.
TEST(WdbBlocksTest, PackedValuesComeBackExactly) {
    std::mt19937_64 random(11);
    for (uint32_t width : {2u, 3u, 4u, 5u, 8u, 12u, 13u, 64u, 67u}) {
        for (const std::vector<uint8_t>& states :
             {std::vector<uint8_t>{k0, k1}, std::vector<uint8_t>{k0, k1, kX, kZ},
              std::vector<uint8_t>{k0, k1, kX, kZ, kU, kH}}) {
            SCOPED_TRACE(std::to_string(width) + " bits of " + std::to_string(states.size()) +
                         " states");
            const StreamDesc vec{Encoding::Bits, width};
            DecodedBlock block;
            // Each state takes a nibble, two to a byte, so width 67 gives 34 bytes a value and odd
            // widths leave the last nibble at 0.
            block.stride = (width + 1) / 2;
            for (int64_t t = 0; t < 300; ++t) {
                block.times.push_back(t * 3);
                std::vector<uint8_t> value(block.stride, 0);
                for (uint32_t k = 0; k < width; ++k)
                    setNibble(value.data(), k, states[random() % states.size()]);
                block.data.insert(block.data.end(), value.begin(), value.end());
            }
            std::string raw;
            encodeBlock(vec, block, raw);
            DecodedBlock back;
            decodeBlock(vec, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), 300, back);
            EXPECT_EQ(back.data, block.data);
            EXPECT_EQ(back.times, block.times);
        }
    }
}

// Steps of a clocked design are stored in units of their period: a byte each.
TEST(WdbBlocksTest, ClockedTimesTakeAByteAStep) {
    std::vector<int64_t> times;
    // The increment runs after ++i, so the steps are 2, 3, 1, 2, 3, ... times 10000000: times 0,
    // 20000000, 50000000, 60000000 and so on, all multiples of one period.
    for (int64_t i = 0, t = 0; i < 1000; ++i, t += (i % 3 + 1) * 10000000)
        times.push_back(t);
    std::string raw;
    encodeBlock(StreamDesc{Encoding::Bits, 1}, blockOf(times), raw);
    // The bound allows about one byte for each of the 999 steps plus 1000 / 8 bytes for the
    // values; a step encoding wider than a byte exceeds it.
    EXPECT_LT(raw.size(), 1 + 1 + 4 + 999 + 1000 / 8 + 2);
}

// A unit below 2, or one that takes a step beyond the last time, is damage.
TEST(WdbBlocksTest, DamagedUnitsAreRefused) {
    const StreamDesc logic{Encoding::Bits, 1};
    std::string raw;
    encodeBlock(logic, blockOf({0, 20, 30, 60}), raw);
    // For 0, 20, 30, 60 the steps 20, 10, 30 share a unit of 10; with the flags byte and the first
    // time 0 taking one byte each, the unit is the third byte.
    ASSERT_EQ(static_cast<uint8_t>(raw[2]), 10u);  // flags, first time, then the unit
    for (uint8_t unit : {0, 1}) {
        std::string bad = raw;
        bad[2] = static_cast<char>(unit);
        DecodedBlock out;
        EXPECT_THROW(
            decodeBlock(logic, reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), 4, out),
            std::runtime_error)
            << int(unit);
    }
    // Rebuilds the block with the unit written as the varint 2^62: the first step, two units,
    // would already be 2^63, past the largest int64_t, so decoding must throw instead of wrapping.
    std::string huge = raw.substr(0, 2);
    putVarint(huge, uint64_t(1) << 62);
    huge += raw.substr(3);
    DecodedBlock out;
    EXPECT_THROW(
        decodeBlock(logic, reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), 4, out),
        std::runtime_error);
}
