# The pkg-config files name a system prefix as it is, so that pkg-config recognises
# /usr/include and leaves it out; any other prefix relative to the file's own folder.
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

# written(PREFIX EXPECTED): installs for PREFIX below a staging root (DESTDIR) and
# checks the prefix line of both files.
function(written prefix expected)
  string(MAKE_C_IDENTIFIER "${prefix}" name)
  set(root ${WORK_DIR}/${name})
  set(ENV{DESTDIR} ${root})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component Development)
  unset(ENV{DESTDIR})
  pkgconfig_dir(pcdir ${root}${prefix})
  foreach(pc orlabrixtools orlabrixcompress)
    file(STRINGS ${pcdir}/${pc}.pc line REGEX "^prefix=")
    if(NOT line STREQUAL "prefix=${expected}")
      message(FATAL_ERROR "for ${prefix}, ${pc}.pc says ${line}, not prefix=${expected}")
    endif()
  endforeach()
  set(pcdir ${pcdir} PARENT_SCOPE)
endfunction()

written(/opt/orlabrix "\${pcfiledir}/../..")
written(/usr/local /usr/local)
written(/usr /usr)

find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  skip("needs pkg-config for the flags it gives")
endif()
set(ENV{PKG_CONFIG_PATH} ${pcdir})
capture(flags ${PKG_CONFIG} --cflags --libs orlabrixtools)
if(" ${flags} " MATCHES " -I/usr/include " OR " ${flags} " MATCHES " -L/usr/lib[^ ]* ")
  message(FATAL_ERROR "pkg-config does not see the system folders as such: ${flags}")
endif()
if(NOT (" ${flags} " MATCHES " -fPIC " AND " ${flags} " MATCHES " -lOrlaBrixTools "))
  message(FATAL_ERROR "pkg-config gives ${flags}")
endif()
