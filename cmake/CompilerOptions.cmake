# Warnings and sanitizers for every target of this project, through one interface target.
add_library(orlabrix_build_options INTERFACE)

if(MSVC)
  target_compile_options(orlabrix_build_options INTERFACE /W4 /permissive- /utf-8)
  if(ORLABRIX_WARNINGS_AS_ERRORS)
    target_compile_options(orlabrix_build_options INTERFACE /WX)
  endif()
else()
  target_compile_options(orlabrix_build_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  if(ORLABRIX_WARNINGS_AS_ERRORS)
    target_compile_options(orlabrix_build_options INTERFACE -Werror)
  endif()
  if(ORLABRIX_BUILD_FUZZERS)
    # Coverage for the fuzzers across our own libraries, not only the fuzzer's file.
    target_compile_options(orlabrix_build_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
  if(ORLABRIX_SANITIZE)
    target_compile_options(orlabrix_build_options INTERFACE
      -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(orlabrix_build_options INTERFACE -fsanitize=address,undefined)
  endif()
endif()

# Qt's own headers are not ours to keep warning-free.
target_compile_definitions(orlabrix_build_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER QT_NO_FOREACH
  # Nothing that Qt 5.15 calls deprecated, most of it gone from Qt 6.
  QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
