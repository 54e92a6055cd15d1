# Shared by the installation checks, each a `cmake -P` script.
cmake_minimum_required(VERSION 3.16)

# run(COMMAND...): runs a command and stops the check with its output when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
endfunction()

# capture(VARIABLE COMMAND...): run, keeping the standard output without its last newline.
function(capture variable)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}${errors}")
  endif()
  set(${variable} "${out}" PARENT_SCOPE)
endfunction()

# skip(why): ends the check as skipped (the test's SKIP_REGULAR_EXPRESSION).
macro(skip why)
  message(STATUS "skipped: ${why}")
  return()
endmacro()

# The files below a folder, relative to it, sorted.
function(tree_of variable folder)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(${variable} "${files}" PARENT_SCOPE)
endfunction()

# The folder of the pkg-config files below a prefix, wherever the library folder is.
function(pkgconfig_dir variable prefix)
  file(GLOB_RECURSE pcs ${prefix}/*/orlabrixtools.pc)
  list(LENGTH pcs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one orlabrixtools.pc below ${prefix}, found: ${pcs}")
  endif()
  get_filename_component(dir ${pcs} DIRECTORY)
  set(${variable} ${dir} PARENT_SCOPE)
endfunction()
