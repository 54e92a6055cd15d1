# The orlabrix(1) man page, made from the program's own --help and --version by
# help2man at build time, so it cannot drift from the program.
option(ORLABRIX_BUILD_MAN_PAGE "Build and install the orlabrix man page (needs help2man)" ON)

if(ORLABRIX_BUILD_MAN_PAGE)
  find_program(HELP2MAN help2man)
  find_program(GZIP gzip)
  if(NOT HELP2MAN OR NOT GZIP)
    message(FATAL_ERROR "The orlabrix man page needs help2man and gzip; install them "
                        "or configure with -DORLABRIX_BUILD_MAN_PAGE=OFF.")
  endif()
  set(man_page ${PROJECT_BINARY_DIR}/man/orlabrix.1)
  add_custom_command(
    OUTPUT ${man_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1
            "--name=inspect and mend component packages and the component library's local folders"
            --output=${man_page} $<TARGET_FILE:orlabrix>
    # -n keeps the time stamp out, so two builds give the same file.
    COMMAND ${GZIP} -9 -n -f ${man_page}
    DEPENDS orlabrix
    COMMENT "Writing the orlabrix man page"
    VERBATIM)
  add_custom_target(orlabrix_man_page ALL DEPENDS ${man_page}.gz)
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endif()
