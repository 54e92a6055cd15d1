# cmake -DDOXYGEN=... -DDOXYFILE=... -DWORK_DIR=... -P ReferenceBuildsWithoutWarnings.cmake
# Runs the docs target's own Doxyfile into a fresh folder of its own.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(READ ${DOXYFILE} settings)
# A later assignment wins: the output goes here, warnings are counted from stderr.
file(WRITE ${WORK_DIR}/Doxyfile "${settings}\nOUTPUT_DIRECTORY = ${WORK_DIR}\nQUIET = YES\n")
execute_process(COMMAND ${DOXYGEN} ${WORK_DIR}/Doxyfile
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "doxygen exited with ${status}:\n${err}")
endif()
foreach(page index.html classorlabrix_1_1PathUtils.html classorlabrix_1_1KraZipUtils.html
        classorlabrix_1_1UrlEncoder.html classorlabrix_1_1ZipInput.html classorlabrix_1_1ZipOutput.html)
  if(NOT EXISTS ${WORK_DIR}/html/${page})
    message(FATAL_ERROR "the reference has no ${page}")
  endif()
endforeach()
