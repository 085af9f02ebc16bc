// The framework's ciphers: 1046 seals request bodies, 1054 opens reply bodies.
// AES-256-GCM; the key is HMAC-SHA256(key text, "request") or HMAC-SHA256(key text, "reply").
// Wire form: 12-byte random nonce, ciphertext, 16-byte tag.
#pragma once

#include "mosri/Component.h"

enum { MOSRI_CIPHER_NONCE_BYTES = 12, MOSRI_CIPHER_TAG_BYTES = 16, MOSRI_CIPHER_OVERHEAD = 28 };

struct ICipher : IComponent, IEventSource {
  // Bytes Transform will write: n + 28 for 1046; for 1054 n - 28 when the tag verifies, else 0.
  virtual int GetOutputSize(const unsigned char* pIn, int nLen, const char* lpszKeyText) = 0;
  // Writes the output; 1054 writes nothing when the tag does not verify. Returns the bytes
  // written.
  virtual int Transform(const unsigned char* pIn, int nLen, unsigned char* pOut, int nOutCap,
                        const char* lpszKeyText) = 0;

 protected:
  ~ICipher() = default;
};
