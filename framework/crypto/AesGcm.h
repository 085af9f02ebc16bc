// The wire form of the framework's ciphers: a 12-byte nonce, the AES-256-GCM ciphertext, the
// 16-byte tag. Keys are HMAC-SHA256(key text, label). A request is sealed without associated
// data; a reply with the nonce of the request it answers. Built on the platform's primitives
// (Crypto.h), so both targets write the same bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/crypto/Crypto.h"
#include "framework/crypto/SecretBytes.h"

namespace mosfact {

// HMAC-SHA256(the key text's bytes up to its terminator, label) into pKey (32 bytes); false
// when there is no key text or the platform refuses.
bool DeriveKey(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey);

// One key, set once and then used for any number of blocks. The platform's key object goes,
// overwritten, when the context is closed (Close, a new key that cannot be made, the
// destructor).
class GcmContext {
 public:
  // Keys the context with the 32 bytes of pKey (the caller wipes its copy); false, and no key,
  // when the platform refuses.
  bool SetKey(const uint8_t* pKey);
  bool Keyed() const { return m_key.Ready(); }
  void Close() { m_key.Clear(); }

  // Writes n + 28 bytes to pOut, with no associated data. Every block gets a nonce of its own,
  // the first GCM_NONCE_BYTES of pOut.
  bool Seal(const uint8_t* pIn, size_t n, uint8_t* pOut);
  // Opens a sealed block of n >= 28 bytes whose tag covers nAad bytes of associated data
  // (pAad may be null when nAad is 0); true, with the plaintext, only when the tag verifies
  // (plain is empty otherwise).
  bool Open(const uint8_t* pIn, size_t n, const uint8_t* pAad, size_t nAad, SecretBytes& plain);

 private:
  GcmKey m_key;
};

}  // namespace mosfact
