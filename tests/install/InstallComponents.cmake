# cmake --install --component: Runtime holds the shared libraries, orlabrix, its man
# page and its bash completion; Development the rest. The two do not overlap and
# together make the whole install.
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/all)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/runtime --component Runtime)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/development --component Development)
tree_of(all ${WORK_DIR}/all)
tree_of(runtime ${WORK_DIR}/runtime)
tree_of(development ${WORK_DIR}/development)

set(libdir "lib[^/]*(/[^/]+)?")
set(runtime_expected
  "^bin/orlabrix$"
  "^${libdir}/libOrlaBrixTools\\.so\\.1$"
  "^${libdir}/libOrlaBrixTools\\.so\\.${VERSION}$"
  "^${libdir}/libOrlaBrixCompress\\.so\\.1$"
  "^${libdir}/libOrlaBrixCompress\\.so\\.${VERSION}$"
  "^share/man/man1/orlabrix\\.1\\.gz$"
  "^share/bash-completion/completions/orlabrix$")
set(development_expected
  "^include/orlabrix/(CipherUtils|HardwareUtils|KraZipUtils|PackageCheck|PathUtils|UrlEncoder)\\.h$"
  "^include/orlabrix/(Cancellation|ZipInput|ZipOutput|ZipUpdate)\\.h$"
  "^include/orlabrix/(orlabrixtools_export|orlabrixcompress_export|version)\\.h$"
  "^${libdir}/cmake/OrlaBrixTools/OrlaBrixTools(Config|ConfigVersion|ToolsTargets|CompressTargets)(-[a-z]+)?\\.cmake$"
  "^${libdir}/pkgconfig/orlabrix(tools|compress)\\.pc$"
  "^${libdir}/libOrlaBrix(Tools|Compress)\\.so$")

# check(COMPONENT FILES PATTERNS...): every file matches a pattern, every pattern a file.
function(check component files)
  set(left ${ARGN})
  foreach(file IN LISTS files)
    set(matched FALSE)
    foreach(pattern IN LISTS ARGN)
      if(file MATCHES "${pattern}")
        set(matched TRUE)
        list(REMOVE_ITEM left "${pattern}")
      endif()
    endforeach()
    if(NOT matched)
      message(FATAL_ERROR "${component} installs ${file}, which is not its own")
    endif()
  endforeach()
  if(left)
    message(FATAL_ERROR "${component} installs nothing that matches ${left}\n(it installs ${files})")
  endif()
endfunction()
check(Runtime "${runtime}" ${runtime_expected})
check(Development "${development}" ${development_expected})

set(both ${runtime} ${development})
list(SORT both)
if(NOT "${both}" STREQUAL "${all}")
  message(FATAL_ERROR "the two components together install\n${both}\nthe whole install\n${all}")
endif()

# The man page is orlabrix's own.
find_program(GZIP gzip)
if(GZIP)
  capture(page ${GZIP} -dc ${WORK_DIR}/runtime/share/man/man1/orlabrix.1.gz)
  if(NOT (page MATCHES "\n\\.TH ORLABRIX \"1\"" AND page MATCHES "orlabrix ${VERSION}" AND page MATCHES "category PKG"))
    message(FATAL_ERROR "the man page is not orlabrix's:\n${page}")
  endif()
endif()
file(READ ${WORK_DIR}/runtime/share/bash-completion/completions/orlabrix completion)
if(NOT completion MATCHES "\ncomplete -F _orlabrix orlabrix\n")
  message(FATAL_ERROR "the bash completion is not orlabrix's:\n${completion}")
endif()
