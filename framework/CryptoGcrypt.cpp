// The primitives on libgcrypt, with handles borrowed from GcryptHandles.
#include "framework/Crypto.h"
#include "framework/GcryptHandles.h"
#include "framework/SecretBytes.h"

namespace mosfact {

bool HmacSha256(const void* pKey, size_t nKey, const void* pMessage, size_t nMessage, uint8_t* pMac) {
  HmacHandle mac;
  // Goes in as the room in pMac and comes back as the bytes written, which the last check
  // compares.
  size_t nOut = HMAC_SHA256_BYTES;
  return mac.Get() && gcry_mac_setkey(mac.Get(), pKey, nKey) == 0 &&
         gcry_mac_write(mac.Get(), pMessage, nMessage) == 0 &&
         gcry_mac_read(mac.Get(), pMac, &nOut) == 0 && nOut == HMAC_SHA256_BYTES;
}

namespace {

// A fresh message under the handle's key: its nonce and associated data.
bool Start(gcry_cipher_hd_t h, const uint8_t* pNonce, const uint8_t* pAad, size_t nAad) {
  // The reset drops the previous message's state but keeps the key. Associated data has to go in
  // before any text; with nAad 0 the call is skipped, so pAad may be null.
  return gcry_cipher_reset(h) == 0 && gcry_cipher_setiv(h, pNonce, GCM_NONCE_BYTES) == 0 &&
         (nAad == 0 || gcry_cipher_authenticate(h, pAad, nAad) == 0);
}

}  // namespace

bool GcmKey::Seal(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn,
                  size_t n, uint8_t* pOut, uint8_t* pTag) {
  gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(m_handle.Get());
  // gcry_cipher_final marks the next encrypt call as the last one, so it comes before it, and the
  // tag is read after it. An empty message skips the encryption and still gets a tag.
  return h && Start(h, pNonce, pAad, nAad) && gcry_cipher_final(h) == 0 &&
         (n == 0 || gcry_cipher_encrypt(h, pOut, n, pIn, n) == 0) &&
         gcry_cipher_gettag(h, pTag, GCM_TAG_BYTES) == 0;
}

bool GcmKey::Open(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn,
                  size_t n, const uint8_t* pTag, uint8_t* pOut) {
  gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(m_handle.Get());
  const bool bOk = h && Start(h, pNonce, pAad, nAad) && gcry_cipher_final(h) == 0 &&
                   (n == 0 || gcry_cipher_decrypt(h, pOut, n, pIn, n) == 0) &&
                   gcry_cipher_checktag(h, pTag, GCM_TAG_BYTES) == 0;
  // Decryption has filled pOut before the tag is checked, so any failure must clear it.
  if (!bOk) Wipe(pOut, n);
  return bOk;
}

}  // namespace mosfact
