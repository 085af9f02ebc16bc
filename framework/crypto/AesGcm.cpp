#include "framework/crypto/AesGcm.h"

#include <string.h>

#include "framework/crypto/Nonce.h"
#include "mosri/Cipher.h"

namespace mosfact {

static_assert(int{MOSRI_CIPHER_NONCE_BYTES} == int{GCM_NONCE_BYTES} &&
                  int{MOSRI_CIPHER_TAG_BYTES} == int{GCM_TAG_BYTES},
              "the wire form is the primitive's nonce, ciphertext and tag");

bool DeriveKey(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey) {
  HmacKey hmac;
  return DeriveKey(hmac, lpszKeyText, lpszLabel, pKey);
}

bool DeriveKey(HmacKey& hmac, const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey) {
  return lpszKeyText &&
         HmacSha256(hmac, lpszKeyText, strlen(lpszKeyText), lpszLabel, strlen(lpszLabel), pKey);
}

bool GcmContext::Seal(const uint8_t* pIn, size_t n, uint8_t* pOut) {
  uint8_t* pNonce = pOut;
  uint8_t* pBody = pOut + GCM_NONCE_BYTES;
  GcmKey* pKey = m_lease.Key();
  return pKey && FillNonce(pNonce, GCM_NONCE_BYTES) &&
         pKey->Seal(pNonce, nullptr, 0, pIn, n, pBody, pBody + n);
}

bool GcmContext::Open(const uint8_t* pIn, size_t n, const uint8_t* pAad, size_t nAad, SecretBytes& plain) {
  plain.Clear();
  GcmKey* pKey = m_lease.Key();
  if (!pKey || n < MOSRI_CIPHER_OVERHEAD) return false;
  const size_t nBody = n - MOSRI_CIPHER_OVERHEAD;
  const uint8_t* pBody = pIn + GCM_NONCE_BYTES;
  plain.Resize(nBody);
  // Nothing leaves the primitive before the tag has been checked.
  if (pKey->Open(pIn, pAad, nAad, pBody, nBody, pBody + nBody, plain.Data())) return true;
  plain.Clear();
  return false;
}

}  // namespace mosfact
