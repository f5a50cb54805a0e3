// Imports arbitrary bytes as a GHW: malformed input must end in
// GhwImportError (or a clean import), never a crash, a hang or an allocation
// the file cannot justify.

#include <Tolvan/GhwImport.h>

#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("ghw", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const std::string out = "/tmp/fuzz_engine_ghw_" + std::to_string(getpid()) + ".wdb";
    try {
        Tolvan::importGhw(path, out);
    } catch (const Tolvan::GhwImportError&) {
    }
    close(fd);
    return 0;
}
