#pragma once
// A file written beside the one it is to replace and put in its place only once it is
// complete and on disk: a failed or interrupted save leaves the old file as it was.
//
// Where the system allows it the new file has no name until commit (Linux O_TMPFILE):
// a process killed while writing leaves nothing behind. Elsewhere (file systems without
// O_TMPFILE, no /proc) it is named "<target>.tmp-<pid>-<n>" while written, and that
// name remains after a kill -9. A named temporary also exists for the moment between
// the link and the rename of a commit.

#include <Kiv/Export.h>

#include <cstdio>
#include <string>

namespace Kiv {

class KIV_API ReplacingFile {
public:
    // Opens the new file for `path`. A symbolic link at `path` is followed: the file it
    // names is replaced and the link stays. The new file gets the permissions of the
    // file it replaces, or those a new file gets. A target that exists and is not a
    // regular file (a device, a pipe) is written to directly; a folder, or a file that
    // may not be written, is not opened.
    explicit ReplacingFile(const std::string& path);
    ~ReplacingFile();  // discards what was written unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Where to write; null when not open.
    std::FILE* stream() const { return m_file; }

    // Flushes to disk and puts the file in the target's place; false, with the target
    // untouched, when any write or this failed. The stream is closed either way.
    bool commit();

private:
    void discard();

    std::string m_target;         // the file replaced: `path` with a link followed
    std::string m_named;          // the named temporary; empty when there is none
    std::FILE* m_file = nullptr;  // owned
    bool m_unnamed = false;       // an O_TMPFILE file, linked in at commit
    bool m_direct = false;        // writing to the target itself
};

}  // namespace Kiv
