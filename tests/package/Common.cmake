# Shared by the checks of the zips: unpacking, running tools, collecting failures.
cmake_policy(VERSION 3.21)

# Unpacks each zip into a fresh WORK folder; sets top to the package's folder in it.
function(unpack_zips)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  foreach(zip ${ARGN})
    if(NOT EXISTS ${zip})
      message(FATAL_ERROR "${zip} is missing")
    endif()
    tool_output(ignored ${CMAKE_COMMAND} -E chdir ${WORK} ${CMAKE_COMMAND} -E tar xf ${zip})
  endforeach()
  get_filename_component(name ${ZIP} NAME_WLE)
  set(top ${WORK}/${name} PARENT_SCOPE)
endfunction()

# Runs a command that must succeed; its standard output goes into var.
function(tool_output var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${rc}): ${err}")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

# The SHIPPED list holds target=file pairs; these give each half.
function(shipped_parts pair target_var file_var)
  string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${pair}")
  set(${target_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${file_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# Failures are collected so that one run names all of them.
function(fail text)
  set_property(GLOBAL APPEND PROPERTY check_failures "${text}")
endfunction()
function(report_failures)
  get_property(failures GLOBAL PROPERTY check_failures)
  if(failures)
    list(LENGTH failures count)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "${count} failures:\n  ${text}")
  endif()
endfunction()
