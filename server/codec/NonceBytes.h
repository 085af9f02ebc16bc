// Unpredictable bytes for what the server draws per request: the nonces that seal replies and
// the candidates for session IDs. They need not be secret but must never repeat, so no byte is
// handed out twice, not even by a forked child. On Linux they come from the system in bulk, a
// buffer of each thread filled by getrandom and emptied in the child at a fork (NonceBytesPosix.cpp),
// so that a draw makes no system call (libgcrypt's nonce generator asks for the process ID at
// every call); on Windows each draw asks the system (NonceBytesWindows.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace authsrv {

// Fills n bytes; false when the system gives none.
bool DrawNonceBytes(uint8_t* pOut, size_t n);

}  // namespace authsrv
