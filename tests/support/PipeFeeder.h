#pragma once
// A named pipe that a test feeds a dump into a piece at a time, as a
// simulator writes it: whatever reads the pipe sees the data grow at the
// test's pace. The write end closes when the feeder goes, so that a test that
// fails half-way leaves no reader waiting for more.

#include <cstddef>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OskTest {

class PipeFeeder {
public:
    // Makes the pipe at `path`, in place of what was there.
    explicit PipeFeeder(std::string path)
        : m_path(std::move(path)) {
        std::filesystem::remove(m_path);
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    }
    ~PipeFeeder() {
        close();
        std::filesystem::remove(m_path);
    }
    PipeFeeder(const PipeFeeder&) = delete;
    PipeFeeder& operator=(const PipeFeeder&) = delete;

    const std::string& path() const { return m_path; }
    bool made() const { return m_made; }
    // Opens the write end: waits until a reader has opened the pipe.
    bool open() {
        m_fd = ::open(m_path.c_str(), O_WRONLY);
        return m_fd >= 0;
    }
    // Writes bytes [from, to) of `bytes`.
    bool write(const std::string& bytes, std::size_t from, std::size_t to) {
        while (from < to) {
            const ssize_t n = ::write(m_fd, bytes.data() + from, to - from);
            if (n <= 0)
                return false;
            from += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The reader sees the end of the data.
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    std::string m_path;
    bool m_made = false;
    int m_fd = -1;
};

}  // namespace OskTest
