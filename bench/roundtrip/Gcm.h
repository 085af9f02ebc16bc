// AES-256-GCM of the limit program, in the framework's wire form (12-byte nonce, ciphertext,
// 16-byte tag) with keys HMAC-SHA256(key text, label). One object per key: the cipher handle
// is opened once and only the nonce changes per message.
#pragma once

#include <gcrypt.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

namespace bench {

enum { kGcmOverhead = 12 + 16 };

class Gcm {
 public:
  Gcm(const std::string& strKeyText, const char* lpszLabel);
  ~Gcm();
  Gcm(const Gcm&) = delete;
  Gcm& operator=(const Gcm&) = delete;

  // Writes n + kGcmOverhead bytes.
  bool Seal(const uint8_t* pIn, size_t n, uint8_t* pOut);
  // Opens n >= kGcmOverhead bytes into n - kGcmOverhead bytes; false when the tag differs.
  bool Open(const uint8_t* pIn, size_t n, uint8_t* pOut);

 private:
  gcry_cipher_hd_t m_hCipher = nullptr;
};

// Once per process, before the first Gcm.
void InitGcrypt();

}  // namespace bench
