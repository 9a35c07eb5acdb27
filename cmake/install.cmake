# What `cmake --install` puts where (GNU directories under the prefix), in three components
# that the Debian packages follow (cmake/package.cmake):
#   runtime      lib/libqzbase.so.0 (and its file libqzbase.so.0.x.y), the dependency module
#                lib/qzbase/libqzbdeps31.so, the catalogue share/qzbase/msg/<locale>/
#   development  include/qzbase/*.h, lib/libqzbase.so, lib/cmake/qzbase/, lib/pkgconfig/qzbase.pc
#   tool         bin/qzb (and what tools/qzb installs with it: manual page, completion)
# Nothing installed names the prefix: the library finds the module and the catalogue
# relative to itself, the CMake package and the pkg-config file relative to themselves, so
# the installed tree can be moved.
include(CMakePackageConfigHelpers)

install(TARGETS qzbase EXPORT qzbaseTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${QZB_MSG_DIR}/ DESTINATION ${QZB_CATALOGUE_INSTALL_DIR} COMPONENT runtime
        FILES_MATCHING PATTERN "*.msg")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qzbase DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

# A tool installed into a directory of the system's library path needs no RUNPATH (and a
# Debian package may carry none); elsewhere it finds the library relative to itself.
if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set_target_properties(qzb PROPERTIES INSTALL_RPATH "")
endif()
install(TARGETS qzb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

set(QZB_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qzbase)
install(EXPORT qzbaseTargets NAMESPACE qzbase:: DESTINATION ${QZB_CMAKE_INSTALL_DIR}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qzbaseConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qzbaseConfig.cmake INSTALL_DESTINATION ${QZB_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qzbaseConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qzbaseConfig.cmake ${PROJECT_BINARY_DIR}/qzbaseConfigVersion.cmake
        DESTINATION ${QZB_CMAKE_INSTALL_DIR} COMPONENT development)

# pkg-config finds the prefix from the file's own place (${pcfiledir}).
set(QZB_PKGCONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QZB_PKGCONFIG_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${QZB_PKGCONFIG_INSTALL_DIR}
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QZB_PKGCONFIG_TO_PREFIX "${QZB_PKGCONFIG_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qzbase.pc.in ${PROJECT_BINARY_DIR}/qzbase.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qzbase.pc DESTINATION ${QZB_PKGCONFIG_INSTALL_DIR}
        COMPONENT development)
