#pragma once
// File tests, and the guard that units using file functions keep alive statically.

#include <Kiv/Export.h>

namespace Kiv {

class KIV_API File {
public:
    // True when a file or directory exists at the path.
    static bool exist(const char* path);
};

// Kept alive by each unit that uses file functions; counts its users.
class KIV_API FileInit {
public:
    FileInit();
    ~FileInit();
    FileInit(const FileInit&) = delete;
    FileInit& operator=(const FileInit&) = delete;

    static int getUserCount();
};

// 0 when equal ignoring case (ASCII letters).
KIV_API int stricmp(const char* a, const char* b);

}  // namespace Kiv
