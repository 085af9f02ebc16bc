// HMAC-SHA256 of one message, on a key made for it: the platforms' code is HmacKey's alone.
#include "framework/crypto/Crypto.h"

namespace mosfact {

bool HmacSha256(const void* pKey, size_t nKey, const void* pMessage, size_t nMessage, uint8_t* pMac) {
  HmacKey hmac;
  return HmacSha256(hmac, pKey, nKey, pMessage, nMessage, pMac);
}

bool HmacSha256(HmacKey& hmac, const void* pKey, size_t nKey, const void* pMessage, size_t nMessage,
                uint8_t* pMac) {
  return hmac.Set(pKey, nKey) && hmac.Begin() && hmac.Add(pMessage, nMessage) && hmac.Finish(pMac);
}

}  // namespace mosfact
