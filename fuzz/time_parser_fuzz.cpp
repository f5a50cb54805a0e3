// Any bytes given to the time parser either parse to a non-negative time that survives
// a format-parse round trip, or are rejected with one of the parser's seven messages.

#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/ZoomLevel.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using Osk_Model::StringBase;
using Osk_Model::TimeFormatter;
using Osk_Model::TimeParser;
using Osk_Model::ZoomLevel;

namespace {

bool isKnownMessage(const std::string& m) {
    static const char* const kMessages[] = {
        "Number part is too large", "Multiple decimal points found",
        "Unrecognized time units",  "Number missing",
        "Time units missing",       "Time value is too large"};
    for (const char* known : kMessages) {
        if (m == known)
            return true;
    }
    return m.size() == 21 && m.compare(0, 19, "Illegal character '") == 0 && m[20] == '\'';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The first byte picks the unit character; the rest is the text.
    const char unit = size > 0 ? static_cast<char>(data[0]) : 's';
    const std::string text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                           size > 0 ? size - 1 : 0);
    const TimeParser parser(unit);
    int64_t value = 0;
    try {
        value = parser.parse(StringBase(text));
    } catch (const TimeParser::BadFormatException& e) {
        if (!isKnownMessage(e.getMessage().str()))
            std::abort();
        return 0;
    }
    // Nothing above 9e18 + 9 fs is ever accepted; that leaves room below INT64_MAX.
    if (value < 0 || value > 9000000000000000009)
        std::abort();
    // Femtosecond text at zoom power 0 shows the exact value.
    const ZoomLevel femtoseconds(1, 0, 100);
    if (parser.parse(TimeFormatter(femtoseconds, unit, 0).format(value)) != value)
        std::abort();
    return 0;
}
