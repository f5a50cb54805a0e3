# Warnings for our own targets only; third-party headers come in as SYSTEM.
function(osk_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
        -Wformat=2 -Wimplicit-fallthrough)
    # Clang checks the lock annotations (OSK_GUARDED_BY, OSK_REQUIRES).
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE -Wthread-safety)
    endif()
    if(OSK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# One GoogleTest executable per test folder, registered with CTest.
function(osk_test_folder name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_definitions(${name} PRIVATE
        OSK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        OSK_TEST_BINARY_BASE="${CMAKE_CURRENT_BINARY_DIR}")
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/ScratchDir.h)
    osk_warnings(${name})
    # Tests that run threads carry the label "threaded" (ThreadSanitizer runs them in CI):
    # OSK_THREADED_TESTS is their GoogleTest filter.
    if(OSK_THREADED_TESTS)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${OSK_THREADED_TESTS}"
            PROPERTIES TIMEOUT 600 LABELS threaded)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${OSK_THREADED_TESTS}"
            PROPERTIES TIMEOUT 600)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
    endif()
endfunction()
