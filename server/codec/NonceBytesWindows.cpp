#include "server/codec/NonceBytes.h"

#include "framework/crypto/Nonce.h"

namespace authsrv {

// The system's generator at each draw, as before: CNG has no fork to watch for.
bool DrawNonceBytes(uint8_t* pOut, size_t n) { return mosfact::FillNonce(pOut, n); }

}  // namespace authsrv
