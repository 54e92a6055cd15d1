# Installs the headers, the two libraries, the command line, a CMake package and a pkg-config file.
set(ORLABRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrlaBrixTools)

install(TARGETS OrlaBrixTools OrlaBrixCompress
  EXPORT OrlaBrixToolsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orlabrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY include/orlabrix compress/include/orlabrix
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(FILES
  ${PROJECT_BINARY_DIR}/include/orlabrix/orlabrixtools_export.h
  ${PROJECT_BINARY_DIR}/include/orlabrix/orlabrixcompress_export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orlabrix)

install(EXPORT OrlaBrixToolsTargets
  NAMESPACE OrlaBrix::
  FILE OrlaBrixToolsTargets.cmake
  DESTINATION ${ORLABRIX_CMAKE_DIR})

configure_package_config_file(cmake/OrlaBrixToolsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrlaBrixToolsConfig.cmake
  INSTALL_DESTINATION ${ORLABRIX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrlaBrixToolsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/OrlaBrixToolsConfig.cmake
  ${PROJECT_BINARY_DIR}/OrlaBrixToolsConfigVersion.cmake
  DESTINATION ${ORLABRIX_CMAKE_DIR})

# The prefix is found from the file's own place, so the package can be moved.
file(RELATIVE_PATH ORLABRIX_PC_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ORLABRIX_PC_TO_PREFIX "${ORLABRIX_PC_TO_PREFIX}")
configure_file(cmake/orlabrixtools.pc.in ${PROJECT_BINARY_DIR}/orlabrixtools.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orlabrixtools.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# An installed tree finds its own libraries wherever it is put: the Tools library finds
# OrlaBrixCompress beside it, orlabrix finds both in the library folder.
if(UNIX AND NOT APPLE)
  file(RELATIVE_PATH ORLABRIX_BIN_TO_LIB
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(OrlaBrixTools PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(orlabrix PROPERTIES INSTALL_RPATH "$ORIGIN/${ORLABRIX_BIN_TO_LIB}")
endif()
