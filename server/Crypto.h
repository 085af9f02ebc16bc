// The ciphers of the exchange: AES-256-GCM with keys derived from the account's key text,
// HMAC-SHA256(key text, "request") for request bodies and HMAC-SHA256(key text, "reply") for
// reply bodies. Sealed form: a 12-byte nonce, the ciphertext, a 16-byte tag. A request carries
// no associated data; a reply carries the nonce of the request it answers, so that it opens for
// that request alone.
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace authsrv {

using CipherKey = std::array<uint8_t, 32>;

enum { kNonceBytes = 12, kTagBytes = 16, kSealOverhead = kNonceBytes + kTagBytes };

// Readies libgcrypt once per process; true when it is usable. Every function below calls it.
bool InitCrypto();

// "Hex:" followed by the 32 upper-case hex digits of the login key: what the client uses.
std::string KeyText(const std::array<uint8_t, 16>& loginKey);

CipherKey DeriveKey(const std::string& keyText, const char* label);

using Mac = std::array<uint8_t, 32>;

// HMAC-SHA256 of the message under the key.
Mac HmacSha256(const uint8_t* pKey, size_t nKey, const std::string& message);

// Compares in time that does not depend on where the bytes differ.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n);

// Bytes for keys (libgcrypt's strong random generator).
void RandomBytes(uint8_t* pOut, size_t n);

// Encrypts under a fresh nonce (libgcrypt's nonce generator); the tag also covers nAad bytes
// of associated data.
std::vector<uint8_t> Seal(const CipherKey& key, const std::vector<uint8_t>& plaintext,
                          const uint8_t* pAad = nullptr, size_t nAad = 0);

// The plaintext, or nothing when the input is shorter than the overhead or the tag does not
// verify (the wrong key or associated data, or bytes changed on the way).
std::optional<std::vector<uint8_t>> Open(const CipherKey& key, const uint8_t* pSealed, size_t nSealed,
                                         const uint8_t* pAad = nullptr, size_t nAad = 0);

}  // namespace authsrv
