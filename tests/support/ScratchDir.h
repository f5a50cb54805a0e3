#pragma once
// Every test program gets a scratch folder of its own: ctest runs the tests
// of one program as separate processes at once, and files of the same name
// must not meet. OSK_TEST_BINARY_DIR names it (created on first use).

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace OskTest {

inline const char* scratchDir() {
    static const std::string dir = [] {
        std::string d =
            std::string(OSK_TEST_BINARY_BASE) + "/scratch-" + std::to_string(::getpid());
        ::mkdir(d.c_str(), 0755);
        return d;
    }();
    return dir.c_str();
}

}  // namespace OskTest

#define OSK_TEST_BINARY_DIR (::OskTest::scratchDir())
