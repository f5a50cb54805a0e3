#pragma once
// What the importers and the result file reader share to read a file: an owned file
// descriptor and a whole file mapped read-only.

#include <cstdint>
#include <string>

namespace Tolvan {

// Owns a file descriptor: closed when the owner goes, whatever throws on the way.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // Opens a file for reading; std::runtime_error "Cannot open P: why" when it cannot.
    static FileDescriptor openForReading(const std::string& path);

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Hands the descriptor over: the owner no longer closes it.
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// A whole file mapped read-only for as long as the mapping lives. The descriptor is
// closed once the file is mapped. Throws std::runtime_error "Cannot read P: why".
class MappedFile {
public:
    // `sequential`: the file is read once, front to back.
    MappedFile(FileDescriptor fd, const std::string& path, bool sequential);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return m_data; }
    uint64_t size() const { return m_size; }
    // Gives back the pages of a range read for good, so that a file read once does not
    // stay with the process.
    void release(uint64_t begin, uint64_t end) const;

private:
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

}  // namespace Tolvan
