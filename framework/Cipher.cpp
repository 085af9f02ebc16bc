#include "framework/Cipher.h"

#include <string.h>

#include <climits>
#include <vector>

#include "framework/AesGcm.h"
#include "framework/Framework.h"

namespace mosfact {
namespace {

const char* LabelOf(bool bSeals) { return bSeals ? "request" : "reply"; }

}  // namespace

bool CCipher::CheckInput(const unsigned char* pIn, int nLen, const char* lpszKeyText,
                         const char* lpszOp) {
  if (lpszKeyText && nLen >= 0 && (pIn || nLen == 0)) return true;
  TheFramework().log.Error(GetComponentID(), "%s: no key text or no input (length %d).", lpszOp,
                           nLen);
  return false;
}

int CCipher::GetOutputSize(const unsigned char* pIn, int nLen, const char* lpszKeyText) {
  if (!CheckInput(pIn, nLen, lpszKeyText, "GetOutputSize")) return 0;
  if (Seals()) return nLen <= INT_MAX - MOSRI_CIPHER_OVERHEAD ? nLen + MOSRI_CIPHER_OVERHEAD : 0;
  // The size of a reply is known only once its tag has verified.
  uint8_t key[AES_KEY_BYTES];
  std::vector<uint8_t> plain;
  if (!DeriveKey(lpszKeyText, LabelOf(false), key) ||
      !GcmOpen(key, pIn, static_cast<size_t>(nLen), plain)) {
    TheFramework().log.Error(GetComponentID(),
                             "GetOutputSize: a reply of %d bytes does not verify with its key.", nLen);
    return 0;
  }
  return static_cast<int>(plain.size());
}

int CCipher::Transform(const unsigned char* pIn, int nLen, unsigned char* pOut, int nOutCap,
                       const char* lpszKeyText) {
  if (!CheckInput(pIn, nLen, lpszKeyText, "Transform")) return 0;
  uint8_t key[AES_KEY_BYTES];
  if (!DeriveKey(lpszKeyText, LabelOf(Seals()), key)) return 0;
  if (Seals()) {
    if (nLen > INT_MAX - MOSRI_CIPHER_OVERHEAD || !pOut || nOutCap < nLen + MOSRI_CIPHER_OVERHEAD) {
      TheFramework().log.Error(GetComponentID(), "Transform: %d bytes do not fit into %d.",
                               nLen + MOSRI_CIPHER_OVERHEAD, nOutCap);
      return 0;
    }
    return GcmSeal(key, pIn, static_cast<size_t>(nLen), pOut) ? nLen + MOSRI_CIPHER_OVERHEAD : 0;
  }
  std::vector<uint8_t> plain;
  if (!GcmOpen(key, pIn, static_cast<size_t>(nLen), plain)) {
    TheFramework().log.Error(GetComponentID(),
                             "Transform: a reply of %d bytes does not verify with its key.", nLen);
    return 0;
  }
  if (!pOut || nOutCap < static_cast<int>(plain.size())) {
    TheFramework().log.Error(GetComponentID(), "Transform: %d bytes do not fit into %d.",
                             static_cast<int>(plain.size()), nOutCap);
    return 0;
  }
  if (!plain.empty()) memcpy(pOut, plain.data(), plain.size());
  return static_cast<int>(plain.size());
}

}  // namespace mosfact
