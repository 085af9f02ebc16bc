# Shared by the scripts CPack runs on its staging tree before it zips it.

# Runs a command that must succeed; a failure ends the package step with the tool's message.
# No tool waits for typing: osslsigncode would ask for a key's password it was not given.
function(run)
  execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${rc}): ${err}")
  endif()
endfunction()

# The shipped binaries (CPACK_MOSRI_SHIPPED_LIST: one path a line, relative to the staging
# tree CPACK_TEMPORARY_INSTALL_DIRECTORY), each of which must be there.
function(staged_binaries var)
  file(STRINGS ${CPACK_MOSRI_SHIPPED_LIST} binaries)
  foreach(binary ${binaries})
    if(NOT EXISTS ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${binary})
      message(FATAL_ERROR "${binary} is not in the staging tree ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    endif()
  endforeach()
  set(${var} ${binaries} PARENT_SCOPE)
endfunction()
