/*
 * Works out which waveform dump format a file holds and converts it into a wdb result through the
 * FST, GHW or VCD importer for that format. The format is found from the file's leading bytes,
 * then from its name, and falls back to VCD. The import wraps the caller's hooks so that the
 * signals chosen by `keep` are marked on the writer before the caller's `declared` hook runs.
 * Helpers pick where the result goes: beside the dump when that folder accepts new files,
 * otherwise in a cache folder under a name hashed from the dump's absolute path.
 */
#include <Tolvan/Import.h>

#include <Tolvan/FstImport.h>
#include <Tolvan/GhwImport.h>
#include <Tolvan/VcdImport.h>
#include <Tolvan/WdbWriter.h>

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Tolvan {

namespace {

namespace fs = std::filesystem;

// Takes its argument by value and lowers each byte in the copy. The cast to unsigned char keeps
// bytes above 127 from reaching `tolower` as negative values.
std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The size check comes first so that `text.size() - n` cannot wrap around when the tail is
    // longer than the text.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The format a name says, if any.
bool dumpFormatByName(const std::string& path, DumpFormat& format) {
    const std::string name = lowered(fs::path(path).filename().string());
    if (endsWith(name, ".ghw") || endsWith(name, ".ghw.gz")) {
        format = DumpFormat::Ghw;
        return true;
    }
    if (endsWith(name, ".fst")) {
        format = DumpFormat::Fst;
        return true;
    }
    if (endsWith(name, ".vcd")) {
        format = DumpFormat::Vcd;
        return true;
    }
    return false;
}

// 64-bit FNV-1a, as 16 hexadecimal digits: a short, stable name part.
std::string hashText(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// Whether a file can be made in the folder: tried, as permissions alone do not
// tell (a read-only mount, or root, who passes every permission check).
bool writableFolder(const fs::path& folder) {
    // An empty folder, as the parent of a bare relative name, is probed as the current directory.
    // `mkstemp` replaces the X's in place, so the buffer must be writable.
    std::string probe = ((folder.empty() ? fs::path(".") : folder) / ".osk-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

ImportResult resultOf(DumpFormat format, const ImportCounts& counts) {
    ImportResult result;
    // Copies the counts into the `ImportCounts` base part of the result, leaving `format` to be
    // set next.
    static_cast<ImportCounts&>(result) = counts;
    result.format = format;
    return result;
}

}  // namespace

const char* dumpFormatName(DumpFormat format) {
    switch (format) {
    case DumpFormat::Fst:
        return "FST";
    case DumpFormat::Ghw:
        return "GHW";
    case DumpFormat::Vcd:
        break;
    }
    // Any value other than FST or GHW is named VCD.
    return "VCD";
}

bool dumpFormatByContent(const std::string& path, DumpFormat& format) {
    // A pipe is not read here: its first bytes would be gone for the import.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    // Nineteen bytes are enough for the longest test below, which reads `head[18]`. A short file
    // leaves `got` smaller, and each test checks `got` before comparing.
    char head[19] = {};
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    if (got >= 9 && std::memcmp(head, "GHDLwave\n", 9) == 0) {
        format = DumpFormat::Ghw;
        return true;
    }
    static const char kFstHeader[9] = {0, 0, 0, 0, 0, 0, 0, 1, 0x49};
    if ((got >= 9 && std::memcmp(head, kFstHeader, 9) == 0) ||
        (got == 19 && static_cast<unsigned char>(head[0]) == 0xFE &&
         static_cast<unsigned char>(head[17]) == 0x1F &&
         static_cast<unsigned char>(head[18]) == 0x8B)) {
        format = DumpFormat::Fst;
        return true;
    }
    return false;
}

DumpFormat dumpFormatOf(const std::string& path) {
    DumpFormat format = DumpFormat::Vcd;
    // Content is tested before the name, so a file whose bytes match GHW or FST wins over a
    // misleading extension. Anything unrecognised is treated as VCD.
    if (dumpFormatByContent(path, format) || dumpFormatByName(path, format))
        return format;
    return DumpFormat::Vcd;
}

bool isDump(const std::string& path) {
    // A result file is never offered as a dump. The name is checked before the content so that
    // files with a known extension are not opened.
    if (lowered(fs::path(path).extension().string()) == ".wdb")
        return false;
    DumpFormat format = DumpFormat::Vcd;
    return dumpFormatByName(path, format) || dumpFormatByContent(path, format);
}

ImportResult importDump(const std::string& dump, const std::string& wdb,
                        const ImportProgress& progress, const ImportHooks& hooks) {
    const DumpFormat format = dumpFormatOf(dump);
    ImportHooks withKeep;
    if (hooks.keep) {
        withKeep = hooks;
        // Captures `hooks` by reference. This holds only because the importers run this hook
        // before `importDump` returns.
        withKeep.declared = [&hooks](WdbWriter& out) {
            const std::vector<const IDataObj*> objects = hooks.keep(*out.getReader());
            if (!objects.empty())
                out.keepValuesOf(objects);
            if (hooks.declared)
                hooks.declared(out);
        };
    }
    const ImportHooks& used = hooks.keep ? withKeep : hooks;
    try {
        switch (format) {
        case DumpFormat::Fst:
            return resultOf(format, importFst(dump, wdb, progress, used));
        case DumpFormat::Ghw:
            return resultOf(format, importGhw(dump, wdb, progress, used));
        case DumpFormat::Vcd:
            break;
        }
        return resultOf(format, importVcd(dump, wdb, progress, 0, used));
    } catch (const ImportError&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw ImportError("cannot import " + dump + ": " + e.what(), 0, ImportError::Unit::Byte);
    }
}

std::string importedResultName(const std::string& dump) {
    const fs::path path(dump);
    // Only `.vcd`, matched in any case, is replaced. For example, "run.VCD" becomes "run.wdb",
    // while "run.fst" becomes "run.fst.wdb".
    if (lowered(path.extension().string()) == ".vcd")
        return path.stem().string() + ".wdb";
    return path.filename().string() + ".wdb";
}

std::string importedResultPath(const std::string& dump, const std::string& cacheDir) {
    std::error_code error;
    fs::path full = fs::absolute(dump, error);
    // If the absolute path cannot be made, the dump path is used as given. Its parent may then be
    // empty, which is probed as ".".
    if (error)
        full = dump;
    const std::string name = importedResultName(dump);
    if (writableFolder(full.parent_path()))
        return (full.parent_path() / name).string();
    // Returns an empty string when neither the dump's folder nor the cache folder can take a file.
    if (cacheDir.empty())
        return std::string();
    fs::create_directories(cacheDir, error);
    if (!writableFolder(cacheDir))
        return std::string();
    const fs::path stem = fs::path(name).stem();
    // The hash of the full path keeps same-named dumps from different folders apart. For example,
    // "t.vcd" becomes "t-" followed by 16 hex digits and ".wdb".
    return (fs::path(cacheDir) / (stem.string() + "-" + hashText(full.string()) + ".wdb")).string();
}

bool isImportCurrent(const std::string& dump, const std::string& wdb) {
    std::error_code error;
    const fs::file_time_type result = fs::last_write_time(wdb, error);
    if (error)
        return false;
    const fs::file_time_type source = fs::last_write_time(dump, error);
    // A missing result or an unreadable dump counts as stale. Equal write times count as current.
    return !error && result >= source;
}

}  // namespace Tolvan
