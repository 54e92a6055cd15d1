# find_package(OrlaBrixTools COMPONENTS ...) against an installed tree: each component
# alone and both give their targets and build; an unknown component fails, naming it,
# unless it was only optional.
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# configure(NAME RESULT OUTPUT REQUIRED [OPTIONAL]): configures the client project.
function(configure name result_variable output_variable required)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/components -B ${WORK_DIR}/${name}
            -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
            "-DREQUIRED=${required}" "-DOPTIONAL=${ARGN}"
            -DCLIENT=${CLIENT_DIR}/client.cpp -DZIP_CLIENT=${CMAKE_CURRENT_LIST_DIR}/ZipClient.cpp
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_variable} ${result} PARENT_SCOPE)
  set(${output_variable} "${out}" PARENT_SCOPE)
endfunction()

set(package ${DATA_DIR}/python-deflated.zip)

# configures(NAME REQUIRED TARGETS...): the configuration succeeds and defines the
# targets named, and of OrlaBrix::Tools and OrlaBrix::Compress no others; then builds.
function(configures name required)
  configure(${name} result out "${required}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "COMPONENTS ${required} failed:\n${out}")
  endif()
  foreach(target Tools Compress)
    set(state "not defined")
    if(target IN_LIST ARGN)
      set(state "defined")
    endif()
    if(NOT out MATCHES "OrlaBrix::${target}: ${state}\n")
      message(FATAL_ERROR "COMPONENTS ${required}: OrlaBrix::${target} should be ${state}:\n${out}")
    endif()
  endforeach()
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${name})
endfunction()

configures(both "Tools;Compress" Tools Compress)
capture(found ${WORK_DIR}/both/zip-client ${package} CustomData/FamilyParameters.xml)
if(NOT found STREQUAL "found")
  message(FATAL_ERROR "the zip client did not find the entry: ${found}")
endif()
run(${WORK_DIR}/both/client ${package})

configures(compress Compress Compress)
execute_process(COMMAND ${WORK_DIR}/compress/zip-client ${package} Missing/Entry.xml
                RESULT_VARIABLE result OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT (result EQUAL 1 AND found STREQUAL "missing"))
  message(FATAL_ERROR "the zip client found a missing entry: ${found}")
endif()

# The Tools library needs the zip component, so its target comes along.
configures(tools Tools Tools Compress)

configure(unknown result out "Tools;Frobnicate")
if(result EQUAL 0)
  message(FATAL_ERROR "an unknown component was accepted:\n${out}")
endif()
if(NOT out MATCHES "OrlaBrixTools has no component Frobnicate;")
  message(FATAL_ERROR "the failure does not name the unknown component:\n${out}")
endif()

configure(optional result out "Tools" "Frobnicate")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "an unknown optional component failed the search:\n${out}")
endif()
if(NOT out MATCHES "optional Frobnicate found: FALSE")
  message(FATAL_ERROR "an unknown optional component was reported found:\n${out}")
endif()
