# Runs at install time: writes one pkg-config file for the final prefix and installs it.
# A system prefix is written as it is, since pkg-config recognises its folders only by
# their literal names (and so leaves -I/usr/include out); any other prefix is written
# relative to the file's own folder, so the installed tree can be moved.
# In: ORLABRIX_PC_TEMPLATE, ORLABRIX_PC_NAME (the file's), ORLABRIX_PC_STAGING (a folder
# of the build), ORLABRIX_PC_LIBDIR, ORLABRIX_PC_INCLUDEDIR and the template's variables.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(IS_ABSOLUTE "${ORLABRIX_PC_LIBDIR}")
  set(pcdir "${ORLABRIX_PC_LIBDIR}/pkgconfig")
else()
  set(pcdir "${prefix}/${ORLABRIX_PC_LIBDIR}/pkgconfig")
endif()

if(prefix MATCHES "^/usr(/local)?$" OR IS_ABSOLUTE "${ORLABRIX_PC_LIBDIR}")
  set(ORLABRIX_PC_PREFIX "${prefix}")
else()
  file(RELATIVE_PATH to_prefix "${pcdir}" "${prefix}")
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(ORLABRIX_PC_PREFIX "\${pcfiledir}/${to_prefix}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${ORLABRIX_PC_${dir}}")
    set(ORLABRIX_PC_FULL_${dir} "${ORLABRIX_PC_${dir}}")
  else()
    set(ORLABRIX_PC_FULL_${dir} "\${prefix}/${ORLABRIX_PC_${dir}}")
  endif()
endforeach()

# One staging folder per destination: installs to several prefixes may run at once.
string(MD5 destination "$ENV{DESTDIR}${pcdir}")
set(staged "${ORLABRIX_PC_STAGING}/${destination}/${ORLABRIX_PC_NAME}")
configure_file("${ORLABRIX_PC_TEMPLATE}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${pcdir}" TYPE FILE FILES "${staged}")
