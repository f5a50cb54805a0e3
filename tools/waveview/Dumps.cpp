/*
 * Tells a dump's format and imports it. dumpFormatOf first reads up to 19 bytes looking for a
 * known header, and only then falls back to the lower-cased extension. importDump runs the
 * importer of the format found and turns its failures into DumpError.
 */
#include "Dumps.h"

#include <Tolvan/FstImport.h>
#include <Tolvan/GhwImport.h>
#include <Tolvan/VcdImport.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Waveview {

namespace {

// The format the first bytes say, if any.
bool formatByContent(const std::string& path, DumpFormat& format) {
    std::ifstream in(path, std::ios::binary);
    // Zeroed and sized for the longest check. A short or unreadable file reads fewer bytes, and
    // gcount keeps each comparison within what was read, so an unopenable file falls through to
    // the name.
    char head[19] = {};
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    if (got >= 9 && std::memcmp(head, "GHDLwave\n", 9) == 0) {
        format = DumpFormat::Ghw;
        return true;
    }
    static const char kFstHeader[9] = {0, 0, 0, 0, 0, 0, 0, 1, 0x49};
    // The second form needs all 19 bytes, since it tests the first byte and the last two.
    if ((got >= 9 && std::memcmp(head, kFstHeader, 9) == 0) ||
        (got == 19 && static_cast<unsigned char>(head[0]) == 0xFE &&
         static_cast<unsigned char>(head[17]) == 0x1F &&
         static_cast<unsigned char>(head[18]) == 0x8B)) {
        format = DumpFormat::Fst;
        return true;
    }
    return false;
}

}  // namespace

DumpFormat dumpFormatOf(const std::string& path) {
    DumpFormat format = DumpFormat::Vcd;
    if (formatByContent(path, format))
        return format;
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Example: "run.ghw.gz" has the extension ".gz", so its last seven characters decide. A path
    // of only seven characters does not qualify.
    if (extension == ".ghw" ||
        (extension == ".gz" && path.size() > 7 && path.compare(path.size() - 7, 7, ".ghw.gz") == 0))
        return DumpFormat::Ghw;
    if (extension == ".fst")
        return DumpFormat::Fst;
    return DumpFormat::Vcd;
}

bool isFstOrGhwByContent(const std::string& path) {
    DumpFormat format = DumpFormat::Vcd;
    // The format found is dropped; only whether the content decided counts.
    return formatByContent(path, format);
}

void importDump(const std::string& dump, const std::string& wdb, const DumpProgress& progress) {
    try {
        switch (dumpFormatOf(dump)) {
        case DumpFormat::Fst:
            Tolvan::importFst(dump, wdb, progress);
            return;
        case DumpFormat::Ghw:
            Tolvan::importGhw(dump, wdb, progress);
            return;
        case DumpFormat::Vcd:
            Tolvan::importVcd(dump, wdb, progress);
            return;
        }
    } catch (const Tolvan::VcdImportError& e) {
        throw DumpError(e.what());
    } catch (const Tolvan::FstImportError& e) {
        throw DumpError(e.what());
    } catch (const Tolvan::GhwImportError& e) {
        throw DumpError(e.what());
    } catch (const std::runtime_error& e) {
        throw DumpError("cannot import " + dump + ": " + e.what());
    }
}

}  // namespace Waveview
