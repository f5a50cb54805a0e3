/*
 * Small file helpers: an existence test, a thread-safe count of live FileInit objects, and a
 * comparison that ignores letter case.
 */
#include <Kiv/File.h>

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cctype>

namespace Kiv {

namespace {
std::atomic<int> g_fileUsers{0};
}

bool File::exist(const char* path) {
    if (!path || !*path)
        return false;
    // With an error code, a failed status query gives false instead of throwing.
    boost::system::error_code error;
    return boost::filesystem::exists(boost::filesystem::path(path), error);
}

FileInit::FileInit() {
    ++g_fileUsers;
}
FileInit::~FileInit() {
    --g_fileUsers;
}
int FileInit::getUserCount() {
    return g_fileUsers.load();
}

int stricmp(const char* a, const char* b) {
    // Null sorts before any text, and two nulls are equal.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

}  // namespace Kiv
