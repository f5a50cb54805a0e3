#pragma once
// Array of strings, with a constructor that splits a text at delimiter characters.

#include <Osk_Common/Export.h>

#include <Kiv/StringBase.h>

#include <vector>

namespace Osk_Common {

class OSK_COMMON_API StringArray {
public:
    using String = Kiv::StringBase<char>;

    StringArray() = default;
    // Splits text at any of the delimiter characters. With skipEmpty a run of
    // delimiters separates two items and yields no empty item; `quotes`, when
    // given, holds the opening and closing quote characters of stretches that
    // stay whole.
    StringArray(const char* text, const char* delimiters, bool skipEmpty = true,
                const char* quotes = nullptr);

    void add(const String& s) { m_items.push_back(s); }
    const String& getAt(int i) const;
    String operator[](int i) const { return getAt(i); }
    void setAt(int i, const String& s);
    // False when item i is missing or is not an integer (decimal unless base
    // is 2..36; base 0 means decimal).
    bool getIntAt(int i, int& out, int base = 0) const;
    int getSize() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    void sort();
    bool contains(const String& s) const;
    int indexOf(const String& s) const;

    std::vector<String>::const_iterator begin() const { return m_items.begin(); }
    std::vector<String>::const_iterator end() const { return m_items.end(); }

    bool operator==(const StringArray& o) const { return m_items == o.m_items; }

private:
    std::vector<String> m_items;
};

}  // namespace Osk_Common
