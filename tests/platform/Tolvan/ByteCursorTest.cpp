/*
 * Tests Tolvan::ByteCursor reading big-endian integers, varints, zero-terminated text and skips.
 * The same bytes are read from a fixed range and from a stream refilled a few bytes at a time, and
 * both must give the same values and fault at the same offset. Faults go through a ByteFaults
 * object, which here throws a Fault carrying the offset.
 */
#include "Tolvan_ByteCursor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Tolvan {
namespace {

struct Fault : std::runtime_error {
    // Keeps the offset the cursor reported next to the message, so tests can check both.
    Fault(uint64_t at, const std::string& what)
        : std::runtime_error(what)
        , offset(at) {}
    uint64_t offset;
};

class Faults final : public ByteFaults {
    void raise(uint64_t offset, const std::string& what) const override {
        // Throwing here ends the failed read, and tests catch the Fault to inspect it.
        throw Fault(offset, what);
    }
};

// A stream handed over a few bytes at a time, so that reads cross windows.
class Trickle final : public ByteCursor {
public:
    Trickle(const ByteFaults& faults, std::vector<uint8_t> data, size_t step)
        : ByteCursor(faults, nullptr, nullptr, 0, true)
        , m_data(std::move(data))
        , m_step(step) {
        streams();
    }

private:
    // Hands over the next window of at most m_step bytes; with 18 bytes and a step of 3, six
    // refills succeed and the seventh returns false.
    bool refill() override {
        // m_at never passes the size, so the subtraction cannot wrap.
        const size_t n = std::min(m_step, m_data.size() - m_at);
        window(m_data.data() + m_at, m_data.data() + m_at + n);
        m_at += n;
        return n > 0;
    }
    std::vector<uint8_t> m_data;
    size_t m_step;
    size_t m_at = 0;
};

// 18 bytes in all; the groups begin at offsets 0, 8, 10, 11, 14 and 17.
const std::vector<uint8_t> kBytes = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02,  // big-endian 258
    0xAC, 0x02,                                      // varint 300
    0x7F,                                            // svarint -1
    'a',  'b',  0x00,                                // text "ab"
    0x09, 0x08, 0x07,                                // skipped
    0x05,                                            // the last byte
};

TEST(ByteCursorTest, ARangeAndAStreamReadTheSameAndFaultAtTheSameByte) {
    const Faults faults;
    // Step 0 selects the range cursor; the stream built for it is given step 1 but not read.
    for (size_t step : {size_t(0), size_t(1), size_t(3), kBytes.size()}) {
        SCOPED_TRACE(step ? "stream by " + std::to_string(step) : std::string("range"));
        Trickle stream(faults, kBytes, step ? step : 1);
        // The range starts at file offset 100, so its offsets are shifted by that base.
        ByteCursor range(faults, kBytes.data(), kBytes.data() + kBytes.size(), 100, true);
        ByteCursor& c = step ? static_cast<ByteCursor&>(stream) : range;
        const uint64_t base = step ? 0 : 100;
        EXPECT_EQ(c.u64("number"), 258u);
        // 0xAC gives 0x2C (44) with a continuation bit, and 0x02 adds 2 * 128, making 300.
        EXPECT_EQ(c.varint("number"), 300u);
        // 0x7F has no continuation bit, and its 7-bit sign bit is set, so it sign-extends to -1.
        EXPECT_EQ(c.svarint("number"), -1);
        if (!step)
            EXPECT_EQ(c.text("name"), "ab");  // a range's texts: a stream has none
        else
            c.skip(3);
        c.skip(3, "padding");
        // 8 + 2 + 1 + 3 + 3 = 17 bytes consumed, plus the base.
        EXPECT_EQ(c.offset(), base + 17);
        EXPECT_FALSE(c.atEnd());
        EXPECT_EQ(c.byte("last"), 5);
        EXPECT_TRUE(c.atEnd());
        try {
            c.byte("value");
            FAIL() << "read past the end";
        } catch (const Fault& f) {
            // The fault names offset 18, the position where the failed read began.
            EXPECT_EQ(f.offset, base + 18);
            // The message is "truncated " followed by the name given to the read.
            EXPECT_STREQ(f.what(), "truncated value");
        }
    }
}

TEST(ByteCursorTest, ARangeFaultsWhereAReadTooLongStarts) {
    const Faults faults;
    ByteCursor c(faults, kBytes.data(), kBytes.data() + 4, 40, true);
    c.byte("tag");
    try {
        c.u64("length");
        FAIL() << "8 bytes read from 3";
    } catch (const Fault& f) {
        // The range is 4 bytes from 40, and the u64 begins at 41 after the tag; the fault names
        // 41, not the range end.
        EXPECT_EQ(f.offset, 41u);
        EXPECT_STREQ(f.what(), "truncated length");
    }
    // Unpacked bytes are not in the file: their faults name their compressed source.
    ByteCursor unpacked(faults, kBytes.data(), kBytes.data() + 1, 7, false);
    unpacked.byte();
    try {
        unpacked.byte();
        FAIL() << "read past the end";
    } catch (const Fault& f) {
        EXPECT_EQ(f.offset, 7u);
        EXPECT_STREQ(f.what(), "unexpected end of file");
    }
}

}  // namespace
}  // namespace Tolvan
