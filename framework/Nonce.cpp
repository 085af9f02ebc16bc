#include "framework/Nonce.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <gcrypt.h>
#endif

namespace mosfact {

#ifdef _WIN32
// The system's generator, not libgcrypt's: seeding libgcrypt's pool on Windows walks every
// handle of every process of the machine, slow in a host and, under Wine 8, able to crash the
// Wine server while other processes start or end.
bool FillNonce(uint8_t* pOut, size_t n) {
  return BCryptGenRandom(nullptr, pOut, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}
#else
// libgcrypt's nonce generator: never repeating, and it does not draw on the strong pool.
bool FillNonce(uint8_t* pOut, size_t n) {
  gcry_create_nonce(pOut, n);
  return true;
}
#endif

}  // namespace mosfact
