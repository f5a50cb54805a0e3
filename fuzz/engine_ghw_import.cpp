// Imports arbitrary bytes as a GHW: malformed input must end in
// GhwImportError (or a clean import), never a crash, a hang or an allocation
// the file cannot justify.

#include "FuzzInput.h"

#include <Tolvan/GhwImport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Fuzz::InputFile input("ghw", data, size);
    if (!input.isOpen())
        return 0;
    static const std::string out = Fuzz::resultPath("ghw");
    try {
        Tolvan::importGhw(input.path(), out);
    } catch (const Tolvan::GhwImportError&) {
    }
    return 0;
}
