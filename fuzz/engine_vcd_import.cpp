// Imports arbitrary text as a VCD: malformed input must end in VcdImportError
// (or a clean import), never a crash.

#include <Tolvan/VcdImport.h>

#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("vcd", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const std::string out = "/tmp/fuzz_engine_vcd_" + std::to_string(getpid()) + ".wdb";
    try {
        Tolvan::importVcd(path, out);
    } catch (const Tolvan::VcdImportError&) {
    close(fd);
    return 0;
}
