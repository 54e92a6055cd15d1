# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (posix threads):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#         -DORLABRIX_WINDOWS_PREFIXES="/path/qt-5.15.8-mingw-w64;/path/deps-mingw-w64" ...
# ORLABRIX_WINDOWS_PREFIXES lists the folders that hold the Windows builds of Qt, libzip
# and GoogleTest. Windows programs that the build or ctest runs go through wine, when
# it is on PATH; scripts/test --windows sets all of this up.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORLABRIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORLABRIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORLABRIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORLABRIX_MINGW_TRIPLE}-windres)

# try_compile projects read this file again without the cache; the environment carries
# the prefixes into them.
if(DEFINED ORLABRIX_WINDOWS_PREFIXES)
  set(ENV{ORLABRIX_WINDOWS_PREFIXES} "${ORLABRIX_WINDOWS_PREFIXES}")
else()
  set(ORLABRIX_WINDOWS_PREFIXES "$ENV{ORLABRIX_WINDOWS_PREFIXES}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${ORLABRIX_MINGW_TRIPLE} ${ORLABRIX_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ORLABRIX_WINE wine)
  if(ORLABRIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORLABRIX_WINE})
  endif()
endif()
