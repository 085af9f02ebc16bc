# A Windows program that ends with an unhandled exception fails under the runner of the tests:
# its status is the low byte of the exception code, and its output keeps the debugger's
# backtrace, by which a crash is found.
# cmake -DRUN=<scripts/wine-run> -DPROGRAM=<mosri_crash.exe> -DMODE=fault|trap -DSTATUS=<n> -P CheckCrashStatus.cmake
execute_process(COMMAND ${RUN} ${PROGRAM} ${MODE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "mosri_crash ${MODE} ended with status ${status}, not ${STATUS}:\n${out}")
endif()
if(NOT out MATCHES "Backtrace:")
  message(FATAL_ERROR "mosri_crash ${MODE} printed no backtrace:\n${out}")
endif()
message(STATUS "mosri_crash ${MODE}: status ${status}, with a backtrace")
