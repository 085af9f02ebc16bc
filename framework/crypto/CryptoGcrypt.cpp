// The primitives on libgcrypt. Its handles are opened for a key and closed with it, keyed with
// zeros first: nothing made from the key outlives them (libgcrypt's close zeroises as well).
#include <gcrypt.h>
#include <stdarg.h>
#include <stdio.h>

#include <new>

#include "framework/crypto/Crypto.h"
#include "framework/crypto/SecretBytes.h"

namespace mosfact {
namespace {

const unsigned char kZeroKey[AES256_KEY_BYTES] = {0};

// libgcrypt's notes (on Windows its entropy gatherer prints one about disk statistics into the
// host's console) are not the host's business; warnings and errors still reach standard error.
void LogGcryptProblems(void*, int nLevel, const char* lpszFormat, va_list args) {
  if (nLevel >= GCRY_LOG_WARN && nLevel <= GCRY_LOG_BUG) vfprintf(stderr, lpszFormat, args);
}

}  // namespace

// libgcrypt set up for the framework, once per process.
bool CryptoReady() {
  static const bool bReady = [] {
    gcry_set_log_handler(LogGcryptProblems, nullptr);
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return bReady;
}

// An HMAC handle keyed for as long as the key lives; a reset starts a message and keeps the key.
struct HmacKey::State {
  gcry_mac_hd_t h = nullptr;
  bool bMessage = false;  // begun and not finished
  ~State() {
    if (!h) return;
    gcry_mac_setkey(h, kZeroKey, sizeof kZeroKey);  // replaces the inner and outer states
    gcry_mac_close(h);
  }
};

HmacKey::~HmacKey() { Clear(); }

// A handle already open is keyed anew: opening one costs 2.3 us, an HMAC of a key text 0.5 us.
bool HmacKey::Set(const void* pKey, size_t nKey) {
  if (!m_pState) {
    if (!CryptoReady()) return false;
    m_pState = new (std::nothrow) State;
    if (!m_pState) return false;
    if (gcry_mac_open(&m_pState->h, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0) m_pState->h = nullptr;
  }
  m_pState->bMessage = false;
  if (m_pState->h && gcry_mac_setkey(m_pState->h, pKey, nKey) == 0) return true;
  Clear();
  return false;
}

void HmacKey::Clear() {
  delete m_pState;
  m_pState = nullptr;
}

bool HmacKey::Begin() {
  if (!m_pState) return false;
  m_pState->bMessage = gcry_mac_reset(m_pState->h) == 0;
  return m_pState->bMessage;
}

bool HmacKey::Add(const void* p, size_t n) {
  return m_pState && m_pState->bMessage && (n == 0 || gcry_mac_write(m_pState->h, p, n) == 0);
}

bool HmacKey::Finish(uint8_t* pMac) {
  if (!m_pState || !m_pState->bMessage) return false;
  m_pState->bMessage = false;
  size_t nOut = HMAC_SHA256_BYTES;
  return gcry_mac_read(m_pState->h, pMac, &nOut) == 0 && nOut == HMAC_SHA256_BYTES;
}

// A GcmKey's object here is a gcry_cipher_hd_t.
void* GcmKey::MakeObject() {
  gcry_cipher_hd_t h = nullptr;
  if (!CryptoReady() || gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0)
    return nullptr;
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

bool GcmKey::Seal(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
                  uint8_t* pOut, uint8_t* pTag) {
  gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(m_hObject);
  return h && Start(h, pNonce, pAad, nAad) && gcry_cipher_final(h) == 0 &&
         (n == 0 || gcry_cipher_encrypt(h, pOut, n, pIn, n) == 0) &&
         gcry_cipher_gettag(h, pTag, GCM_TAG_BYTES) == 0;
}

bool GcmKey::Open(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
                  const uint8_t* pTag, uint8_t* pOut) {
  gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(m_hObject);
  const bool bOk = h && Start(h, pNonce, pAad, nAad) && gcry_cipher_final(h) == 0 &&
                   (n == 0 || gcry_cipher_decrypt(h, pOut, n, pIn, n) == 0) &&
                   gcry_cipher_checktag(h, pTag, GCM_TAG_BYTES) == 0;
  if (!bOk) Wipe(pOut, n);
  return bOk;
}

}  // namespace mosfact
