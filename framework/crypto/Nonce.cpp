#include "framework/crypto/Nonce.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <gcrypt.h>

#include "framework/crypto/Crypto.h"
#endif

namespace mosfact {

#ifdef _WIN32
// The system's generator for both, not libgcrypt's: seeding libgcrypt's pool on Windows walks
// every handle of every process of the machine, slow in a host and, under Wine 8, able to crash
// the Wine server while other processes start or end.
namespace {
bool SystemRandom(uint8_t* pOut, size_t n) {
  return n == static_cast<ULONG>(n) &&
         BCryptGenRandom(nullptr, pOut, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}
}  // namespace

bool FillNonce(uint8_t* pOut, size_t n) { return SystemRandom(pOut, n); }
bool FillKeyBytes(uint8_t* pOut, size_t n) { return SystemRandom(pOut, n); }
#else
// libgcrypt's nonce generator: never repeating, and it does not draw on the strong pool.
bool FillNonce(uint8_t* pOut, size_t n) {
  gcry_create_nonce(pOut, n);
  return true;
}

bool FillKeyBytes(uint8_t* pOut, size_t n) {
  if (!CryptoReady()) return false;
  gcry_randomize(pOut, n, GCRY_STRONG_RANDOM);
  return true;
}
#endif

}  // namespace mosfact
