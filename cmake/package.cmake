# Debian packages, one per install component (cmake/install.cmake), made by CPack from a
# tree configured for the prefix /usr (scripts/package):
#   libqzbase0     runtime: the library, its dependency module and message catalogue
#   libqzbase-dev  development: headers, CMake package, pkg-config file, libqzbase.so
#   qzb            tool: qzb with its manual page and completion
# Each carries the copyright file and the changelog (cmake/debian/) in its doc folder.
set(QZB_PACKAGE_CONTACT "qzbase developers <qzbase@example.org>")
set(QZB_PACKAGE_COMPONENTS runtime development tool)
set(QZB_PACKAGE_NAMES libqzbase0 libqzbase-dev qzb)

# The changelog's newest entry names the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog QZB_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QZB_CHANGELOG_TOP MATCHES "^qzbase \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: add an entry for version ${PROJECT_VERSION}")
endif()
find_program(QZB_GZIP gzip REQUIRED)
set(QZB_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/debian/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
execute_process(COMMAND ${QZB_GZIP} -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
                OUTPUT_FILE ${QZB_CHANGELOG_GZ} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qzbase)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QZB_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QZB_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's library lies in the runtime package, staged beside the tool's own folder (where
# dpkg-shlibdeps runs); the tool depends on that package by its component dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ../runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_compress_manuals.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The dynamic linker's cache is refreshed by dpkg's trigger when the library comes or goes.
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "base class library of the qz data-management suite\n"
    "The shared library libqzbase.so.0: the process frame with its option store,\n"
    "start-up and message catalogue; strings, dates, decimals and variants; text\n"
    "and record files; the suite's resource URIs; templates, command execution and\n"
    "mail. With the default dependency module and the message catalogue.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "base class library of the qz data-management suite (development files)\n"
    "The public headers, the link libqzbase.so, the CMake package (target\n"
    "qzbase::qzbase) and the pkg-config file qzbase.pc.")

set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
string(CONCAT CPACK_DEBIAN_TOOL_DESCRIPTION
    "command line of the qz base class library\n"
    "The qzb tool: start-up and effective options, option files, protected\n"
    "strings, dates, decimals, text and record files, URIs, templates, running\n"
    "programs and mail.")

# Each package's name, and its copyright file and changelog, installed only into the packages.
foreach(component package IN ZIP_LISTS QZB_PACKAGE_COMPONENTS QZB_PACKAGE_NAMES)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${QZB_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component}
          EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
