#include "framework/AesGcm.h"

#include <string.h>

#include "mosri/Cipher.h"

namespace mosfact {
namespace {

enum { AES_KEY_BYTES = 32 };

bool Initialised() {
  static const bool bReady = [] {
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return bReady;
}

bool DeriveKey(const char* lpszKeyText, const char* lpszLabel, uint8_t (&key)[AES_KEY_BYTES]) {
  size_t nOut = AES_KEY_BYTES;
  gcry_mac_hd_t hMac = nullptr;
  if (gcry_mac_open(&hMac, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0) return false;
  bool bOk = gcry_mac_setkey(hMac, lpszKeyText, strlen(lpszKeyText)) == 0 &&
             gcry_mac_write(hMac, lpszLabel, strlen(lpszLabel)) == 0 &&
             gcry_mac_read(hMac, key, &nOut) == 0 && nOut == AES_KEY_BYTES;
  gcry_mac_close(hMac);
  return bOk;
}

}  // namespace

void GcmContext::Close() {
  if (m_h) gcry_cipher_close(m_h);
  m_h = nullptr;
}

bool GcmContext::SetKey(const char* lpszKeyText, const char* lpszLabel) {
  Close();
  if (!lpszKeyText || !Initialised()) return false;
  uint8_t key[AES_KEY_BYTES];
  bool bOk = DeriveKey(lpszKeyText, lpszLabel, key) &&
             gcry_cipher_open(&m_h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) == 0;
  if (bOk && gcry_cipher_setkey(m_h, key, AES_KEY_BYTES) != 0) bOk = false;
  Wipe(key, sizeof key);
  if (!bOk) {
    // gcry_cipher_open leaves the handle null when it fails.
    Close();
  }
  return bOk;
}

bool GcmContext::Seal(const uint8_t* pIn, size_t n, uint8_t* pOut) {
  if (!m_h) return false;
  uint8_t* pNonce = pOut;
  uint8_t* pBody = pOut + MOSRI_CIPHER_NONCE_BYTES;
  // A GCM nonce must never repeat under one key but need not be secret: libgcrypt's nonce
  // generator gives that without draining the strong pool.
  gcry_create_nonce(pNonce, MOSRI_CIPHER_NONCE_BYTES);
  if (gcry_cipher_reset(m_h) != 0 || gcry_cipher_setiv(m_h, pNonce, MOSRI_CIPHER_NONCE_BYTES) != 0)
    return false;
  if (n > 0 && gcry_cipher_encrypt(m_h, pBody, n, pIn, n) != 0) return false;
  if (n == 0 && gcry_cipher_final(m_h) != 0) return false;
  return gcry_cipher_gettag(m_h, pBody + n, MOSRI_CIPHER_TAG_BYTES) == 0;
}

bool GcmContext::Open(const uint8_t* pIn, size_t n, SecretBytes& plain) {
  plain.Clear();
  if (!m_h || n < MOSRI_CIPHER_OVERHEAD) return false;
  const size_t nBody = n - MOSRI_CIPHER_OVERHEAD;
  const uint8_t* pBody = pIn + MOSRI_CIPHER_NONCE_BYTES;
  if (gcry_cipher_reset(m_h) != 0 || gcry_cipher_setiv(m_h, pIn, MOSRI_CIPHER_NONCE_BYTES) != 0)
    return false;
  plain.Resize(nBody);
  bool bOk = nBody > 0 ? gcry_cipher_decrypt(m_h, plain.Data(), nBody, pBody, nBody) == 0
                       : gcry_cipher_final(m_h) == 0;
  // Nothing leaves this function before the tag has been checked.
  bOk = bOk && gcry_cipher_checktag(m_h, pBody + nBody, MOSRI_CIPHER_TAG_BYTES) == 0;
  if (!bOk) plain.Clear();
  return bOk;
}

}  // namespace mosfact
