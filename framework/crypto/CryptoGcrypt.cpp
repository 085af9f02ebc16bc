// The primitives on libgcrypt, with HMAC handles borrowed from GcryptHandles; a GCM key's handle
// is opened for it and closed with it.
#include <new>

#include "framework/crypto/Crypto.h"
#include "framework/crypto/GcryptHandles.h"
#include "framework/crypto/SecretBytes.h"

namespace mosfact {

bool CryptoReady() { return GcryptReady(); }

// A borrowed handle keyed for as long as the key lives; a reset starts a message and keeps the key.
struct HmacKey::State {
  HmacHandle mac;
  bool bMessage = false;  // begun and not finished
};

HmacKey::~HmacKey() { Clear(); }

bool HmacKey::Set(const void* pKey, size_t nKey) {
  Clear();
  m_pState = new (std::nothrow) State;
  if (m_pState && m_pState->mac.Get() && gcry_mac_setkey(m_pState->mac.Get(), pKey, nKey) == 0) return true;
  Clear();
  return false;
}

void HmacKey::Clear() {
  delete m_pState;  // the handle goes back with its key overwritten
  m_pState = nullptr;
}

bool HmacKey::Begin() {
  if (!m_pState) return false;
  m_pState->bMessage = gcry_mac_reset(m_pState->mac.Get()) == 0;
  return m_pState->bMessage;
}

bool HmacKey::Add(const void* p, size_t n) {
  return m_pState && m_pState->bMessage && (n == 0 || gcry_mac_write(m_pState->mac.Get(), p, n) == 0);
}

bool HmacKey::Finish(uint8_t* pMac) {
  if (!m_pState || !m_pState->bMessage) return false;
  m_pState->bMessage = false;
  size_t nOut = HMAC_SHA256_BYTES;
  return gcry_mac_read(m_pState->mac.Get(), pMac, &nOut) == 0 && nOut == HMAC_SHA256_BYTES;
}

namespace {

const unsigned char kZeroKey[AES256_KEY_BYTES] = {0};

}  // namespace

// A GcmKey's object here is a gcry_cipher_hd_t.
void* GcmKey::MakeObject() {
  gcry_cipher_hd_t h = nullptr;
  if (!GcryptReady() || gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) return nullptr;
  return h;
}

bool GcmKey::SetObjectKey(void* hObject, const uint8_t* pKey) {
  return gcry_cipher_setkey(static_cast<gcry_cipher_hd_t>(hObject), pKey, AES256_KEY_BYTES) == 0;
}

// Overwrites the key schedule and the GHASH key derived from it, then closes the handle.
void GcmKey::DestroyObject(void* hObject) {
  gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(hObject);
  gcry_cipher_setkey(h, kZeroKey, sizeof kZeroKey);
  gcry_cipher_reset(h);
  gcry_cipher_close(h);
}

namespace {

// A fresh message under the handle's key: its nonce and associated data.
bool Start(gcry_cipher_hd_t h, const uint8_t* pNonce, const uint8_t* pAad, size_t nAad) {
  return gcry_cipher_reset(h) == 0 && gcry_cipher_setiv(h, pNonce, GCM_NONCE_BYTES) == 0 &&
         (nAad == 0 || gcry_cipher_authenticate(h, pAad, nAad) == 0);
}

}  // namespace

bool GcmKey::Seal(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn,
                  size_t n, uint8_t* pOut, uint8_t* pTag) {
  gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(m_hObject);
  return h && Start(h, pNonce, pAad, nAad) && gcry_cipher_final(h) == 0 &&
         (n == 0 || gcry_cipher_encrypt(h, pOut, n, pIn, n) == 0) &&
         gcry_cipher_gettag(h, pTag, GCM_TAG_BYTES) == 0;
}

bool GcmKey::Open(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn,
                  size_t n, const uint8_t* pTag, uint8_t* pOut) {
  gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(m_hObject);
  const bool bOk = h && Start(h, pNonce, pAad, nAad) && gcry_cipher_final(h) == 0 &&
                   (n == 0 || gcry_cipher_decrypt(h, pOut, n, pIn, n) == 0) &&
                   gcry_cipher_checktag(h, pTag, GCM_TAG_BYTES) == 0;
  if (!bOk) Wipe(pOut, n);
  return bOk;
}

}  // namespace mosfact
