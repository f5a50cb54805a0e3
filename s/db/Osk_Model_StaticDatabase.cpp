#include <Osk_Model/StaticDatabase.h>

#include <Tolvan/StaticSimClient.h>

namespace Osk_Model {

StaticDatabase* StaticDatabase::getInstance(const StringBase& path) {
    return new StaticDatabase(path);
}

StaticDatabase::StaticDatabase(const StringBase& path)
    : DatabaseBase(path) {
    // The extension was checked above; the file's own failures reach the caller.
    m_client = std::make_unique<Tolvan::StaticSimClient>(getPath());
    initializeFromReader();
}

StaticDatabase::~StaticDatabase() = default;

Tolvan::IReader* StaticDatabase::getReader() const {
    return m_client->getReader();
}

}  // namespace Osk_Model
