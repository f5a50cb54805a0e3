// Value formatting: radixes, letters for non-binary digits, element limits,
// reversal and summary states, through a reader over a writer's data.

#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

#include <gtest/gtest.h>

using namespace Tolvan;

namespace {

// One row: the bits written to an 8-bit vector, the format to read them with, the expected text
// and the expected summary state.
struct Case {
    const char* bits;
    ValueFormat format;
    const char* text;
    int summary;
};

// Builds a new design on every call: scope m holds one vector v declared [width-1:0], which gets
// the bits at time 0. The value is then read back at time 0 through the writer's own reader.
// summary, when given, receives the value's summary state.
std::string format(unsigned width, const char* bits, const ValueFormat& f, int* summary = nullptr) {
    WdbWriter w("", false);
    auto type = w.vectorType(static_cast<int64_t>(width) - 1, 0);
    w.beginScope("m");
    auto sig = w.addSignal("v", type);
    w.endScope();
    w.appendLogic(sig, 0, bits);
    IReader* r = w.getReader();
    Value v;
    r->getValue(r->findDataObject("/m/v"), 0, f, v);
    if (summary)
        *summary = v.getSummaryState();
    return v.getString();
}

}  // namespace

TEST(ValueFormatTest, FormatsVectorsInEveryRadix) {
    // 11111110 reads as -2 signed, 254 unsigned, FE hex and 376 octal (bits grouped 11 111 110); a
    // non-printable ASCII byte shows as a dot. Radix 0 and RadixDefault both give hex. A hex digit
    // of four Z bits shows Z, and one mixing Z with other bits shows X. Any non-binary bit makes a
    // decimal value a single letter. Short input is extended to 8 bits, with 0 or with a leading
    // X.
    const Case cases[] = {
        {"11111110", ValueFormat(RadixSignedDecimal, 0, false), "-2", SummaryKnown},
        {"11111110", ValueFormat(RadixUnsignedDecimal, 0, false), "254", SummaryKnown},
        {"11111110", ValueFormat(RadixHexadecimal, 0, false), "FE", SummaryKnown},
        {"11111110", ValueFormat(RadixOctal, 0, false), "376", SummaryKnown},
        {"11111110", ValueFormat(RadixAscii, 0, false), ".", SummaryKnown},
        {"01000001", ValueFormat(RadixAscii, 0, false), "A", SummaryKnown},
        {"11111110", ValueFormat(0, 0, false), "FE", SummaryKnown},
        {"11111110", ValueFormat(RadixDefault, 0, false), "FE", SummaryKnown},
        {"ZZZZ0000", ValueFormat(RadixHexadecimal, 0, false), "Z0", SummaryHighImpedance},
        {"X0010000", ValueFormat(RadixHexadecimal, 0, false), "X0", SummaryUnknown},
        {"Z0010000", ValueFormat(RadixHexadecimal, 0, false), "X0", SummaryHighImpedance},
        {"LLLLHHHH", ValueFormat(RadixHexadecimal, 0, false), "LH", SummaryWeak},
        {"LLLLHHHH", ValueFormat(RadixBinary, 0, false), "LLLLHHHH", SummaryWeak},
        {"0000000X", ValueFormat(RadixUnsignedDecimal, 0, false), "X", SummaryUnknown},
        {"UUUUUUUU", ValueFormat(RadixSignedDecimal, 0, false), "U", SummaryUninitialized},
        {"U000000X", ValueFormat(RadixBinary, 0, false), "U000000X", SummaryUninitialized},
        {"-0000001", ValueFormat(RadixBinary, 0, false), "-0000001", SummaryDontCare},
        {"-000000Z", ValueFormat(RadixBinary, 0, false), "-000000Z", SummaryHighImpedance},
        {"W000000Z", ValueFormat(RadixBinary, 0, false), "W000000Z", SummaryWeak},
        {"00000001", ValueFormat(RadixBinary, 0, true), "10000000", SummaryKnown},
        {"00000001", ValueFormat(RadixBinary, 4, false), "0000...", SummaryKnown},
        {"11110001", ValueFormat(RadixHexadecimal, 4, true), "8...", SummaryKnown},
        {"101", ValueFormat(RadixBinary, 0, false), "00000101", SummaryKnown},  // extended with 0
        {"x1", ValueFormat(RadixBinary, 0, false), "XXXXXXX1", SummaryUnknown},
    };
    // Where bits of several kinds mix, one state wins the summary: U000000X is uninitialized,
    // -000000Z high impedance and W000000Z weak. Reversal and limits apply to bits before the
    // radix: 11110001 reversed is 10001111, and a limit of 4 bits leaves the hex digit 8 and the
    // dots.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bits) + " radix " + std::to_string(c.format.radix));
        int summary = 0;
        EXPECT_EQ(format(8, c.bits, c.format, &summary), c.text);
        EXPECT_EQ(summary, c.summary);
        // Without its text, a value keeps its summary state.
        ValueFormat bare = c.format;
        // withoutText drops the text, but the summary state must be the same as when the text is
        // formed.
        bare.withoutText = true;
        summary = 0;
        EXPECT_EQ(format(8, c.bits, bare, &summary), "");
        EXPECT_EQ(summary, c.summary);
    }
}

TEST(ValueFormatTest, FormatsWideVectors) {
    // A hundred ones read as 2^100 - 1 unsigned and -1 signed, and fill exactly 25 hex digits. A 1
    // on 100 bits needs 34 octal digits, the first covering only one bit.
    const std::string ones(100, '1');
    EXPECT_EQ(format(100, ones.c_str(), ValueFormat(RadixUnsignedDecimal, 0, false)),
              "1267650600228229401496703205375");
    EXPECT_EQ(format(100, ones.c_str(), ValueFormat(RadixSignedDecimal, 0, false)), "-1");
    EXPECT_EQ(format(100, ones.c_str(), ValueFormat(RadixHexadecimal, 0, false)),
              std::string(25, 'F'));
    EXPECT_EQ(format(100, "1", ValueFormat(RadixOctal, 0, false)), std::string(33, '0') + "1");
    // Widths of every remainder by four: the leftmost digit is short.
    const struct {
        unsigned width;
        const char* bits;
        const char* hex;
    } mixed[] = {
        {102,
         "101000100001100010000100001100100010000111111100001111100101011001111100110011111011001"
         "001001110011101",
         "2886210C887F0F959F33EC939D"},
        {101,
         "111100000000101100111001111101100001001000001000101111001111100011100010010110101000100"
         "11001110111100",
         "1E01673EC241179F1C4B5133BC"},
        {103,
         "001010101100101011011100000010110000001000101011100111000100000100110000100100110111010"
         "1010111001001001",
         "15656E058115CE209849BAAE49"},
        {64, "0101001100011110110101110111000001100101110110100101001000101011",
         "531ED77065DA522B"},
    };
    for (const auto& m : mixed) {
        SCOPED_TRACE(m.width);
        EXPECT_EQ(format(m.width, m.bits, ValueFormat(RadixHexadecimal, 0, false)), m.hex);
    }
}

// Wide vectors must give the same summary states as 8-bit ones when no text is formed. A U among Z
// bits gives uninitialized, and a don't-care bit among weak H bits still gives weak.
TEST(ValueFormatTest, WideVectorsWithoutTextKeepTheirSummaryState) {
    ValueFormat bare(RadixHexadecimal, 0, false);
    bare.withoutText = true;
    const struct {
        std::string bits;
        int summary;
    } cases[] = {
        {std::string(99, '1') + "0", SummaryKnown},
        {std::string(98, '0') + "Z1", SummaryHighImpedance},
        {"X" + std::string(99, '1'), SummaryUnknown},
        {std::string(50, 'U') + std::string(50, 'Z'), SummaryUninitialized},
        {std::string(99, 'H') + "-", SummaryWeak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        int summary = 0;
        EXPECT_EQ(format(100, c.bits.c_str(), bare, &summary), "");
        EXPECT_EQ(summary, c.summary);
    }
}
