# Runs at install time on Windows: installs every DLL that the given binaries load,
# directly or through another, other than Windows' own and the binaries themselves,
# as their import tables name them (objdump -p). CMake's own runtime-dependency
# lookup matches the lower-cased names against the folders' files, which misses
# Qt5Core.dll on a case-sensitive file system; here names compare in lower case.
# A DLL found in no folder fails the install, naming it and what imports it.
# In: ORLABRIX_DLL_BINARIES (as built), ORLABRIX_DLL_FOLDERS (searched in order),
# ORLABRIX_DLL_SYSTEM (regular expressions over lower-case names), ORLABRIX_DLL_OBJDUMP,
# ORLABRIX_DLL_DESTINATION (relative to the prefix), ORLABRIX_DLL_STRIP (the strip
# program, for an install that strips: the compiler's runtime comes with its debug
# information, libstdc++ alone some 20 MB of it).
# An install script runs with no policies of the project's.
cmake_policy(VERSION 3.16)

if(NOT ORLABRIX_DLL_OBJDUMP)
  message(FATAL_ERROR "No objdump (CMAKE_OBJDUMP) to read the imports of the DLLs with.")
endif()

set(known)
foreach(binary IN LISTS ORLABRIX_DLL_BINARIES)
  get_filename_component(name "${binary}" NAME)
  string(TOLOWER "${name}" key)
  list(APPEND known "${key}")
endforeach()

foreach(folder IN LISTS ORLABRIX_DLL_FOLDERS)
  file(GLOB dlls LIST_DIRECTORIES false "${folder}/*")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    if(key MATCHES "\\.dll$" AND NOT DEFINED "dll_${key}")
      set("dll_${key}" "${dll}")
    endif()
  endforeach()
endforeach()

set(queue ${ORLABRIX_DLL_BINARIES})
set(found)
set(missing)
while(queue)
  list(POP_FRONT queue binary)
  execute_process(COMMAND "${ORLABRIX_DLL_OBJDUMP}" -p "${binary}"
    OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ORLABRIX_DLL_OBJDUMP} -p ${binary} failed: ${errors}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(key IN_LIST known)
      continue()
    endif()
    list(APPEND known "${key}")
    set(system FALSE)
    foreach(pattern IN LISTS ORLABRIX_DLL_SYSTEM)
      if(key MATCHES "${pattern}")
        set(system TRUE)
        break()
      endif()
    endforeach()
    if(system)
      continue()
    endif()
    if(NOT DEFINED "dll_${key}")
      list(APPEND missing "${name} (loaded by ${binary})")
      continue()
    endif()
    list(APPEND found "${dll_${key}}")
    list(APPEND queue "${dll_${key}}")
  endforeach()
endwhile()

if(missing)
  list(JOIN missing "\n  " missing)
  list(JOIN ORLABRIX_DLL_FOLDERS "\n  " folders)
  message(FATAL_ERROR "These DLLs are neither Windows' own nor in any of the folders searched:\n  ${missing}\n"
    "Folders searched:\n  ${folders}")
endif()
list(SORT found)
set(destination "${CMAKE_INSTALL_PREFIX}/${ORLABRIX_DLL_DESTINATION}")
file(INSTALL DESTINATION "${destination}" TYPE SHARED_LIBRARY FILES ${found})
if(CMAKE_INSTALL_DO_STRIP AND ORLABRIX_DLL_STRIP)
  foreach(dll IN LISTS found)
    get_filename_component(name "${dll}" NAME)
    execute_process(COMMAND "${ORLABRIX_DLL_STRIP}" --strip-debug "$ENV{DESTDIR}${destination}/${name}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${ORLABRIX_DLL_STRIP} failed on ${name}")
    endif()
  endforeach()
endif()
