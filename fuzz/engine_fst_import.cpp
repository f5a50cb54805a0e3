// Imports arbitrary bytes as an FST: malformed input must end in
// FstImportError (or a clean import), never a crash, a hang or an allocation
// the file cannot justify.

#include <Tolvan/FstImport.h>

#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("fst", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const std::string out = "/tmp/fuzz_engine_fst_" + std::to_string(getpid()) + ".wdb";
    try {
        Tolvan::importFst(path, out);
    } catch (const Tolvan::FstImportError&) {
    }
    close(fd);
    return 0;
}
