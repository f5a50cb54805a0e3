/*
 * Implements StringBase<char> over its std::string m_text: comparison, printf-style formatting,
 * extraction, trimming, case change, integer parsing, quote-aware splitting and regex range
 * lookup. The helpers in the anonymous namespace fold case byte by byte, test membership in a
 * NUL-terminated set, and parse integers with overflow checks for both ConvertToINT32 and
 * ConvertToINT64. Every method that returns a reference returns *this, so calls can be chained.
 * Only the char instantiation is emitted, at the end of the file.
 */
#include <Kiv/StringBase.h>

#include <Kiv/Regexp.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Kiv {

namespace {

// The cast through unsigned char keeps std::tolower defined for bytes above 127 where char is
// signed; upper() does the same.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The set ends at its NUL, so a NUL character c is never reported as a member.
bool isIn(char c, const char* set) {
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

// Parses the whole of [begin, end) as one integer of the given base; no blanks.
template <typename Int>
bool parseWhole(const std::string& text, std::size_t begin, std::size_t end, int base, Int& out) {
    // An empty range, or one that ends past the text, is not a number.
    if (begin >= end || end > text.size())
        return false;
    std::size_t i = begin;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        // A sign with no digits after it is rejected.
        if (++i == end)
            return false;
    }
    // The prefix is skipped only when a digit follows it. "0x" alone reads '0' and then 'x', whose
    // value 33 is at least 16, so it fails.
    if (base == 16 && end - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    using U = unsigned long long;
    // The negative limit is one larger so that the minimum parses: for int32 it is 2147483648 when
    // negative and 2147483647 otherwise.
    const U limit =
        negative ? U(std::numeric_limits<Int>::max()) + 1 : U(std::numeric_limits<Int>::max());
    U value = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else
            return false;
        if (digit >= base)
            return false;
        // value*base+digit stays within limit exactly when value <= (limit-digit)/base. For
        // example, with base 10, positive int32 and value 214748364, digit 7 gives 2147483640/10 =
        // 214748364 and passes, while digit 8 gives 214748363 and fails.
        if (value > (limit - U(digit)) / U(base))
            return false;  // overflow is not a number
        value = value * U(base) + U(digit);
    }
    // The result is negated as -(value-1)-1 so that value = max+1 yields the minimum without
    // overflowing Int. For example, 2147483648 gives -2147483647-1.
    if (negative)
        out = value == 0 ? Int(0) : Int(-Int(value - 1) - 1);
    else
        out = Int(value);
    return true;
}

}  // namespace

// Returns only -1, 0 or 1. The case-insensitive path compares lowered bytes as unsigned, and a
// string that is a prefix of the other sorts first, so "abc" against "ABCD" gives -1.
template <typename T> int StringBase<T>::Compare(const StringBase& other, CompareType type) const {
    if (type == CaseSensitive) {
        const int r = m_text.compare(other.m_text);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const std::size_t n = std::min(m_text.size(), other.m_text.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char a = lower(m_text[i]);
        const char b = lower(other.m_text[i]);
        if (a != b)
            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
    }
    if (m_text.size() == other.m_text.size())
        return 0;
    return m_text.size() < other.m_text.size() ? -1 : 1;
}

template <typename T> StringBase<T>& StringBase<T>::FormatV(const char* fmt, va_list args) {
    if (!fmt) {
        m_text.clear();
        return *this;
    }
    // Formats first into a 256-byte stack buffer using a copy of args, because vsnprintf consumes
    // the va_list it is given. n is the full length needed, not counting the terminator.
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) {
        m_text.clear();
        return *this;
    }
    // n below 256 means the whole output fit in the stack buffer.
    if (static_cast<std::size_t>(n) < sizeof small) {
        m_text.assign(small, static_cast<std::size_t>(n));
        return *this;
    }
    // Allocates one extra byte for vsnprintf's terminator and trims it afterwards. The original
    // args are consumed here, once.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, args);
    big.resize(static_cast<std::size_t>(n));
    m_text = std::move(big);
    return *this;
}

template <typename T> StringBase<T>& StringBase<T>::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
    return *this;
}

template <typename T> StringBase<T> StringBase<T>::doFormat(const char* fmt, ...) {
    StringBase result;
    va_list args;
    va_start(args, fmt);
    result.FormatV(fmt, args);
    va_end(args);
    return result;
}

// Returns an empty string when the range is invalid or starts at or past the end. substr clamps a
// length that runs past the end.
template <typename T> StringBase<T> StringBase<T>::Extract(const Kiv_Range& range) const {
    if (!range.IsValid() || range.GetFirst() >= m_text.size())
        return StringBase();
    return StringBase(m_text.substr(range.GetFirst(), range.GetLength()));
}

// The type is tested as a bitmask. Trimming the right first means the left erase moves fewer
// bytes, and a string made only of set characters ends up empty.
template <typename T> StringBase<T>& StringBase<T>::Trim(const T* characters, TrimType type) {
    const char* set = characters ? characters : " \t\r\n\f\v";
    if (type & TrimRight) {
        std::size_t end = m_text.size();
        while (end > 0 && isIn(m_text[end - 1], set))
            --end;
        m_text.resize(end);
    }
    if (type & TrimLeft) {
        std::size_t begin = 0;
        while (begin < m_text.size() && isIn(m_text[begin], set))
            ++begin;
        m_text.erase(0, begin);
    }
    return *this;
}

template <typename T> StringBase<T>& StringBase<T>::MakeUpper() {
    for (char& c : m_text)
        c = upper(c);
    return *this;
}

template <typename T> StringBase<T>& StringBase<T>::MakeLower() {
    for (char& c : m_text)
        c = lower(c);
    return *this;
}

template <typename T>
bool StringBase<T>::ConvertToINT32(const Kiv_Range& range, int32_t& out, int base) const {
    if (!range.IsValid() || base < 2 || base > 36)
        return false;
    // The range's last index is inclusive, hence the +1 to get an exclusive end.
    return parseWhole(m_text, range.GetFirst(), range.GetLast() + 1, base, out);
}

template <typename T>
bool StringBase<T>::ConvertToINT64(const Kiv_Range& range, int64_t& out, int base) const {
    if (!range.IsValid() || base < 2 || base > 36)
        return false;
    return parseWhole(m_text, range.GetFirst(), range.GetLast() + 1, base, out);
}

// Delimiters are literal inside quotes, and the quote characters themselves are dropped. An
// openQuote of '\0' turns quoting off. For example, with ',' and skipEmpty true, `a,"",b` yields
// "a", "" and "b", because hadQuote keeps the empty quoted item.
template <typename T>
std::vector<StringBase<T>> StringBase<T>::Split(const StringBase& text, const T* delimiters,
                                                bool skipEmpty, T openQuote, T closeQuote) {
    std::vector<StringBase> parts;
    const char* delims = delimiters ? delimiters : "";
    std::string current;
    bool quoted = false;    // inside a quoted stretch
    bool hadQuote = false;  // the current item held a quoted stretch, even an empty one
    for (const char c : text.m_text) {
        if (quoted) {
            if (c == closeQuote)
                quoted = false;
            else
                current += c;
            continue;
        }
        if (openQuote != '\0' && c == openQuote) {
            quoted = true;
            hadQuote = true;
            continue;
        }
        if (isIn(c, delims)) {
            if (!current.empty() || hadQuote || !skipEmpty)
                parts.emplace_back(std::move(current));
            current.clear();
            hadQuote = false;
            continue;
        }
        current += c;
    }
    // An empty trailing item is kept when not skipping, so "a," gives "a" and "". An empty input
    // yields no parts at all.
    if (!current.empty() || hadQuote || (!skipEmpty && !text.m_text.empty()))
        parts.emplace_back(std::move(current));
    return parts;
}

// A failed search and a zero-length match both return the default Kiv_Range.
template <typename T> Kiv_Range StringBase<T>::GetRangeOfMatch(const Kiv_Regexp& regexp) const {
    std::size_t start = 0;
    std::size_t length = 0;
    if (!regexp.Search(m_text, start, length) || length == 0)
        return Kiv_Range();
    return Kiv_Range(start, length);
}

template class StringBase<char>;

}  // namespace Kiv
