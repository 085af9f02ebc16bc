// AES-256-GCM of the limit programs, in the framework's wire form (12-byte nonce, ciphertext,
// 16-byte tag, a reply's tag also over its request's nonce) with keys HMAC-SHA256(key text,
// label). One object per key, made once per key text and thread: the key is derived and the
// cipher handle opened once, and only the nonce changes per message.
#pragma once

#include <gcrypt.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

namespace bench {

enum { kGcmNonce = 12, kGcmOverhead = kGcmNonce + 16 };

class Gcm {
 public:
  Gcm(const std::string& strKeyText, const char* lpszLabel);
  ~Gcm();
  Gcm(const Gcm&) = delete;
  Gcm& operator=(const Gcm&) = delete;

  // In place: the nPlain bytes at pSealed + kGcmNonce become their ciphertext, a fresh nonce
  // goes in front and the tag behind; the tag also covers the kGcmNonce bytes at pAad when given.
  bool Seal(uint8_t* pSealed, size_t nPlain, const uint8_t* pAad);
  // In place: opens the n >= kGcmOverhead sealed bytes at pSealed; false when the tag differs.
  bool Open(uint8_t* pSealed, size_t n, const uint8_t* pAad);

 private:
  gcry_cipher_hd_t m_hCipher = nullptr;
};

// Once per process, before the first Gcm.
void InitGcrypt();

}  // namespace bench
