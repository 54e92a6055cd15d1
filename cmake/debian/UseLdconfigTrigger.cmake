# Run by CPack on each package it made (CPACK_POST_BUILD_SCRIPTS). CPack writes a
# postinst and a postrm that call ldconfig into every package with a library in
# /usr/lib, and has no setting to leave them out; the runtime package activates the
# ldconfig trigger instead (cmake/debian/triggers), so dpkg runs ldconfig once for
# all the packages of a transaction. The package is rebuilt without the two scripts
# where they do nothing else; a script that does anything else stops the build.
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(FATAL_ERROR "dropping CPack's ldconfig calls needs dpkg-deb")
endif()
set(ldconfig_only "^#!/bin/sh\n+set -e\n+if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n*$")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(root "${deb}.unpacked")
  file(REMOVE_RECURSE "${root}")
  # umask 022: the files keep the modes the package gave them whatever the caller's.
  execute_process(COMMAND sh -c "umask 022 && exec \"$0\" --raw-extract \"$1\" \"$2\"" "${DPKG_DEB}" "${deb}" "${root}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${deb} failed: ${status}")
  endif()
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path "${root}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      if(NOT text MATCHES "${ldconfig_only}")
        message(FATAL_ERROR "${deb}: its ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${path}")
      set(changed TRUE)
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND sh -c "umask 022 && exec \"$0\" --root-owner-group --build \"$1\" \"$2\""
                            "${DPKG_DEB}" "${root}" "${deb}"
                    RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-deb --build ${deb} failed: ${status}")
    endif()
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
