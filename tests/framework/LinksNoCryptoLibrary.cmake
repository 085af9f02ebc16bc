# Fails when a Windows binary with ciphers (MosFact.dll, authserverd.exe) carries a crypto
# library: they use the system's CNG, so it imports bcrypt.dll and no other crypto DLL, and no
# string of libgcrypt or libgpg-error (names of their code, data or debug information) is in
# the file.
# cmake -DBINARY=<MosFact.dll> -DOBJDUMP=<i686-w64-mingw32-objdump> -P LinksNoCryptoLibrary.cmake
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
message(STATUS "${BINARY} imports: ${imports}")
if(NOT imports MATCHES "DLL Name: bcrypt\\.dll")
  message(FATAL_ERROR "${BINARY} does not import bcrypt.dll")
endif()
if(imports MATCHES "[Gg][Cc][Rr][Yy][Pp][Tt]|[Gg][Pp][Gg]|[Cc][Rr][Yy][Pp][Tt][Oo]|[Ss][Ss][Ll]")
  message(FATAL_ERROR "${BINARY} imports a crypto library: ${imports}")
endif()
file(STRINGS ${BINARY} marks REGEX "gcry_|[Ll]ibgcrypt|gpg_err|gpg-error|gpgrt_")
if(marks)
  list(LENGTH marks nMarks)
  list(SUBLIST marks 0 5 firstMarks)
  message(FATAL_ERROR "${BINARY} holds ${nMarks} strings of libgcrypt or libgpg-error, e.g. ${firstMarks}")
endif()
