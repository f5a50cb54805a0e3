// Imports arbitrary text as a VCD: malformed input must end in VcdImportError
// (or a clean import), never a crash; and one parsing thread or several must
// agree, on the error or on every byte of the result.

#include <Tolvan/VcdImport.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The error message, or the bytes of the result.
std::string outcome(const std::string& vcd, const std::string& wdb, unsigned threads) {
    try {
        Tolvan::importVcd(vcd, wdb, Tolvan::VcdProgress(), threads);
    } catch (const Tolvan::VcdImportError& e) {
        return std::string("error: ") + e.what();
    }
    std::ifstream in(wdb, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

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
    const std::string one = outcome(path, out, 1);
    const std::string two = outcome(path, out, 2);
    if (one != two)
        std::abort();  // the number of threads changed the result
    close(fd);
    return 0;
}
