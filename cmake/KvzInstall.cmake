# What `cmake --install` puts in place for programs that print labels through
# the engine: libKorvane.so with its versioned names, the platform library it
# needs, the resources the platform library reads, korvane.h, a pkg-config
# file (korvane.pc) and a CMake package (find_package(Korvane) gives the
# target Korvane::Korvane). The Han Xin library needs no place of its own: the
# engine carries it.
include(CMakePackageConfigHelpers)

install(TARGETS Korvane EXPORT KorvaneTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Programs link the engine only; the platform library is needed at run time
# alone, so it comes without the unversioned development name.
install(TARGETS platform LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
# The modules opened on first use lie beside the library that opens them
# (the engine's outside-library modules beside the platform library, which
# is beside libKorvane.so).
get_property(kvz_engine_modules GLOBAL PROPERTY KVZ_ENGINE_MODULES)
install(TARGETS graphicsmagick_decoder korvane_dialogs_module ${kvz_engine_modules}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/engine/api/korvane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mirovad/resources)

# The pkg-config file names its folders from where it lies itself, so that an
# installation moved or put under another prefix (--prefix) stays usable.
set(KVZ_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH KVZ_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KVZ_PC_PREFIX "${KVZ_PC_PREFIX}")
file(RELATIVE_PATH KVZ_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/korvane.pc.in ${CMAKE_BINARY_DIR}/korvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/korvane.pc DESTINATION ${KVZ_PKGCONFIG_DIR})

set(KVZ_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Korvane)
install(EXPORT KorvaneTargets NAMESPACE Korvane:: DESTINATION ${KVZ_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KorvaneConfig.cmake.in
  ${CMAKE_BINARY_DIR}/KorvaneConfig.cmake INSTALL_DESTINATION ${KVZ_CMAKE_PACKAGE_DIR})
# Programs written against one major version keep working with its later
# minor versions: the library's soname carries the major version only.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KorvaneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KorvaneConfig.cmake ${CMAKE_BINARY_DIR}/KorvaneConfigVersion.cmake
  DESTINATION ${KVZ_CMAKE_PACKAGE_DIR})
