// AES-256-GCM through libgcrypt, in the wire form of the framework's ciphers: a 12-byte random
// nonce, the ciphertext, the 16-byte tag. Keys are HMAC-SHA256(key text, label).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mosfact {

enum { AES_KEY_BYTES = 32 };

// HMAC-SHA256 with the key text's bytes (up to its terminator) as key and the label as message.
bool DeriveKey(const char* lpszKeyText, const char* lpszLabel, uint8_t (&key)[AES_KEY_BYTES]);
// Writes n + 28 bytes to pOut.
bool GcmSeal(const uint8_t (&key)[AES_KEY_BYTES], const uint8_t* pIn, size_t n, uint8_t* pOut);
// Opens a sealed block of n >= 28 bytes; true, with the plaintext, only when the tag verifies.
bool GcmOpen(const uint8_t (&key)[AES_KEY_BYTES], const uint8_t* pIn, size_t n,
             std::vector<uint8_t>& plain);

}  // namespace mosfact
