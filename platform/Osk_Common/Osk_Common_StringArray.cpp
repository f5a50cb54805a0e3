/*
 * Holds strings built by splitting text with String::Split, and offers lenient access by index.
 * Reads outside the range return a shared empty string, and writes past the end grow the array.
 */
#include <Osk_Common/StringArray.h>

#include <algorithm>

namespace Osk_Common {

namespace {
const StringArray::String kEmpty;
}

StringArray::StringArray(const char* text, const char* delimiters, bool skipEmpty,
                         const char* quotes) {
    if (!text)
        return;
    // The first quote character opens and the second closes, falling back to the first. For
    // example, "[]" gives '[' and ']', "\"" gives '"' for both, and a null or empty string
    // disables quoting.
    const char open = quotes && quotes[0] ? quotes[0] : '\0';
    const char close = quotes && quotes[0] ? (quotes[1] ? quotes[1] : quotes[0]) : '\0';
    m_items = String::Split(String(text), delimiters ? delimiters : "", skipEmpty, open, close);
}

// A bad index returns kEmpty, a static that stays valid for the whole program.
const StringArray::String& StringArray::getAt(int i) const {
    if (i < 0 || i >= getSize())
        return kEmpty;
    return m_items[static_cast<std::size_t>(i)];
}

// Negative indexes are ignored; larger ones pad the array with empty strings.
void StringArray::setAt(int i, const String& s) {
    if (i < 0)
        return;
    if (i >= getSize())
        m_items.resize(static_cast<std::size_t>(i) + 1);
    m_items[static_cast<std::size_t>(i)] = s;
}

bool StringArray::getIntAt(int i, int& out, int base) const {
    if (i < 0 || i >= getSize())
        return false;
    const String& s = m_items[static_cast<std::size_t>(i)];
    int32_t value = 0;
    // A base outside 2 to 36 falls back to 10, and the whole string must parse.
    if (!s.ConvertToINT32(s.GetFullRange(), value, base >= 2 && base <= 36 ? base : 10))
        return false;
    out = value;
    return true;
}

// Orders the strings by String's operator<.
void StringArray::sort() {
    std::sort(m_items.begin(), m_items.end());
}

bool StringArray::contains(const String& s) const {
    return indexOf(s) >= 0;
}

int StringArray::indexOf(const String& s) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == s)
            return static_cast<int>(i);
    return -1;
}

}  // namespace Osk_Common
