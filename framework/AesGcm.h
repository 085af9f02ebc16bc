// AES-256-GCM through libgcrypt, in the wire form of the framework's ciphers: a 12-byte nonce,
// the ciphertext, the 16-byte tag. Keys are HMAC-SHA256(key text, label).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/GcryptHandles.h"
#include "framework/SecretBytes.h"

namespace mosfact {

// One libgcrypt context, keyed once and then used for any number of blocks. The key schedule
// lives inside the libgcrypt handle, which is overwritten when the context is closed (Close, a
// new key that libgcrypt refuses, the destructor).
class GcmContext {
 public:
  GcmContext() = default;
  ~GcmContext() { Close(); }
  GcmContext(const GcmContext&) = delete;
  GcmContext& operator=(const GcmContext&) = delete;

  // Keys the context with HMAC-SHA256(key text up to its terminator, label); false, and no
  // key, when libgcrypt refuses.
  bool SetKey(const char* lpszKeyText, const char* lpszLabel);
  bool Keyed() const { return m_bKeyed; }
  void Close();

  // Writes n + 28 bytes to pOut. Every block gets a nonce of its own.
  bool Seal(const uint8_t* pIn, size_t n, uint8_t* pOut);
  // Opens a sealed block of n >= 28 bytes; true, with the plaintext, only when the tag
  // verifies (plain is empty otherwise).
  bool Open(const uint8_t* pIn, size_t n, SecretBytes& plain);

 private:
  GcmHandle m_handle;
  bool m_bKeyed = false;
};

}  // namespace mosfact
