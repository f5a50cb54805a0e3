#pragma once
// Byte string with the operations the model layer uses: formatting, ranges,
// comparisons ignoring case, integer conversion and quoted splitting.

#include <Kiv/Export.h>
#include <Kiv/Range.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Kiv_Regexp;

namespace Kiv {

enum CompareType { CaseSensitive = 0, IgnoreCase = 1 };
enum TrimType { TrimLeft = 1, TrimRight = 2, TrimBoth = 3 };

// Returned by the index searches when nothing is found: all bits set.
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

template <typename T> class KIV_API StringBase {
public:
    using Std = std::basic_string<T>;

    StringBase() = default;
    StringBase(const T* text)
        : m_text(text ? text : Std()) {}  // NOLINT: implicit by design
    StringBase(const T* text, std::size_t length)
        : m_text(text, length) {}
    StringBase(const Std& text)
        : m_text(text) {}  // NOLINT: implicit by design
    StringBase(Std&& text)
        : m_text(std::move(text)) {}  // NOLINT: implicit by design
    StringBase(const StringBase&) = default;
    StringBase(StringBase&&) noexcept = default;

    StringBase& operator=(const StringBase&) = default;
    StringBase& operator=(StringBase&&) noexcept = default;
    StringBase& operator=(const T* text) {
        m_text = text ? text : Std();
        return *this;
    }
    StringBase& operator=(T c) {
        m_text.assign(1, c);
        return *this;
    }

    StringBase& operator+=(const StringBase& s) { return Append(s); }
    StringBase& operator+=(const T* s) {
        if (s)
            m_text += s;
        return *this;
    }
    StringBase& operator+=(T c) {
        m_text += c;
        return *this;
    }
    StringBase& Append(const StringBase& s) {
        m_text += s.m_text;
        return *this;
    }
    StringBase& Append(T c, std::size_t count) {
        m_text.append(count, c);
        return *this;
    }

    // 0 when equal; otherwise the sign of the first difference.
    int Compare(const StringBase& other, CompareType type = CaseSensitive) const;

    // printf rules; replaces the content and returns this string.
    StringBase& Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    StringBase& FormatV(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));
    static StringBase doFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    void Empty() { m_text.clear(); }
    bool IsEmpty() const { return m_text.empty(); }
    std::size_t GetLength() const { return m_text.size(); }
    void SetLength(std::size_t length, T fill = T(' ')) { m_text.resize(length, fill); }
    void SetChar(std::size_t index, T c) {
        if (index < m_text.size())
            m_text[index] = c;
    }
    T GetChar(std::size_t index) const { return index < m_text.size() ? m_text[index] : T(0); }
    T operator[](std::size_t index) const { return GetChar(index); }

    // Index of the first c at or after start, or kNotFound.
    std::size_t GetIndexOfFirstChar(T c, std::size_t start = 0) const {
        const std::size_t at = m_text.find(c, start);
        return at == Std::npos ? kNotFound : at;
    }
    std::size_t GetIndexOfLastChar(T c) const {
        const std::size_t at = m_text.rfind(c);
        return at == Std::npos ? kNotFound : at;
    }
    std::size_t Find(const StringBase& s, std::size_t start = 0) const {
        const std::size_t at = m_text.find(s.m_text, start);
        return at == Std::npos ? kNotFound : at;
    }

    // The stretch of the range; an invalid range gives the empty string.
    StringBase Extract(const Kiv_Range& range) const;
    StringBase Left(std::size_t count) const { return StringBase(m_text.substr(0, count)); }
    StringBase Mid(std::size_t start, std::size_t count = Std::npos) const {
        return start >= m_text.size() ? StringBase() : StringBase(m_text.substr(start, count));
    }

    // Removes the given characters (blank space when null) from one or both ends.
    StringBase& Trim(const T* characters = nullptr, TrimType type = TrimBoth);
    StringBase& MakeUpper();
    StringBase& MakeLower();

    // False unless the whole range holds one number that fits the type.
    bool ConvertToINT32(const Kiv_Range& range, int32_t& out, int base = 10) const;
    bool ConvertToINT64(const Kiv_Range& range, int64_t& out, int base = 10) const;

    // Splits at any of the delimiters; a stretch between the quote characters
    // stays whole (quotes removed). With skipEmpty, runs of delimiters give no
    // empty items.
    static std::vector<StringBase> Split(const StringBase& text, const T* delimiters,
                                         bool skipEmpty = true, T openQuote = T(0),
                                         T closeQuote = T(0));

    // Range of the first match of the expression; invalid when none.
    Kiv_Range GetRangeOfMatch(const Kiv_Regexp& regexp) const;

    // The range of the whole string: 0 to length - 1.
    Kiv_Range GetFullRange() const { return Kiv_Range(0, m_text.size()); }

    const T* c_str() const { return m_text.c_str(); }
    const T* GetBuffer() const { return m_text.c_str(); }
    const Std& str() const { return m_text; }
    Std& str() { return m_text; }

    friend bool operator==(const StringBase& a, const StringBase& b) {
        return a.m_text == b.m_text;
    }
    friend bool operator!=(const StringBase& a, const StringBase& b) {
        return a.m_text != b.m_text;
    }
    friend bool operator<(const StringBase& a, const StringBase& b) { return a.m_text < b.m_text; }
    friend bool operator==(const StringBase& a, const T* b) { return b && a.m_text == b; }
    friend bool operator!=(const StringBase& a, const T* b) { return !(a == b); }
    friend StringBase operator+(StringBase a, const StringBase& b) { return a.Append(b); }
    friend StringBase operator+(StringBase a, const T* b) { return a += b; }
    friend StringBase operator+(StringBase a, T b) { return a += b; }

private:
    Std m_text;
};

using String = StringBase<char>;

extern template class StringBase<char>;

}  // namespace Kiv

template <typename T> struct std::hash<Kiv::StringBase<T>> {
    std::size_t operator()(const Kiv::StringBase<T>& s) const noexcept {
        return std::hash<std::basic_string<T>>()(s.str());
    }
};
