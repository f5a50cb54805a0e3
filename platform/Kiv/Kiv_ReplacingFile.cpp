#include <Kiv/ReplacingFile.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kiv {

namespace {

// The file that saving to `path` must replace: a link is followed, so that the file it
// names is saved and the link stays. A dangling link is replaced.
std::string targetOf(const std::string& path) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string uniqueName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Linking an unnamed file in goes through its /proc name (linkat with AT_EMPTY_PATH
// needs a privilege).
std::string procName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path)
    : m_target(targetOf(path)) {
    struct stat existing;
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        m_direct = true;
        m_file = std::fopen(m_target.c_str(), "wb");
        return;
    }
    // A file that may not be written is not replaced either.
    if (exists && ::access(m_target.c_str(), W_OK) != 0)
        return;
    int fd = -1;
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd = ::open(folderOf(m_target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        m_unnamed = fd >= 0;
    }
#endif
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        m_named = uniqueName(m_target);
        fd = ::open(m_named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_named.clear();
            if (errno != EEXIST)
                return;
        }
    }
    if (fd < 0)
        return;
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        ::close(fd);
        discard();
    }
}

ReplacingFile::~ReplacingFile() {
    if (m_file)
        std::fclose(m_file);
    discard();
}

void ReplacingFile::discard() {
    if (!m_named.empty())
        std::remove(m_named.c_str());
    m_named.clear();
}

bool ReplacingFile::commit() {
    if (!m_file)
        return false;
    std::FILE* file = m_file;
    m_file = nullptr;
    bool good = std::ferror(file) == 0 && std::fflush(file) == 0;
    if (m_direct)
        return std::fclose(file) == 0 && good;
    good = good && ::fsync(::fileno(file)) == 0;
    if (good && m_unnamed) {
        // Linked under a name of its own, then renamed: a link cannot replace a file.
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_named = uniqueName(m_target);
            if (::linkat(AT_FDCWD, procName(::fileno(file)).c_str(), AT_FDCWD, m_named.c_str(),
                         AT_SYMLINK_FOLLOW) == 0)
                break;
            m_named.clear();
            if (errno != EEXIST) {
                good = false;
                break;
            }
        }
        good = good && !m_named.empty();
    }
    good = std::fclose(file) == 0 && good;
    if (!good || std::rename(m_named.c_str(), m_target.c_str()) != 0) {
        discard();
        return false;
    }
    m_named.clear();
    return true;
}

}  // namespace Kiv
