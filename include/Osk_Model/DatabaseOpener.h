#pragma once
// Opens the database of a path and adds it to a list, asking the user for
// another location when the file cannot be opened.

#include <Osk_Model/Export.h>

namespace Osk_Model {

class IDatabase;
class IDatabaseList;
class IUserLiaison;
class TopModuleList;
class ZAdiFileFactory;

class OSK_MODEL_API DatabaseOpener {
public:
    DatabaseOpener(IDatabaseList& list, ZAdiFileFactory& factory, IUserLiaison& liaison);
    virtual ~DatabaseOpener();
    DatabaseOpener(const DatabaseOpener&) = delete;
    DatabaseOpener& operator=(const DatabaseOpener&) = delete;

    // The listed database of that path, else a newly opened one (the sample
    // data for a file named "fakeData.orvodb"), which becomes active. When the
    // file cannot be opened and askUser is set, the user may pick another
    // path; null when the user declines or cancels. The modules are not
    // consulted.
    IDatabase* openDatabase(const StringBase& path, const TopModuleList* topModules, bool askUser);

private:
    IDatabaseList& m_list;
    [[maybe_unused]] ZAdiFileFactory& m_factory;  // kept for the viewer; opening needs none
    IUserLiaison& m_liaison;
};

}  // namespace Osk_Model
