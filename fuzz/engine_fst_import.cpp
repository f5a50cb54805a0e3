// Imports arbitrary bytes as an FST: malformed input must end in
// FstImportError (or a clean import), never a crash, a hang or an allocation
// the file cannot justify.

#include "FuzzInput.h"

#include <Tolvan/FstImport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Fuzz::InputFile input("fst", data, size);
    if (!input.isOpen())
        return 0;
    static const std::string out = Fuzz::resultPath("fst");
    try {
        Tolvan::importFst(input.path(), out);
    } catch (const Tolvan::FstImportError&) {
    }
    return 0;
}
