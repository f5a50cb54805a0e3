#pragma once
// Every test program gets a scratch folder of its own: ctest runs the tests
// of one program as separate processes at once, and files of the same name
// must not meet. OSK_TEST_BINARY_DIR names it (made empty on first use).

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace OskTest {

inline const char* scratchDir() {
    static const std::string dir = [] {
        std::string d =
            std::string(OSK_TEST_BINARY_BASE) + "/scratch-" + std::to_string(::getpid());
        // A folder of the same number may be left by an earlier process: its
        // files must not pass for this test's.
        std::error_code ignored;
        std::filesystem::remove_all(d, ignored);
        std::filesystem::create_directories(d, ignored);
        return d;
    }();
    return dir.c_str();
}

}  // namespace OskTest

#define OSK_TEST_BINARY_DIR (::OskTest::scratchDir())
