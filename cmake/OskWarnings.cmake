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
    # every test of a folder listed in OSK_THREADED_FOLDERS, else the suites of each file
    # that starts threads itself (std::thread, std::async), else those OSK_THREADED_<name>
    # (a GoogleTest filter) names for a folder whose threads come from code TSan cannot see.
    set(filter "")
    if(NOT folder IN_LIST OSK_THREADED_FOLDERS)
        foreach(src ${sources})
            file(READ ${src} text)
            if(text MATCHES "std::(thread|jthread|async)")
                string(REGEX MATCHALL "TEST(_F|_P)?\\(([A-Za-z0-9_]+)," suites "${text}")
                foreach(suite ${suites})
                    string(REGEX REPLACE "TEST(_F|_P)?\\(([A-Za-z0-9_]+)," "\\2.*" pattern
                        "${suite}")
                    list(APPEND filter ${pattern})
                endforeach()
            endif()
        endforeach()
        if(OSK_THREADED_${name})
            list(APPEND filter ${OSK_THREADED_${name}})
        endif()
        list(REMOVE_DUPLICATES filter)
        string(REPLACE ";" ":" filter "${filter}")
    endif()
    if(folder IN_LIST OSK_THREADED_FOLDERS)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS threaded)
    elseif(filter)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}"
            PROPERTIES TIMEOUT 600 LABELS threaded)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${filter}"
            PROPERTIES TIMEOUT 600)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
    endif()
endfunction()
