#include "framework/AesGcm.h"

#include <gcrypt.h>
#include <string.h>

#include "mosri/Cipher.h"

namespace mosfact {
namespace {

bool Initialised() {
  static const bool bReady = [] {
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return bReady;
}

// An AES-256-GCM handle that closes itself.
class Gcm {
 public:
  explicit Gcm(const uint8_t (&key)[AES_KEY_BYTES]) {
    if (!Initialised() || gcry_cipher_open(&m_h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) {
      m_h = nullptr;
      return;
    }
    if (gcry_cipher_setkey(m_h, key, AES_KEY_BYTES) != 0) Close();
  }
  ~Gcm() { Close(); }
  Gcm(const Gcm&) = delete;
  Gcm& operator=(const Gcm&) = delete;
  gcry_cipher_hd_t Get() const { return m_h; }

 private:
  void Close() {
    if (m_h) gcry_cipher_close(m_h);
    m_h = nullptr;
  }
  gcry_cipher_hd_t m_h = nullptr;
};

}  // namespace

bool DeriveKey(const char* lpszKeyText, const char* lpszLabel, uint8_t (&key)[AES_KEY_BYTES]) {
  if (!lpszKeyText || !Initialised()) return false;
  size_t nKey = strlen(lpszKeyText);
  size_t nOut = AES_KEY_BYTES;
  gcry_mac_hd_t hMac = nullptr;
  if (gcry_mac_open(&hMac, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0) return false;
  bool bOk = gcry_mac_setkey(hMac, lpszKeyText, nKey) == 0 &&
             gcry_mac_write(hMac, lpszLabel, strlen(lpszLabel)) == 0 &&
             gcry_mac_read(hMac, key, &nOut) == 0 && nOut == AES_KEY_BYTES;
  gcry_mac_close(hMac);
  return bOk;
}

bool GcmSeal(const uint8_t (&key)[AES_KEY_BYTES], const uint8_t* pIn, size_t n, uint8_t* pOut) {
  Gcm gcm(key);
  if (!gcm.Get()) return false;
  uint8_t* pNonce = pOut;
  uint8_t* pBody = pOut + MOSRI_CIPHER_NONCE_BYTES;
  gcry_randomize(pNonce, MOSRI_CIPHER_NONCE_BYTES, GCRY_STRONG_RANDOM);
  if (gcry_cipher_setiv(gcm.Get(), pNonce, MOSRI_CIPHER_NONCE_BYTES) != 0) return false;
  if (n > 0 && gcry_cipher_encrypt(gcm.Get(), pBody, n, pIn, n) != 0) return false;
  if (n == 0 && gcry_cipher_final(gcm.Get()) != 0) return false;
  return gcry_cipher_gettag(gcm.Get(), pBody + n, MOSRI_CIPHER_TAG_BYTES) == 0;
}

bool GcmOpen(const uint8_t (&key)[AES_KEY_BYTES], const uint8_t* pIn, size_t n,
             std::vector<uint8_t>& plain) {
  plain.clear();
  if (n < MOSRI_CIPHER_OVERHEAD) return false;
  Gcm gcm(key);
  if (!gcm.Get()) return false;
  const size_t nBody = n - MOSRI_CIPHER_OVERHEAD;
  const uint8_t* pBody = pIn + MOSRI_CIPHER_NONCE_BYTES;
  if (gcry_cipher_setiv(gcm.Get(), pIn, MOSRI_CIPHER_NONCE_BYTES) != 0) return false;
  std::vector<uint8_t> out(nBody);
  if (nBody > 0 && gcry_cipher_decrypt(gcm.Get(), out.data(), nBody, pBody, nBody) != 0) return false;
  if (nBody == 0 && gcry_cipher_final(gcm.Get()) != 0) return false;
  // Nothing leaves this function before the tag has been checked.
  if (gcry_cipher_checktag(gcm.Get(), pBody + nBody, MOSRI_CIPHER_TAG_BYTES) != 0) return false;
  plain.swap(out);
  return true;
}

}  // namespace mosfact
