// The ciphers of the exchange: AES-256-GCM with keys derived from the account's key text,
// HMAC-SHA256(key text, "request") for request bodies and HMAC-SHA256(key text, "reply") for
// reply bodies. Sealed form: a 12-byte nonce, the ciphertext, a 16-byte tag. A request carries
// no associated data; a reply carries the nonce of the request it answers, so that it opens for
// that request alone. Built on the framework's primitives of the platform (libgcrypt on Linux,
// the system's CNG on Windows), which its tests hold to the published vectors.
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "framework/crypto/SecretBytes.h"

namespace authsrv {

using CipherKey = std::array<uint8_t, 32>;

enum { kNonceBytes = 12, kTagBytes = 16, kSealOverhead = kNonceBytes + kTagBytes };

// Whether the platform's primitives can be had; every function below fails while they cannot.
bool InitCrypto();

// "Hex:" followed by the 32 upper-case hex digits of the login key: what the client uses.
std::string KeyText(const std::array<uint8_t, 16>& loginKey);

CipherKey DeriveKey(const std::string& keyText, const char* label);

using Mac = std::array<uint8_t, 32>;

// Compares in time that does not depend on where the bytes differ.
using mosfact::SameBytes;

// Bytes for keys, from the system's strong generator. A process that cannot draw on it stops:
// it could keep no secret.
void RandomBytes(uint8_t* pOut, size_t n);

// Encrypts under a fresh nonce; the tag also covers nAad bytes of associated data. Empty when
// the platform refuses.
std::vector<uint8_t> Seal(const CipherKey& key, const std::vector<uint8_t>& plaintext,
                          const uint8_t* pAad = nullptr, size_t nAad = 0);

// The plaintext, or nothing when the input is shorter than the overhead or the tag does not
// verify (the wrong key or associated data, or bytes changed on the way).
std::optional<std::vector<uint8_t>> Open(const CipherKey& key, const uint8_t* pSealed, size_t nSealed,
                                         const uint8_t* pAad = nullptr, size_t nAad = 0);

}  // namespace authsrv
