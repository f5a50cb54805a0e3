#pragma once
// The fuzzer's bytes as a file the importers and the reader can open by name: a memory
// file, named through /proc, gone when the input is done. The result files they write go
// to one file of the process in the temporary folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace Fuzz {

class InputFile {
public:
    InputFile(const char* kind, const uint8_t* data, size_t size)
        : m_fd(memfd_create(kind, MFD_CLOEXEC)) {
        if (m_fd >= 0 && size && write(m_fd, data, size) != static_cast<ssize_t>(size)) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~InputFile() {
        if (m_fd >= 0)
            close(m_fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

// Where a target's import writes: "/tmp/fuzz_<kind>_<pid>.wdb".
inline std::string resultPath(const char* kind) {
    return "/tmp/fuzz_" + std::string(kind) + "_" + std::to_string(getpid()) + ".wdb";
}

}  // namespace Fuzz
