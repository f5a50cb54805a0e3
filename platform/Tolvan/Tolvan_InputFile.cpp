/*
 * Wraps POSIX file access. FileDescriptor owns a descriptor and closes it when replaced.
 * MappedFile maps a whole file read-only and private, unmaps it in its destructor, and can hand
 * back the pages behind an already-read range. The mapping stays usable after the descriptor
 * passed in is closed, as POSIX mmap allows.
 */
#include "Tolvan_InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tolvan {

FileDescriptor FileDescriptor::openForReading(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of any child that exec()s. errno is read for the message
    // right after the failed open.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));
    return fd;
}

// Closes any held descriptor first, so passing -1 just closes it.
void FileDescriptor::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

MappedFile::MappedFile(FileDescriptor fd, const std::string& path, bool sequential) {
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
    m_size = static_cast<uint64_t>(st.st_size);
    // An empty file is not mapped, since a zero-length mmap fails, and m_data stays null.
    if (m_size == 0)
        return;
    void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p == MAP_FAILED)
        throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
    m_data = static_cast<const uint8_t*>(p);
#ifdef MADV_SEQUENTIAL
    // A read-ahead hint only; its result is ignored.
    if (sequential)
        ::madvise(p, m_size, MADV_SEQUENTIAL);
#else
    (void)sequential;
#endif
}

MappedFile::~MappedFile() {
    if (m_data)
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
}

// Rounds begin up and end down to page boundaries so only pages wholly inside the range are
// dropped. For example, with 4096-byte pages, 100 to 9000 becomes 4096 to 8192, which is one page.
// Pages of this private read-only mapping are reloaded from the file if touched again.
void MappedFile::release(uint64_t begin, uint64_t end) const {
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    begin = (begin + page - 1) / page * page;
    end = end / page * page;
    if (m_data && begin < end && end <= m_size)
        ::madvise(const_cast<uint8_t*>(m_data) + begin, end - begin, MADV_DONTNEED);
}

}  // namespace Tolvan
