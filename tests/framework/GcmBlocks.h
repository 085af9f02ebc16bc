// Blocks in the ciphers' wire form (nonce | ciphertext | tag), made and opened by the tests
// with the framework's primitives, which CryptoVectorTest holds to the published vectors.
#pragma once

#include <string>
#include <vector>

namespace fwtest {

using Bytes = std::vector<unsigned char>;

Bytes Hex(const char* lpszHex);

// HMAC-SHA256(key text, label): the key of one direction.
Bytes DerivedKey(const std::string& strKeyText, const char* lpszLabel);
// nonce | AES-256-GCM of plain under key | tag, the tag also over the associated data.
Bytes SealBlock(const Bytes& key, const Bytes& nonce, const Bytes& plain, const Bytes& aad = Bytes());
// The plaintext of such a block; false when it is shorter than 28 bytes or its tag does not
// verify.
bool OpenBlock(const Bytes& key, const Bytes& sealed, Bytes& plain);

}  // namespace fwtest
