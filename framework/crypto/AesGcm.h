// The wire form of the framework's ciphers: a 12-byte nonce, the AES-256-GCM ciphertext, the
// 16-byte tag. Keys are HMAC-SHA256(key text, label). A request is sealed without associated
// data; a reply with the nonce of the request it answers. Built on the platform's primitives
// (Crypto.h), so both targets write the same bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/crypto/Crypto.h"
#include "framework/crypto/DerivedKeys.h"
#include "framework/crypto/SecretBytes.h"

namespace mosfact {

// HMAC-SHA256(the key text's bytes up to its terminator, label) into pKey (32 bytes); false
// when there is no key text or the platform refuses.
bool DeriveKey(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey);
// The same on hmac, keyed anew with the key text (and left so).
bool DeriveKey(HmacKey& hmac, const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey);

// One key, borrowed from the table of derived keys and then used for any number of blocks;
// given back when the context is closed (Close, a key that cannot be had, the destructor).
class GcmContext {
 public:
  // Borrows the key DeriveKey(key text, label) from keys, which must outlive the context; false,
  // and no key, when it cannot be had.
  bool SetKey(DerivedKeys& keys, const char* lpszKeyText, const char* lpszLabel) {
    return keys.Borrow(lpszKeyText, lpszLabel, m_lease);
  }
  bool Keyed() const { return m_lease.Held(); }
  void Close() { m_lease.End(); }

  // Writes n + 28 bytes to pOut, with no associated data. Every block gets a nonce of its own,
  // the first GCM_NONCE_BYTES of pOut.
  bool Seal(const uint8_t* pIn, size_t n, uint8_t* pOut);
  // Opens a sealed block of n >= 28 bytes whose tag covers nAad bytes of associated data
  // (pAad may be null when nAad is 0); true, with the plaintext, only when the tag verifies
  // (plain is empty otherwise).
  bool Open(const uint8_t* pIn, size_t n, const uint8_t* pAad, size_t nAad, SecretBytes& plain);

 private:
  DerivedKeys::Lease m_lease;
};

}  // namespace mosfact
