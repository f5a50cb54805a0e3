#pragma once
// Name/value pairs in order of addition; the attribute list of XmlWriter.

#include <Osk_Common/Export.h>

#include <Kiv/StringBase.h>

#include <utility>
#include <vector>

namespace Osk_Common {

class OSK_COMMON_API StringMap {
public:
    using String = Kiv::StringBase<char>;

    // Appends a pair, or replaces the value of an existing name (keeping its place).
    void add(const String& name, const String& value);
    // Null when absent.
    const String* find(const String& name) const;
    int getSize() const { return static_cast<int>(m_pairs.size()); }
    bool isEmpty() const { return m_pairs.empty(); }
    void clear() { m_pairs.clear(); }

    std::vector<std::pair<String, String>>::const_iterator begin() const { return m_pairs.begin(); }
    std::vector<std::pair<String, String>>::const_iterator end() const { return m_pairs.end(); }

private:
    std::vector<std::pair<String, String>> m_pairs;
};

}  // namespace Osk_Common
