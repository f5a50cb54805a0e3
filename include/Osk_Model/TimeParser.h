#pragma once
// Reads a time typed by the user ("10 ns", "1.5us", "3 sec") into femtoseconds.

#include <Osk_Model/Export.h>

#include <cstdint>

namespace Osk_Model {

// Parses the time text syntax; malformed text throws BadFormatException with a message
// for the user. Never overflows: a text parses to its exact value in femtoseconds
// (digits below one femtosecond dropped) or is rejected.
class OSK_MODEL_API TimeParser {
public:
    // Thrown by value from parse; carries the message for the user.
    class OSK_MODEL_API BadFormatException {
    public:
        explicit BadFormatException(const StringBase& message);

        const StringBase& getMessage() const { return m_message; }

    private:
        StringBase m_message;
    };

    // unit: the character that must follow the unit prefix.
    TimeParser(char unit = 's');  // NOLINT: implicit by design
    TimeParser& operator=(const TimeParser& other);
    TimeParser(const TimeParser&) = default;

    int64_t parse(const StringBase& text) const;

private:
    char m_unit;
};

}  // namespace Osk_Model
