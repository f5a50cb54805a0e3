#include <Osk_Model/StaticDatabase.h>

#include <Tolvan/Exceptions.h>
#include <Tolvan/StaticSimClient.h>

#include <sys/stat.h>

namespace Osk_Model {

namespace {

constexpr char kComponent[] = "Simulator";
constexpr char kSourceFile[] = "Osk_Model_StaticDatabase";
constexpr char kRevision[] = "$Revision: 1.1 $";
constexpr int kNotAFileLine = 30;  // part of the exception users see
constexpr char kNotAFile[] = "The simulation file is not a regular file";

// A FIFO, a device or a folder named as a result file is refused before it is
// opened: opening a FIFO waits for a writer, for ever if none comes. A missing
// file is left to the reader, which says so.
void refuseSpecialFile(const StringBase& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        throw Orvo::OpenException(kComponent, kSourceFile, kRevision, kNotAFileLine, kNotAFile);
}

}  // namespace

StaticDatabase* StaticDatabase::getInstance(const StringBase& path) {
    return new StaticDatabase(path);
}

StaticDatabase::StaticDatabase(const StringBase& path)
    : DatabaseBase(path) {
    // The extension was checked above; the file's own failures reach the caller.
    refuseSpecialFile(getPath());
    m_client = std::make_unique<Tolvan::StaticSimClient>(getPath());
    initializeFromReader();
}

StaticDatabase::~StaticDatabase() = default;

Tolvan::IReader* StaticDatabase::getReader() const {
    return m_client->getReader();
}

}  // namespace Osk_Model
