/*
 * Keeps name/value pairs in insertion order with each name at most once. add() overwrites the
 * value of an existing name in place, and find() returns a pointer to the stored value, or null
 * when the name is absent. Both search linearly.
 */
#include <Osk_Common/StringMap.h>

namespace Osk_Common {

void StringMap::add(const String& name, const String& value) {
    for (auto& pair : m_pairs) {
        if (pair.first == name) {
            pair.second = value;
            return;
        }
    }
    m_pairs.emplace_back(name, value);
}

const StringMap::String* StringMap::find(const String& name) const {
    for (const auto& pair : m_pairs)
        if (pair.first == name)
            return &pair.second;
    return nullptr;
}

}  // namespace Osk_Common
