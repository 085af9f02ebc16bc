# Authenticode signing of the Windows zip's binaries in the package step (SignBinaries.cmake).
# A studio configures its own certificate and key:
#   cmake --preset windows -DMOSRI_SIGN_CERT=cert.pem -DMOSRI_SIGN_KEY=key.pem
#         [-DMOSRI_SIGN_PASSWORD_FILE=key.pass] [-DMOSRI_SIGN_TIMESTAMP_URL=http://...]
# The cache holds only these paths: the key's password stays in its file, which osslsigncode
# reads itself, so it appears on no command line and in no log.
set(MOSRI_SIGN_CERT "" CACHE FILEPATH
    "Code-signing certificate with its chain (PEM or DER); empty: the package's binaries are not signed")
set(MOSRI_SIGN_KEY "" CACHE FILEPATH "Private key of MOSRI_SIGN_CERT (PEM or DER)")
set(MOSRI_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File whose first line is the password of MOSRI_SIGN_KEY; empty for a key without one")
set(MOSRI_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures (http:// or https://); empty: no time stamp")

if(NOT MOSRI_SIGN_CERT AND NOT MOSRI_SIGN_KEY)
  return()
endif()
if(NOT MOSRI_SIGN_CERT OR NOT MOSRI_SIGN_KEY)
  message(FATAL_ERROR "MOSRI_SIGN_CERT and MOSRI_SIGN_KEY go together: give both or neither")
endif()
foreach(name CERT KEY PASSWORD_FILE)
  if(MOSRI_SIGN_${name})
    get_filename_component(file "${MOSRI_SIGN_${name}}" ABSOLUTE)
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
      message(FATAL_ERROR "MOSRI_SIGN_${name}: no file ${file}")
    endif()
    set(CPACK_MOSRI_SIGN_${name} "${file}")
  endif()
endforeach()
if(MOSRI_SIGN_TIMESTAMP_URL AND NOT MOSRI_SIGN_TIMESTAMP_URL MATCHES "^https?://[^ ]+$")
  message(FATAL_ERROR "MOSRI_SIGN_TIMESTAMP_URL: \"${MOSRI_SIGN_TIMESTAMP_URL}\" is not an http:// or https:// URL")
endif()
set(CPACK_MOSRI_SIGN_TIMESTAMP_URL "${MOSRI_SIGN_TIMESTAMP_URL}")
find_program(MOSRI_OSSLSIGNCODE osslsigncode REQUIRED)
set(CPACK_MOSRI_OSSLSIGNCODE ${MOSRI_OSSLSIGNCODE})
