// HMAC-SHA256 of one message, on a key made for it: the platforms' code is HmacKey's alone.
#include "framework/crypto/Crypto.h"

namespace mosfact {

bool HmacSha256(const void* pKey, size_t nKey, const void* pMessage, size_t nMessage, uint8_t* pMac) {
  HmacKey key;
  return key.Set(pKey, nKey) && key.Begin() && key.Add(pMessage, nMessage) && key.Finish(pMac);
}

}  // namespace mosfact
