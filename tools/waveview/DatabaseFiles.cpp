/*
 * Opens the databases a configuration names. openNamedDatabase picks the sample or a result file
 * and turns an open failure into a "path: why" reason. The factory's openSimulation runs it for
 * the library and keeps each database it opened until takeOpened hands them over.
 */
#include "DatabaseFiles.h"

#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/StaticDatabase.h>
#include <Tolvan/Exceptions.h>

namespace Waveview {

Osk_Model::IDatabase* openNamedDatabase(const Osk_Model::StringBase& path, std::string& reason) {
    // Cleared first, so a successful open leaves the reason empty.
    reason.clear();
    try {
        // A configuration saved over the sample data names the sample's path.
        if (path == kSamplePath)
            return Osk_Model::FakeDatabase::getInstance();
        return Osk_Model::StaticDatabase::getInstance(path);
    } catch (const Orvo::OpenException& e) {
        reason = path.str() + ": " + e.getReason();
        return nullptr;
    }
}

Osk_Model::IDatabase* FileFactory::openSimulation(const Osk_Model::StringBase& path,
                                                  const Osk_Model::TopModuleList*, bool) {
    Osk_Model::IDatabase* database = openNamedDatabase(path, m_lastError);
    if (database)
        m_opened.push_back(database);
    return database;
}

std::vector<Osk_Model::IDatabase*> FileFactory::takeOpened() {
    std::vector<Osk_Model::IDatabase*> opened;
    // Swapping leaves the factory's list empty, so a later takeOpened returns only databases
    // opened since.
    opened.swap(m_opened);
    return opened;
}

}  // namespace Waveview
