# What `cmake --install` puts into a prefix: the shared libraries with their
# versions, the exported headers (and nothing private), the programs, the
# documentation and licence, a CMake package and a pkg-config file. Then the
# API reference target `docs` and the Debian package (cpack -G DEB).

include(CMakePackageConfigHelpers)

set(OSK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Osk_Model)
set(OSK_GENERATED ${PROJECT_BINARY_DIR}/generated)

# Installed files find each other through paths relative to themselves, so a
# prefix (or the Debian package) can live anywhere.
set_target_properties(Osk_Model PROPERTIES EXPORT_NAME Osk_Model INSTALL_RPATH "$ORIGIN")
set_target_properties(tolvan PROPERTIES EXPORT_NAME Tolvan INSTALL_RPATH "$ORIGIN")
set_target_properties(osk_common PROPERTIES EXPORT_NAME Osk_Common INSTALL_RPATH "$ORIGIN")
set_target_properties(kiv PROPERTIES EXPORT_NAME Kiv INSTALL_RPATH "$ORIGIN")
install(TARGETS Osk_Model tolvan osk_common kiv
    EXPORT Osk_ModelTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The VPI module live runs load into the simulator, beside the Tolvan library
# where the engine looks for it.
if(TARGET osk_live_vpi)
    install(TARGETS osk_live_vpi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

foreach(program oskwave oskview)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES
            INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# Every header of the exported folders, whoever adds one; private headers live
# beside the sources and never match.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/Osk_Model ${PROJECT_SOURCE_DIR}/platform/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
install(FILES ${OSK_GENERATED}/include/Osk_Model/Version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Osk_Model)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})

# CMake package: find_package(Osk_Model 0.1 REQUIRED), then link Osk_Model::Osk_Model.
install(EXPORT Osk_ModelTargets NAMESPACE Osk_Model:: DESTINATION ${OSK_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/Osk_ModelConfig.cmake.in
    ${OSK_GENERATED}/Osk_ModelConfig.cmake
    INSTALL_DESTINATION ${OSK_PACKAGE_DIR})
# Before 1.0 a minor version may change the interfaces.
if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(OSK_COMPATIBILITY SameMinorVersion)
else()
    set(OSK_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${OSK_GENERATED}/Osk_ModelConfigVersion.cmake
    COMPATIBILITY ${OSK_COMPATIBILITY})
install(FILES ${OSK_GENERATED}/Osk_ModelConfig.cmake ${OSK_GENERATED}/Osk_ModelConfigVersion.cmake
    DESTINATION ${OSK_PACKAGE_DIR})

# pkg-config: the prefix is found from the file's own place.
file(RELATIVE_PATH OSK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" OSK_PC_TO_PREFIX "${OSK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/osk_model.pc.in ${OSK_GENERATED}/osk_model.pc @ONLY)
install(FILES ${OSK_GENERATED}/osk_model.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# API reference: `cmake --build build --target docs` writes build/docs/html,
# from the exported headers only; a warning fails the target. Installed with
# the documentation when it was built.
find_package(Doxygen)
if(DOXYGEN_FOUND)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
    add_custom_target(docs
        COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/Doxyfile
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "API reference in ${PROJECT_BINARY_DIR}/docs/html"
        VERBATIM)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/api
        OPTIONAL)
endif()

# Debian package: `cpack -G DEB` in the build folder. One package with the
# libraries, programs, headers and package files; the libraries' run-time
# dependencies come from dpkg-shlibdeps, the headers' from the list below.
set(CPACK_PACKAGE_NAME osk-model)
set(CPACK_PACKAGE_VENDOR "Osk_Model developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "model layer of an HDL waveform viewer, with its platform libraries and oskwave")
set(CPACK_PACKAGE_DESCRIPTION
    "Wave configurations, simulation databases, .wcfg files, live runs, time and rendering \
for waveform viewers, as a C++17 library with CMake and pkg-config files, and the \
command-line viewer oskwave.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Osk_Model developers")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxerces-c-dev")
include(CPack)
