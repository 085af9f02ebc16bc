#include "framework/AesGcm.h"

#include <string.h>

#include "framework/Nonce.h"
#include "mosri/Cipher.h"

namespace mosfact {
namespace {

enum { AES_KEY_BYTES = 32 };

bool DeriveKey(const char* lpszKeyText, const char* lpszLabel, uint8_t (&key)[AES_KEY_BYTES]) {
  HmacHandle mac;
  size_t nOut = AES_KEY_BYTES;
  return mac.Get() && gcry_mac_setkey(mac.Get(), lpszKeyText, strlen(lpszKeyText)) == 0 &&
         gcry_mac_write(mac.Get(), lpszLabel, strlen(lpszLabel)) == 0 &&
         gcry_mac_read(mac.Get(), key, &nOut) == 0 && nOut == AES_KEY_BYTES;
}

}  // namespace

void GcmContext::Close() {
  m_handle.Close();
  m_bKeyed = false;
}

bool GcmContext::SetKey(const char* lpszKeyText, const char* lpszLabel) {
  m_bKeyed = false;
  if (!lpszKeyText || !m_handle.Open()) return false;
  uint8_t key[AES_KEY_BYTES];
  m_bKeyed = DeriveKey(lpszKeyText, lpszLabel, key) &&
             gcry_cipher_setkey(m_handle.Get(), key, AES_KEY_BYTES) == 0;
  Wipe(key, sizeof key);
  if (!m_bKeyed) Close();  // no half-keyed handle stays
  return m_bKeyed;
}

bool GcmContext::Seal(const uint8_t* pIn, size_t n, uint8_t* pOut) {
  if (!m_bKeyed) return false;
  gcry_cipher_hd_t h = m_handle.Get();
  uint8_t* pNonce = pOut;
  uint8_t* pBody = pOut + MOSRI_CIPHER_NONCE_BYTES;
  if (!FillNonce(pNonce, MOSRI_CIPHER_NONCE_BYTES) || gcry_cipher_reset(h) != 0 ||
      gcry_cipher_setiv(h, pNonce, MOSRI_CIPHER_NONCE_BYTES) != 0)
    return false;
  if (n > 0 && gcry_cipher_encrypt(h, pBody, n, pIn, n) != 0) return false;
  if (n == 0 && gcry_cipher_final(h) != 0) return false;
  return gcry_cipher_gettag(h, pBody + n, MOSRI_CIPHER_TAG_BYTES) == 0;
}

bool GcmContext::Open(const uint8_t* pIn, size_t n, SecretBytes& plain) {
  plain.Clear();
  if (!m_bKeyed || n < MOSRI_CIPHER_OVERHEAD) return false;
  gcry_cipher_hd_t h = m_handle.Get();
  const size_t nBody = n - MOSRI_CIPHER_OVERHEAD;
  const uint8_t* pBody = pIn + MOSRI_CIPHER_NONCE_BYTES;
  if (gcry_cipher_reset(h) != 0 || gcry_cipher_setiv(h, pIn, MOSRI_CIPHER_NONCE_BYTES) != 0)
    return false;
  plain.Resize(nBody);
  bool bOk = nBody > 0 ? gcry_cipher_decrypt(h, plain.Data(), nBody, pBody, nBody) == 0
                       : gcry_cipher_final(h) == 0;
  // Nothing leaves this function before the tag has been checked.
  bOk = bOk && gcry_cipher_checktag(h, pBody + nBody, MOSRI_CIPHER_TAG_BYTES) == 0;
  if (!bOk) plain.Clear();
  return bOk;
}

}  // namespace mosfact
