#include "bench/common/Gcm.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace bench {

void InitGcrypt() {
  if (!gcry_check_version(GCRYPT_VERSION)) {
    fprintf(stderr, "bench: libgcrypt is older than its header\n");
    exit(2);
  }
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
}

Gcm::Gcm(const std::string& strKeyText, const char* lpszLabel) {
  uint8_t key[32] = {0};
  gcry_md_hd_t hMac = nullptr;
  if (gcry_md_open(&hMac, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) == 0) {
    gcry_md_setkey(hMac, strKeyText.data(), strKeyText.size());
    gcry_md_write(hMac, lpszLabel, strlen(lpszLabel));
    memcpy(key, gcry_md_read(hMac, GCRY_MD_SHA256), sizeof key);
    gcry_md_close(hMac);
  }
  if (gcry_cipher_open(&m_hCipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0 ||
      gcry_cipher_setkey(m_hCipher, key, sizeof key) != 0) {
    fprintf(stderr, "bench: cannot set up AES-256-GCM\n");
    exit(2);
  }
}

Gcm::~Gcm() { gcry_cipher_close(m_hCipher); }

namespace {

bool Start(gcry_cipher_hd_t h, const uint8_t* pNonce, const uint8_t* pAad) {
  return gcry_cipher_setiv(h, pNonce, kGcmNonce) == 0 &&
         (!pAad || gcry_cipher_authenticate(h, pAad, kGcmNonce) == 0);
}

}  // namespace

bool Gcm::Seal(uint8_t* pSealed, size_t nPlain, const uint8_t* pAad) {
  gcry_create_nonce(pSealed, kGcmNonce);
  return Start(m_hCipher, pSealed, pAad) &&
         gcry_cipher_encrypt(m_hCipher, pSealed + kGcmNonce, nPlain, nullptr, 0) == 0 &&
         gcry_cipher_gettag(m_hCipher, pSealed + kGcmNonce + nPlain, 16) == 0;
}

bool Gcm::Open(uint8_t* pSealed, size_t n, const uint8_t* pAad) {
  if (n < kGcmOverhead) return false;
  const size_t nPlain = n - kGcmOverhead;
  return Start(m_hCipher, pSealed, pAad) &&
         gcry_cipher_decrypt(m_hCipher, pSealed + kGcmNonce, nPlain, nullptr, 0) == 0 &&
         gcry_cipher_checktag(m_hCipher, pSealed + kGcmNonce + nPlain, 16) == 0;
}

}  // namespace bench
