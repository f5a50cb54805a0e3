#include <Osk_Model/TopModuleList.h>

namespace Osk_Model {

class TopModuleListImp {
public:
    Osk_Common::StringArray names;  // sorted
    StringBase hash;                // the sorted names joined by newlines; empty without names
    StringBase name;                // display name made from the first name given
};

namespace {

bool isNameByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

TopModuleList::TopModuleList()
    : m_imp(std::make_unique<TopModuleListImp>()) {
}

TopModuleList::TopModuleList(const Osk_Common::StringArray& names)
    : m_imp(std::make_unique<TopModuleListImp>()) {
    m_imp->names = names;
    if (names.isEmpty())
        return;
    // The name comes from the first module in the design's order, before sorting.
    StringBase name = names.getAt(0);
    for (std::size_t i = 0; i < name.GetLength(); ++i) {
        if (!isNameByte(name.GetChar(i)))
            name.SetChar(i, '_');
    }
    m_imp->name = name;
    m_imp->names.sort();
    for (int i = 0; i < m_imp->names.getSize(); ++i) {
        if (i > 0)
            m_imp->hash += '\n';
        m_imp->hash += m_imp->names.getAt(i);
    }
}

TopModuleList::TopModuleList(const TopModuleList& other)
    : m_imp(std::make_unique<TopModuleListImp>(*other.m_imp)) {
}

TopModuleList& TopModuleList::operator=(const TopModuleList& other) {
    *m_imp = *other.m_imp;
    return *this;
}

TopModuleList::~TopModuleList() = default;

StringBase TopModuleList::getName() const {
    return m_imp->name;
}

StringBase TopModuleList::getHashString() const {
    return m_imp->hash;
}

const Osk_Common::StringArray& TopModuleList::getModuleNamesList() const {
    return m_imp->names;
}

bool TopModuleList::operator==(const TopModuleList& other) const {
    // An empty list stands for "any design".
    if (m_imp->hash.IsEmpty() || other.m_imp->hash.IsEmpty())
        return true;
    return m_imp->hash == other.m_imp->hash;
}

}  // namespace Osk_Model
