# The Windows zip (scripts/package --windows): one tree, both install components, that
# runs where it is unpacked. Included by Packaging.cmake on Windows only.
#   bin/            orlabrix.exe, the two DLLs and every DLL that they or the platform
#                   plugin load, other than Windows' own
#   bin/platforms/  qwindows.dll, where Qt looks first: beside the program
#   lib/, include/  the import libraries, headers, CMake package and pkg-config files
#   README.txt      what is in it and how to use it

# Qt loads the platform plugin at run time, so no import names it.
set(orlabrix_platform_plugin ${ORLABRIX_QT}::QWindowsIntegrationPlugin)
if(NOT TARGET ${orlabrix_platform_plugin})
  message(FATAL_ERROR "This Qt has no ${orlabrix_platform_plugin}: the installed orlabrix.exe needs it "
    "to read the screens. Build Qt with its windows platform plugin.")
endif()
if(CMAKE_VERSION VERSION_LESS 3.21)
  message(FATAL_ERROR "The Windows install needs CMake 3.21 or later, for install(IMPORTED_RUNTIME_ARTIFACTS).")
endif()
install(IMPORTED_RUNTIME_ARTIFACTS ${orlabrix_platform_plugin}
  LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms COMPONENT Runtime)

# Where the DLLs are found: the folders of the imported DLLs that we link (Qt, libzip)
# and the compiler's library folders (its C++, gcc and threads runtimes). libzip's
# target is compress/'s alone; finding the package again gives one here.
find_package(libzip 1.5 CONFIG REQUIRED)
set(orlabrix_dll_folders)
foreach(target ${ORLABRIX_QT}::Core ${ORLABRIX_QT}::Gui libzip::zip)
  get_target_property(configurations ${target} IMPORTED_CONFIGURATIONS)
  foreach(configuration IN LISTS configurations ITEMS "")
    if(configuration)
      set(configuration _${configuration})
    endif()
    get_target_property(location ${target} IMPORTED_LOCATION${configuration})
    if(location)
      get_filename_component(folder "${location}" DIRECTORY)
      list(APPEND orlabrix_dll_folders "${folder}")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-search-dirs
  OUTPUT_VARIABLE search_dirs RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT search_dirs MATCHES "(^|\n)libraries: =([^\n]*)")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -print-search-dirs names no library folders")
endif()
string(REPLACE ":" ";" compiler_folders "${CMAKE_MATCH_2}")
list(APPEND orlabrix_dll_folders ${compiler_folders})
list(REMOVE_DUPLICATES orlabrix_dll_folders)

# Windows' own DLLs stay out. A DLL that is neither one of these nor found in the
# folders above fails the install, naming it, instead of leaving a zip that will not start.
set(orlabrix_system_dlls
  "^api-ms-" "^ext-ms-"
  "^(advapi32|bcrypt|comctl32|comdlg32|crypt32|d3d9|d3d11|d3d12|dnsapi|dwmapi|dwrite|dxgi|gdi32|imm32|iphlpapi)\\.dll$"
  "^(kernel32|kernelbase|mpr|msvcrt|ncrypt|netapi32|ntdll|ole32|oleaut32|opengl32|rpcrt4|secur32|setupapi)\\.dll$"
  "^(shell32|shlwapi|shcore|ucrtbase|user32|userenv|uxtheme|version|winmm|winspool\\.drv|ws2_32|wtsapi32)\\.dll$")
install(CODE "
  set(ORLABRIX_DLL_BINARIES \"$<TARGET_FILE:orlabrix>;$<TARGET_FILE:OrlaBrixTools>;$<TARGET_FILE:OrlaBrixCompress>;$<TARGET_FILE:${orlabrix_platform_plugin}>\")
  set(ORLABRIX_DLL_FOLDERS \"${orlabrix_dll_folders}\")
  set(ORLABRIX_DLL_SYSTEM [==[${orlabrix_system_dlls}]==])
  set(ORLABRIX_DLL_OBJDUMP \"${CMAKE_OBJDUMP}\")
  set(ORLABRIX_DLL_DESTINATION \"${CMAKE_INSTALL_BINDIR}\")
  set(ORLABRIX_DLL_STRIP \"${CMAKE_STRIP}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallRuntimeDlls.cmake\")"
  COMPONENT Runtime)

configure_file(${PROJECT_SOURCE_DIR}/cmake/WindowsReadme.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT Runtime)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orlabrixtools)
set(CPACK_PACKAGE_VENDOR "OrlaBrixTools maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orlabrixtools-${PROJECT_VERSION}-win64)
# One zip of both components, unpacked into a folder of its own name.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
