// The cryptographic primitives of the ciphers, from the platform: libgcrypt on Linux
// (CryptoGcrypt.cpp), the system's CNG (bcrypt.dll) on Windows (CryptoCng.cpp). Both give the
// same bytes; the known-answer tests hold each of them to the published vectors.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/crypto/CryptoSizes.h"

namespace mosfact {

// Whether the platform's primitives can be had (libgcrypt initialised, the CNG providers open);
// everything below fails while they cannot.
bool CryptoReady();

// HMAC-SHA256 under one key, made once for any number of messages: Begin, Add the message's
// parts in order, Finish. The platform's state made from the key (the inner and outer hashes)
// is overwritten when the key goes (Clear, a new Set, the destructor). One thread at a time.
class HmacKey {
 public:
  HmacKey() = default;
  ~HmacKey();
  HmacKey(const HmacKey&) = delete;
  HmacKey& operator=(const HmacKey&) = delete;

  // Takes nKey bytes of key, of any length (the caller wipes its copy); false, and no key, when
  // the platform refuses. pKey may be null when nKey is 0.
  bool Set(const void* pKey, size_t nKey);
  bool Ready() const { return m_pState != nullptr; }
  void Clear();

  // A new message, dropping any that was not finished; false without a key.
  bool Begin();
  // The next n bytes of the message; p may be null when n is 0.
  bool Add(const void* p, size_t n);
  // The MAC of the message into pMac (HMAC_SHA256_BYTES); the next message needs a Begin.
  bool Finish(uint8_t* pMac);

 private:
  struct State;  // the platform's
  State* m_pState = nullptr;
};

// HMAC-SHA256 of one message under the key, into pMac (32 bytes); false when the platform
// refuses. Either pointer may be null when its length is 0.
bool HmacSha256(const void* pKey, size_t nKey, const void* pMessage, size_t nMessage, uint8_t* pMac);
// The same on hmac, keyed anew with the key (and left so).
bool HmacSha256(HmacKey& hmac, const void* pKey, size_t nKey, const void* pMessage, size_t nMessage,
                uint8_t* pMac);

// An AES-256 key for GCM with 12-byte nonces and 16-byte tags, in a key object of the platform
// that it owns (libgcrypt's cipher handle, CNG's key object; it holds the key schedule): a new
// Set keys the same object anew, Clear (and the destructor) overwrites and closes it. Moving a
// GcmKey moves its object, so a key that many ciphers use can stay keyed where its key is kept
// (DerivedKeys). One thread at a time.
class GcmKey {
 public:
  GcmKey() = default;
  ~GcmKey() { Clear(); }
  GcmKey(GcmKey&& other) noexcept : m_hObject(other.m_hObject) { other.m_hObject = nullptr; }
  GcmKey& operator=(GcmKey&& other) noexcept {
    if (this != &other) {
      Clear();
      m_hObject = other.m_hObject;
      other.m_hObject = nullptr;
    }
    return *this;
  }

  // Takes the 32 key bytes (the caller wipes its copy); false, and no key, when the platform
  // refuses.
  bool Set(const uint8_t* pKey) {
    if (!m_hObject) m_hObject = MakeObject();
    if (m_hObject && SetObjectKey(m_hObject, pKey)) return true;
    Clear();
    return false;
  }
  bool Ready() const { return m_hObject != nullptr; }
  void Clear() {
    if (m_hObject) DestroyObject(m_hObject);
    m_hObject = nullptr;
  }

  // Encrypts n bytes of pIn into pOut (n bytes) and writes the tag over the associated data and
  // the ciphertext into pTag. pAad may be null when nAad is 0, pIn and pOut when n is 0.
  bool Seal(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
            uint8_t* pOut, uint8_t* pTag);
  // Decrypts n bytes of pIn into pOut; true only when pTag verifies. On false pOut holds zeros,
  // never bytes that did not verify.
  bool Open(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
            const uint8_t* pTag, uint8_t* pOut);

 private:
  // The platform's side: a key object without a key (null when none can be had), keyed
  // (replacing any key it holds; false when refused), overwritten and closed.
  static void* MakeObject();
  static bool SetObjectKey(void* hObject, const uint8_t* pKey);
  static void DestroyObject(void* hObject);

  void* m_hObject = nullptr;
};

}  // namespace mosfact
