// The primitives on the system's CNG (bcrypt.dll). The key and hash objects live in buffers of
// ours (Windows 7 wants them from the caller), which are wiped once CNG has let them go.
#include <windows.h>
#include <bcrypt.h>

#include <memory>
#include <new>

#include "framework/crypto/Crypto.h"
#include "framework/crypto/SecretBytes.h"

namespace mosfact {
namespace {

// One provider of each kind for the process, with the size of the objects it makes.
struct Providers {
  BCRYPT_ALG_HANDLE hAes;   // AES in GCM chaining mode
  BCRYPT_ALG_HANDLE hHmac;  // SHA-256, for HMAC
  ULONG nKeyObject;
  ULONG nHashObject;
};

bool Ok(NTSTATUS status) { return BCRYPT_SUCCESS(status); }

// CNG takes its input through non-const pointers; it does not write to them.
PUCHAR In(const void* p) { return static_cast<PUCHAR>(const_cast<void*>(p)); }

bool FitsUlong(size_t n) { return n == static_cast<ULONG>(n); }

// The provider, in the chaining mode when one is named; null when CNG refuses.
BCRYPT_ALG_HANDLE OpenProvider(LPCWSTR lpszAlgorithm, ULONG dwFlags, const wchar_t* lpszMode,
                               size_t nModeBytes, ULONG& nObject) {
  BCRYPT_ALG_HANDLE h = nullptr;
  if (!Ok(BCryptOpenAlgorithmProvider(&h, lpszAlgorithm, nullptr, dwFlags))) return nullptr;
  ULONG nGot = 0;
  const bool bOk =
      (!lpszMode ||
       Ok(BCryptSetProperty(h, BCRYPT_CHAINING_MODE, In(lpszMode), static_cast<ULONG>(nModeBytes), 0))) &&
      Ok(BCryptGetProperty(h, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&nObject), sizeof nObject, &nGot,
                           0)) &&
      nGot == sizeof nObject;
  if (bOk) return h;
  BCryptCloseAlgorithmProvider(h, 0);
  return nullptr;
}

// Opened on first use (C++ makes that first fill thread-safe) and never closed: a cipher may be
// released, and destroy its key, during process exit. The struct has nothing to destroy, so no
// exit handler touches it.
const Providers& ThePlatform() {
  static const Providers kProviders = [] {
    Providers p = {};
    p.hAes = OpenProvider(BCRYPT_AES_ALGORITHM, 0, BCRYPT_CHAIN_MODE_GCM, sizeof BCRYPT_CHAIN_MODE_GCM,
                          p.nKeyObject);
    p.hHmac = OpenProvider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG, nullptr, 0, p.nHashObject);
    return p;
  }();
  return kProviders;
}

// One message through BCryptEncrypt or BCryptDecrypt (the same parameters), which writes the tag
// or checks it. Given no output buffer those only report the output size and make or check no
// tag, so an empty message gets a buffer of one byte, left untouched.
bool RunGcm(decltype(&BCryptEncrypt) pfnRun, BCRYPT_KEY_HANDLE hKey, const uint8_t* pNonce,
            const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n, uint8_t* pOut,
            const uint8_t* pTag) {
  if (!FitsUlong(nAad) || !FitsUlong(n)) return false;
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  BCRYPT_INIT_AUTH_MODE_INFO(info);
  info.pbNonce = In(pNonce);
  info.cbNonce = GCM_NONCE_BYTES;
  info.pbAuthData = nAad > 0 ? In(pAad) : nullptr;
  info.cbAuthData = static_cast<ULONG>(nAad);
  info.pbTag = In(pTag);
  info.cbTag = GCM_TAG_BYTES;
  uint8_t empty = 0;
  ULONG nDone = 0;
  return Ok(pfnRun(hKey, n > 0 ? In(pIn) : &empty, static_cast<ULONG>(n), &info, nullptr, 0,
                   n > 0 ? pOut : &empty, static_cast<ULONG>(n), &nDone, 0)) &&
         nDone == n;
}

}  // namespace

bool CryptoReady() {
  const Providers& platform = ThePlatform();
  return platform.hAes && platform.hHmac;
}

// A hash object keyed once and given no message, which each message duplicates (Windows 7 has
// no reusable hash objects). Both live in buffers of ours, wiped once CNG has let them go.
struct HmacKey::State {
  BCRYPT_HASH_HANDLE hKeyed = nullptr;
  BCRYPT_HASH_HANDLE hMessage = nullptr;
  SecretBytes keyed, message;
  ~State() {
    EndMessage();
    if (hKeyed) BCryptDestroyHash(hKeyed);
  }
  void EndMessage() {
    if (hMessage) BCryptDestroyHash(hMessage);
    hMessage = nullptr;
    Wipe(message.Data(), message.Size());
  }
};

HmacKey::~HmacKey() { Clear(); }

bool HmacKey::Set(const void* pKey, size_t nKey) {
  Clear();
  const Providers& platform = ThePlatform();
  if (!platform.hHmac || !FitsUlong(nKey)) return false;
  m_pState = new (std::nothrow) State;
  if (!m_pState) return false;
  m_pState->keyed.Resize(platform.nHashObject);
  m_pState->message.Resize(platform.nHashObject);
  if (Ok(BCryptCreateHash(platform.hHmac, &m_pState->hKeyed, m_pState->keyed.Data(), platform.nHashObject,
                          In(pKey), static_cast<ULONG>(nKey), 0)))
    return true;
  m_pState->hKeyed = nullptr;
  Clear();
  return false;
}

void HmacKey::Clear() {
  delete m_pState;
  m_pState = nullptr;
}

bool HmacKey::Begin() {
  if (!m_pState) return false;
  m_pState->EndMessage();
  if (Ok(BCryptDuplicateHash(m_pState->hKeyed, &m_pState->hMessage, m_pState->message.Data(),
                             static_cast<ULONG>(m_pState->message.Size()), 0)))
    return true;
  m_pState->hMessage = nullptr;
  return false;
}

bool HmacKey::Add(const void* p, size_t n) {
  if (!m_pState || !m_pState->hMessage || !FitsUlong(n)) return false;
  return n == 0 || Ok(BCryptHashData(m_pState->hMessage, In(p), static_cast<ULONG>(n), 0));
}

bool HmacKey::Finish(uint8_t* pMac) {
  if (!m_pState || !m_pState->hMessage) return false;
  const bool bOk = Ok(BCryptFinishHash(m_pState->hMessage, pMac, HMAC_SHA256_BYTES, 0));
  m_pState->EndMessage();
  return bOk;
}

namespace {

// A CNG key object: the key handle and the buffer of ours that holds its key schedule.
struct KeyObject {
  BCRYPT_KEY_HANDLE hKey = nullptr;
  SecretBytes object;
  ~KeyObject() { DestroyKey(); }
  // The buffer is wiped once CNG has let it go.
  void DestroyKey() {
    if (hKey) BCryptDestroyKey(hKey);
    hKey = nullptr;
    Wipe(object.Data(), object.Size());
  }
};

KeyObject* ObjectOf(void* hObject) { return static_cast<KeyObject*>(hObject); }

}  // namespace

// A GcmKey's object here is a KeyObject.
void* GcmKey::MakeObject() {
  const Providers& platform = ThePlatform();
  if (!platform.hAes) return nullptr;
  std::unique_ptr<KeyObject> pKey(new (std::nothrow) KeyObject);
  if (pKey) pKey->object.Resize(platform.nKeyObject);
  return pKey.release();
}

// A key object cannot be keyed again: the old one goes and a new one takes its buffer.
bool GcmKey::SetObjectKey(void* hObject, const uint8_t* pKey) {
  KeyObject* p = ObjectOf(hObject);
  p->DestroyKey();
  BCRYPT_KEY_HANDLE hKey = nullptr;
  if (!Ok(BCryptGenerateSymmetricKey(ThePlatform().hAes, &hKey, p->object.Data(),
                                     static_cast<ULONG>(p->object.Size()), In(pKey), AES256_KEY_BYTES, 0)))
    return false;
  p->hKey = hKey;
  return true;
}

void GcmKey::DestroyObject(void* hObject) { delete ObjectOf(hObject); }

bool GcmKey::Seal(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
                  uint8_t* pOut, uint8_t* pTag) {
  return m_hObject &&
         RunGcm(BCryptEncrypt, ObjectOf(m_hObject)->hKey, pNonce, pAad, nAad, pIn, n, pOut, pTag);
}

bool GcmKey::Open(const uint8_t* pNonce, const uint8_t* pAad, size_t nAad, const uint8_t* pIn, size_t n,
                  const uint8_t* pTag, uint8_t* pOut) {
  const bool bOk =
      m_hObject && RunGcm(BCryptDecrypt, ObjectOf(m_hObject)->hKey, pNonce, pAad, nAad, pIn, n, pOut, pTag);
  if (!bOk) Wipe(pOut, n);  // CNG may have written the plaintext before it found the tag wrong
  return bOk;
}

}  // namespace mosfact
