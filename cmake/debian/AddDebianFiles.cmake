# Run by CPack once the files of every package are staged (CPACK_PRE_BUILD_SCRIPTS):
# gives each package the files that belong to a Debian package alone, so that no
# install rule puts them into other installs: the changelog.Debian.gz that Debian asks
# of every package, and lintian's override of the one tag that holds only for packages
# uploaded to Debian (an initial upload would close its ITP bug; these packages are
# not uploaded, and no bug is there to close).
# Its date is SOURCE_DATE_EPOCH's where that is set, else that of the sources' last
# commit, so that two packages of one commit carry the same changelog; the time of
# packaging only where neither is known.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND "${GIT}" -C "${CPACK_ORLABRIX_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    endif()
  endif()
endif()
find_program(GZIP gzip)
if(NOT GZIP)
  message(FATAL_ERROR "the Debian changelogs need gzip")
endif()
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(folder "${CPACK_TEMPORARY_DIRECTORY}/${component}/usr/share/doc/${package}")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/changelog.Debian"
"${package} (${version}) unstable; urgency=medium

  * OrlaBrixTools ${CPACK_PACKAGE_VERSION}, packaged by CPack from its sources.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
  execute_process(COMMAND "${GZIP}" -9 -n -f "${folder}/changelog.Debian" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${folder}/changelog.Debian failed: ${status}")
  endif()
  set(overrides "${CPACK_TEMPORARY_DIRECTORY}/${component}/usr/share/lintian/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(WRITE "${overrides}/${package}" "# Not uploaded to Debian: there is no ITP bug to close.
${package}: initial-upload-closes-no-bugs
")
  file(CHMOD "${folder}/changelog.Debian.gz" "${overrides}/${package}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
