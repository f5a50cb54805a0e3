#pragma once
// File tests, and the guard that units using file functions keep alive statically.

namespace Kiv {

class File {
public:
    // True when a file or directory exists at the path.
    static bool exist(const char* path);
};

// Kept alive by each unit that uses file functions; counts its users.
class FileInit {
public:
    FileInit();
    ~FileInit();
    FileInit(const FileInit&) = delete;
    FileInit& operator=(const FileInit&) = delete;

    static int getUserCount();
};

// 0 when equal ignoring case (ASCII letters).
int stricmp(const char* a, const char* b);

}  // namespace Kiv
