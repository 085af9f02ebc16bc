/*
 * Makes and opens sealed test blocks, with keys derived by HMAC-SHA256. SealBlock writes nonce,
 * ciphertext and tag into one buffer, and OpenBlock takes apart blocks sealed without associated
 * data. A failure in deriving or sealing is recorded as a test failure and a buffer still comes
 * back, while OpenBlock just returns false.
 */
#include "GcmBlocks.h"

#include <gtest/gtest.h>
#include <string.h>

#include "framework/crypto/Crypto.h"

namespace fwtest {

using namespace mosfact;

Bytes Hex(const char* lpszHex) {
  Bytes out;
  // Two digits make one byte, so "0aff" gives 0x0a and 0xff; an odd last digit is dropped.
  for (size_t k = 0; lpszHex[k] && lpszHex[k + 1]; k += 2) {
    out.push_back(static_cast<unsigned char>(std::stoi(std::string(lpszHex + k, 2), nullptr, 16)));
  }
  return out;
}

Bytes DerivedKey(const std::string& strKeyText, const char* lpszLabel) {
  Bytes key(HMAC_SHA256_BYTES);
  EXPECT_TRUE(HmacSha256(strKeyText.data(), strKeyText.size(), lpszLabel, strlen(lpszLabel), key.data()));
  return key;
}

Bytes SealBlock(const Bytes& key, const Bytes& nonce, const Bytes& plain, const Bytes& aad) {
  GcmKey gcm;
  Bytes out = nonce;
  out.resize(GCM_NONCE_BYTES + plain.size() + GCM_TAG_BYTES);
  const bool bSealed = key.size() == AES256_KEY_BYTES && nonce.size() == GCM_NONCE_BYTES &&
                       gcm.Set(key.data()) &&
                       gcm.Seal(nonce.data(), aad.data(), aad.size(), plain.data(), plain.size(),
                                out.data() + GCM_NONCE_BYTES, out.data() + GCM_NONCE_BYTES + plain.size());
  EXPECT_TRUE(bSealed);
  return out;
}

bool OpenBlock(const Bytes& key, const Bytes& sealed, Bytes& plain) {
  plain.clear();
  if (key.size() != AES256_KEY_BYTES || sealed.size() < GCM_NONCE_BYTES + GCM_TAG_BYTES) return false;
  GcmKey gcm;
  const size_t nBody = sealed.size() - GCM_NONCE_BYTES - GCM_TAG_BYTES;
  Bytes body(nBody);
  if (!gcm.Set(key.data()) || !gcm.Open(sealed.data(), nullptr, 0, sealed.data() + GCM_NONCE_BYTES, nBody,
                                        sealed.data() + GCM_NONCE_BYTES + nBody, body.data()))
    return false;
  // Copied only once the tag has verified, so after a failure plain stays empty.
  plain = body;
  return true;
}

}  // namespace fwtest
