// Imports arbitrary text as a VCD: malformed input must end in VcdImportError
// (or a clean import), never a crash; and one parsing thread or several must
// agree, on the error or on every byte of the result.

#include "FuzzInput.h"

#include <Tolvan/VcdImport.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
    const Fuzz::InputFile input("vcd", data, size);
    if (!input.isOpen())
        return 0;
    static const std::string out = Fuzz::resultPath("vcd");
    const std::string one = outcome(input.path(), out, 1);
    const std::string two = outcome(input.path(), out, 2);
    if (one != two)
        std::abort();  // the number of threads changed the result
    return 0;
}
