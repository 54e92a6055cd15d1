# What an install puts where, in two install components:
#   Runtime      the shared libraries, orlabrix, its man page and its bash completion
#                (on Windows: the DLLs, orlabrix.exe, every DLL they load that is not
#                Windows' own, and the Qt platform plugin)
#   Development  the headers, the CMake package, the pkg-config files and the .so links
#                (on Windows: the import libraries)
# and the packages that CPack makes of them (scripts/package): two Debian packages, or
# on Windows one zip (cmake/WindowsPackage.cmake).
set(ORLABRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrlaBrixTools)

# One export set per CMake component, so that a client asking for Compress alone
# loads neither the Tools target nor its Qt dependency.
foreach(component Compress Tools)
  install(TARGETS OrlaBrix${component}
    EXPORT OrlaBrixTools${component}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT OrlaBrixTools${component}Targets
    NAMESPACE OrlaBrix::
    FILE OrlaBrixTools${component}Targets.cmake
    DESTINATION ${ORLABRIX_CMAKE_DIR}
    COMPONENT Development)
endforeach()
install(TARGETS orlabrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

install(DIRECTORY include/orlabrix compress/include/orlabrix
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development FILES_MATCHING PATTERN "*.h")
install(FILES
  ${PROJECT_BINARY_DIR}/include/orlabrix/orlabrixtools_export.h
  ${PROJECT_BINARY_DIR}/include/orlabrix/orlabrixcompress_export.h
  ${PROJECT_BINARY_DIR}/include/orlabrix/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orlabrix COMPONENT Development)

configure_package_config_file(cmake/OrlaBrixToolsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrlaBrixToolsConfig.cmake
  INSTALL_DESTINATION ${ORLABRIX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrlaBrixToolsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/OrlaBrixToolsConfig.cmake
  ${PROJECT_BINARY_DIR}/OrlaBrixToolsConfigVersion.cmake
  DESTINATION ${ORLABRIX_CMAKE_DIR}
  COMPONENT Development)

# The pkg-config files are written when the prefix is final, that is at install time:
# `cmake --install --prefix` may name another prefix than the build was configured with.
foreach(pc orlabrixtools orlabrixcompress)
  install(CODE "
    set(ORLABRIX_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in\")
    set(ORLABRIX_PC_NAME \"${pc}.pc\")
    set(ORLABRIX_PC_STAGING \"${PROJECT_BINARY_DIR}/pkgconfig\")
    set(ORLABRIX_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(ORLABRIX_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PROJECT_DESCRIPTION \"${PROJECT_DESCRIPTION}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(ORLABRIX_QT_MAJOR \"${ORLABRIX_QT_MAJOR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallPkgConfig.cmake\")"
    COMPONENT Development)
endforeach()

# An installed tree finds its own libraries wherever it is put: the Tools library finds
# OrlaBrixCompress beside it, orlabrix finds both in the library folder. The Debian
# packages go without (CMAKE_SKIP_INSTALL_RPATH), the libraries being in the system's folder.
if(UNIX AND NOT APPLE)
  file(RELATIVE_PATH ORLABRIX_BIN_TO_LIB
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(OrlaBrixTools PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(orlabrix PROPERTIES INSTALL_RPATH "$ORIGIN/${ORLABRIX_BIN_TO_LIB}")
endif()

# The orlabrix(1) man page and the bash completion, which orlabrix writes at build time
# from the command table that its help comes from, so the three cannot drift apart.
# Written through a script, which fails the build where the program fails.
set(ORLABRIX_DOC_DIR ${PROJECT_BINARY_DIR}/doc)
file(WRITE ${ORLABRIX_DOC_DIR}/write-output.cmake [[
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" "${OPTION}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} ${OPTION} failed: ${status}")
endif()
]])
function(orlabrix_program_output output option)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:orlabrix> -DOPTION=${option} -DOUTPUT=${output}
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -P ${ORLABRIX_DOC_DIR}/write-output.cmake
    DEPENDS orlabrix ${ORLABRIX_DOC_DIR}/write-output.cmake
    COMMENT "Writing ${output} (orlabrix ${option})"
    VERBATIM)
endfunction()

# A cross build runs orlabrix through the emulator; without one it has neither file.
# Windows has no place for either.
set(orlabrix_runs_here ON)
if(WIN32)
  set(orlabrix_runs_here OFF)
elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(orlabrix_runs_here OFF)
  message(STATUS "No CMAKE_CROSSCOMPILING_EMULATOR to run orlabrix with: no man page and no bash completion")
endif()
if(orlabrix_runs_here)
  set(completion ${ORLABRIX_DOC_DIR}/orlabrix.bash-completion)
  orlabrix_program_output(${completion} --bash-completion)
  add_custom_target(orlabrix_completion ALL DEPENDS ${completion})
  install(FILES ${completion} RENAME orlabrix
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT Runtime)
endif()

option(ORLABRIX_BUILD_MAN_PAGE "Build and install the orlabrix man page (needs gzip)" ON)
if(ORLABRIX_BUILD_MAN_PAGE AND orlabrix_runs_here)
  find_program(GZIP gzip)
  if(NOT GZIP)
    message(FATAL_ERROR "The orlabrix man page needs gzip; install it or configure with -DORLABRIX_BUILD_MAN_PAGE=OFF.")
  endif()
  set(man_page ${ORLABRIX_DOC_DIR}/orlabrix.1)
  orlabrix_program_output(${man_page} --man)
  add_custom_command(
    OUTPUT ${man_page}.gz
    # -n keeps the time stamp out, so two builds give the same file; -k keeps the page.
    COMMAND ${GZIP} -9 -n -k -f ${man_page}
    DEPENDS ${man_page}
    VERBATIM)
  add_custom_target(orlabrix_man_page ALL DEPENDS ${man_page}.gz)
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endif()

if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/WindowsPackage.cmake)
  include(CPack)
  return()
endif()

# Debian packages, one per install component. dpkg-shlibdeps finds the libraries'
# own dependencies (Qt, libzip, the C++ runtime); the development package adds what
# the installed headers and CMake package need from Qt.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orlabrixtools)
set(CPACK_PACKAGE_VENDOR "OrlaBrixTools maintainers")
set(CPACK_PACKAGE_CONTACT "OrlaBrixTools maintainers <maintainers@users.noreply.c-seed-d6843dd7.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with a summary line of its own; CPack would put
# this one in front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME orlabrixtools)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# dpkg runs ldconfig once after all the libraries of a transaction are unpacked; the
# ldconfig calls that CPack writes into postinst and postrm go (CMake 3.19 or later).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/UseLdconfigTrigger.cmake)
# Every package has its changelog.Debian.gz (and a lintian override), written into
# the staged files.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/AddDebianFiles.cmake)
set(CPACK_ORLABRIX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "component package utilities for a Qt ${ORLABRIX_QT_MAJOR} client - libraries and orlabrix
OrlaBrixTools gives the desktop client of a component library service its
per-user folders, component package reading (with OrlaBrixCompress, its zip
component on libzip), MD5 digests, percent-encoding and machine facts. This
package holds the two shared libraries and orlabrix, a command line to the
same operations.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME orlabrixtools-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
if(ORLABRIX_QT_MAJOR EQUAL 5)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qtbase5-dev (>= ${ORLABRIX_QT_MINIMUM})")
else()
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= ${ORLABRIX_QT_MINIMUM})")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "component package utilities for a Qt ${ORLABRIX_QT_MAJOR} client - development files
The headers of OrlaBrixTools and OrlaBrixCompress, their CMake package
(find_package(OrlaBrixTools) with the components Tools and Compress) and
pkg-config files (orlabrixtools, orlabrixcompress).")
include(CPack)
