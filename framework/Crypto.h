// The cryptographic primitives of the ciphers, from the platform: libgcrypt on Linux
// (CryptoGcrypt.cpp), the system's CNG (bcrypt.dll) on Windows (CryptoCng.cpp). Both give the
// same bytes; the known-answer tests hold each of them to the published vectors.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace mosfact {

enum { AES256_KEY_BYTES = 32, GCM_NONCE_BYTES = 12, GCM_TAG_BYTES = 16, HMAC_SHA256_BYTES = 32 };

// HMAC-SHA256 of the message under the key, into pMac (32 bytes); false when the platform
// refuses. Either pointer may be null when its length is 0.
bool HmacSha256(const void* pKey, size_t nKey, const void* pMessage, size_t nMessage, uint8_t* pMac);

// An AES-256 key for GCM with 12-byte nonces and 16-byte tags. It borrows a platform key
// object keyed with it, which holds the key schedule; Clear (also a new Set, and the destructor)
// gives that object back keyed, for the next key of the same bytes (KeyedHandles.h), which
// overwrites it when it closes it. One thread at a time.
class GcmKey {
 public:
  GcmKey();
  ~GcmKey();
  GcmKey(const GcmKey&) = delete;
  GcmKey& operator=(const GcmKey&) = delete;

  // Takes the 32 key bytes (the caller wipes its copy); false, and no key, when the platform
  // refuses.
  bool Set(const uint8_t* pKey);
  bool Ready() const { return m_pState != nullptr; }
  void Clear();

  // Encrypts n bytes of pIn into pOut (n bytes) and writes the tag over the associated data and
  // the ciphertext into pTag. pAad may be null when nAad is 0, pIn and pOut when n is 0.
  bool Seal(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
            uint8_t* pOut, uint8_t* pTag);
  // Decrypts n bytes of pIn into pOut; true only when pTag verifies. On false pOut holds zeros,
  // never bytes that did not verify.
  bool Open(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
            const uint8_t* pTag, uint8_t* pOut);

 private:
  struct State;  // the platform's key object
  std::unique_ptr<State> m_pState;
};

}  // namespace mosfact
