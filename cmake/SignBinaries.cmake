# CPack runs this on its staging tree after SplitDebugInfo.cmake, so that what is signed is what
# ships: each shipped binary, stripped and linked to its symbol file, gets an Authenticode
# signature (SHA-256, osslsigncode) with the certificate and key the build was configured with
# (cmake/Signing.cmake), time-stamped when a time-stamp server is given. The signature is
# appended to the file, outside its sections: .gnu_debuglink and the symbol file's CRC hold.
# Without a certificate the binaries ship unsigned, and this says so.
# The tests sign an unpacked zip the same way:
# cmake -DCPACK_TEMPORARY_INSTALL_DIRECTORY= -DCPACK_MOSRI_SHIPPED_LIST= -DCPACK_MOSRI_OSSLSIGNCODE=
#       -DCPACK_MOSRI_SIGN_CERT= -DCPACK_MOSRI_SIGN_KEY= [-DCPACK_MOSRI_SIGN_PASSWORD_FILE=]
#       [-DCPACK_MOSRI_SIGN_TIMESTAMP_URL=] -P SignBinaries.cmake
include(${CMAKE_CURRENT_LIST_DIR}/PackageStep.cmake)

if(NOT CPACK_MOSRI_SIGN_CERT)
  message(STATUS "CPack: - binaries not signed (configure MOSRI_SIGN_CERT and MOSRI_SIGN_KEY to sign them)")
  return()
endif()

set(options -certs ${CPACK_MOSRI_SIGN_CERT} -key ${CPACK_MOSRI_SIGN_KEY} -h sha256)
if(CPACK_MOSRI_SIGN_PASSWORD_FILE)
  # osslsigncode reads the password itself: it is never on a command line.
  list(APPEND options -readpass ${CPACK_MOSRI_SIGN_PASSWORD_FILE})
endif()
if(CPACK_MOSRI_SIGN_TIMESTAMP_URL)
  list(APPEND options -ts ${CPACK_MOSRI_SIGN_TIMESTAMP_URL})  # RFC 3161
endif()

staged_binaries(binaries)
foreach(binary ${binaries})
  set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${binary})
  # osslsigncode writes a new file; only a complete signed one takes the binary's place.
  file(REMOVE ${staged}.signed)
  run(${CPACK_MOSRI_OSSLSIGNCODE} sign ${options} -in ${staged} -out ${staged}.signed)
  # The permissions install() gives a binary (osslsigncode makes its output -rw-r--r--).
  file(CHMOD ${staged}.signed PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME ${staged}.signed ${staged})
endforeach()
list(LENGTH binaries count)
message(STATUS "CPack: - ${count} binaries signed with ${CPACK_MOSRI_SIGN_CERT}")
