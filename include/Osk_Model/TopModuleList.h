#pragma once
// The names of a design's top-level modules, with the display name and hash
// string made from them. Identifies the design a database holds.

#include <Osk_Common/StringArray.h>
#include <Osk_Model/Export.h>

#include <memory>

namespace Osk_Model {

class TopModuleListImp;

class OSK_MODEL_API TopModuleList {
public:
    TopModuleList();
    explicit TopModuleList(const Osk_Common::StringArray& names);
    TopModuleList(const TopModuleList& other);
    TopModuleList& operator=(const TopModuleList& other);
    ~TopModuleList();

    // The first name with every byte outside 0-9, A-Z, a-z replaced by "_".
    StringBase getName() const;
    // The sorted names joined by newlines.
    StringBase getHashString() const;
    // The names, sorted.
    const Osk_Common::StringArray& getModuleNamesList() const;

    // An empty list equals every list; otherwise the hashes decide.
    bool operator==(const TopModuleList& other) const;
    bool operator!=(const TopModuleList& other) const { return !(*this == other); }

private:
    std::unique_ptr<TopModuleListImp> m_imp;  // never null
};

}  // namespace Osk_Model
