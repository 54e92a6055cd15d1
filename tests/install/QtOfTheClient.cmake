# The installed CMake package and the client's Qt: a client on the Qt the build used
# finds it, links it and gets no other Qt; a client that has chosen the other major
# version, before the package or after it, is refused at configure time with a
# message that says why.
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
if(QT_MAJOR EQUAL 5)
  set(other 6)
else()
  set(other 5)
endif()
set(package ${DATA_DIR}/python-deflated.zip)

# configure(NAME RESULT OUTPUT CMAKE_ARGUMENT...): configures the client project.
function(configure name result_variable output_variable)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/qt-client -B ${WORK_DIR}/${name}
            -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCLIENT=${CLIENT_DIR}/client.cpp ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_variable} ${result} PARENT_SCOPE)
  set(${output_variable} "${out}" PARENT_SCOPE)
endfunction()

# refused(NAME WHY CMAKE_ARGUMENT...): the configuration fails, naming both Qt versions.
function(refused name why)
  configure(${name} result out ${ARGN})
  if(result EQUAL 0)
    message(FATAL_ERROR "a client that ${why} was accepted:\n${out}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  string(CONCAT expected "The OrlaBrixTools in ${prefix} was built with Qt ${qt_version}, but this project ${why}: "
                "Qt 5 and Qt 6 cannot be used in one program. Point CMAKE_PREFIX_PATH at an OrlaBrixTools built with "
                "-DORLABRIX_QT_MAJOR=${other}.")
  string(FIND "${flat}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the refusal of a client that ${why} does not say why:\n${out}")
  endif()
endfunction()

configure(same result out -DCLIENT_QT=${QT_MAJOR})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a client on Qt ${QT_MAJOR} did not configure:\n${out}")
endif()
if(NOT out MATCHES "OrlaBrixTools built with Qt (${QT_MAJOR}\\.[0-9]+\\.[0-9]+)\n")
  message(FATAL_ERROR "the package does not say which Qt it was built with:\n${out}")
endif()
set(qt_version ${CMAKE_MATCH_1})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/same)
run(${WORK_DIR}/same/client ${package})
find_program(LDD ldd)
if(LDD)
  capture(libraries ${LDD} ${WORK_DIR}/same/client)
  if(NOT libraries MATCHES "libQt${QT_MAJOR}Core\\.so" OR libraries MATCHES "libQt${other}")
    message(FATAL_ERROR "the client on Qt ${QT_MAJOR} loads:\n${libraries}")
  endif()
endif()

refused(says-other "sets QT_VERSION_MAJOR to ${other}" -DCLIENT_QT= -DQT_VERSION_MAJOR=${other})

# Needs the other Qt's CMake package on this machine.
file(GLOB other_qt /usr/lib/cmake/Qt${other}Core/Qt${other}CoreConfig.cmake
                   /usr/lib/*/cmake/Qt${other}Core/Qt${other}CoreConfig.cmake)
if(NOT other_qt)
  skip("no Qt ${other} to build a client of the other Qt with")
endif()
refused(finds-other "finds Qt ${other} (Qt${other}::Core is defined)" -DCLIENT_QT=${other})

# Without CMake: compiled with the other Qt's headers first, the client stops at the
# library's first header.
find_program(PKG_CONFIG pkg-config)
find_program(CXX NAMES c++ g++)
if(PKG_CONFIG AND CXX)
  pkgconfig_dir(pcdir ${prefix})
  set(ENV{PKG_CONFIG_PATH} ${pcdir})
  capture(other_flags ${PKG_CONFIG} --cflags Qt${other}Core)
  capture(own_flags ${PKG_CONFIG} --cflags orlabrixtools)
  separate_arguments(other_flags UNIX_COMMAND "${other_flags}")
  separate_arguments(own_flags UNIX_COMMAND "${own_flags}")
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${other_flags} ${own_flags} ${CLIENT_DIR}/client.cpp
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0 OR NOT out MATCHES "OrlaBrixTools was built with Qt ${QT_MAJOR}, but this build uses another Qt")
    message(FATAL_ERROR "a client compiled with Qt ${other}'s headers was not stopped by the library's:\n${out}")
  endif()
endif()
# Found later, Qt 6 stops by itself where Qt 5 made the versionless targets first;
# otherwise the package's look at the end of the directory does.
configure(finds-other-later result out -DCLIENT_QT= -DCLIENT_QT_AFTER=${other})
if(result EQUAL 0)
  message(FATAL_ERROR "a client that finds Qt ${other} after the package was accepted:\n${out}")
endif()
if(NOT (other EQUAL 6 AND out MATCHES "Some \\(but not all\\) targets in this export set were already defined"))
  refused(finds-other-later "finds Qt ${other} (Qt${other}::Core is defined)" -DCLIENT_QT= -DCLIENT_QT_AFTER=${other})
endif()
