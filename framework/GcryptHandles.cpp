#include "framework/GcryptHandles.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <vector>

#include "framework/SecretBytes.h"

namespace mosfact {
namespace {

enum { IDLE_HANDLES_KEPT = 8, ZERO_KEY_BYTES = 32 };

const unsigned char kZeroKey[ZERO_KEY_BYTES] = {0};

// Idle handles of one kind. Made on first use and never destroyed: a cipher may give a handle
// back during process exit.
template <class H>
class IdleHandles {
 public:
  static IdleHandles& Of() {
    static IdleHandles* pIdle = new IdleHandles;
    return *pIdle;
  }
  H Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handles.empty()) return nullptr;
    H h = m_handles.back();
    m_handles.pop_back();
    return h;
  }
  // False when enough are kept: the caller closes the handle.
  bool Keep(H h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handles.size() >= IDLE_HANDLES_KEPT) return false;
    m_handles.push_back(h);
    return true;
  }

 private:
  IdleHandles() { m_handles.reserve(IDLE_HANDLES_KEPT); }
  std::mutex m_mutex;
  std::vector<H> m_handles;
};

// Idle AES-GCM handles, each with a copy of its key; oldest first. Made on first use and never
// destroyed, like IdleHandles.
class IdleGcmHandles {
 public:
  static IdleGcmHandles& Of() {
    static IdleGcmHandles* pIdle = new IdleGcmHandles;
    return *pIdle;
  }
  // The newest idle handle keyed with pKey (*pbKeyed true), else the oldest idle one (false),
  // else null.
  gcry_cipher_hd_t Take(const uint8_t* pKey, bool* pbKeyed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *pbKeyed = false;
    if (m_nCount == 0) return nullptr;
    int nTaken = 0;
    for (int k = m_nCount - 1; k >= 0; --k) {
      if (!SameBytes(m_idle[k].key, pKey, GCM_HANDLE_KEY_BYTES)) continue;
      nTaken = k;
      *pbKeyed = true;
      break;
    }
    const gcry_cipher_hd_t h = m_idle[nTaken].h;
    for (int k = nTaken; k + 1 < m_nCount; ++k) m_idle[k] = m_idle[k + 1];
    Forget(m_idle[--m_nCount]);
    return h;
  }
  // Keeps h keyed with pKey as the newest; returns the handle that made room for it (its key
  // copy already overwritten), or null.
  gcry_cipher_hd_t Keep(gcry_cipher_hd_t h, const uint8_t* pKey) {
    std::lock_guard<std::mutex> lock(m_mutex);
    gcry_cipher_hd_t hOut = nullptr;
    if (m_nCount == IDLE_HANDLES_KEPT) {
      hOut = m_idle[0].h;
      for (int k = 0; k + 1 < m_nCount; ++k) m_idle[k] = m_idle[k + 1];
      --m_nCount;
    }
    m_idle[m_nCount].h = h;
    memcpy(m_idle[m_nCount].key, pKey, GCM_HANDLE_KEY_BYTES);
    ++m_nCount;
    return hOut;
  }

 private:
  struct Idle {
    gcry_cipher_hd_t h;
    uint8_t key[GCM_HANDLE_KEY_BYTES];
  };
  IdleGcmHandles() = default;
  // An unused slot holds no handle and no key.
  static void Forget(Idle& idle) {
    idle.h = nullptr;
    Wipe(idle.key, sizeof idle.key);
  }

  std::mutex m_mutex;
  Idle m_idle[IDLE_HANDLES_KEPT] = {};
  int m_nCount = 0;
};

// Overwrites the key schedule and the GHASH key derived from it, then closes the handle.
void WipeAndClose(gcry_cipher_hd_t h) {
  gcry_cipher_setkey(h, kZeroKey, sizeof kZeroKey);
  gcry_cipher_reset(h);
  gcry_cipher_close(h);
}

// libgcrypt's notes (on Windows its entropy gatherer prints one about disk statistics into the
// host's console) are not the host's business; warnings and errors still reach standard error.
void LogGcryptProblems(void*, int nLevel, const char* lpszFormat, va_list args) {
  if (nLevel >= GCRY_LOG_WARN && nLevel <= GCRY_LOG_BUG) vfprintf(stderr, lpszFormat, args);
}

}  // namespace

bool GcryptReady() {
  static const bool bReady = [] {
    gcry_set_log_handler(LogGcryptProblems, nullptr);
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return bReady;
}

bool GcmHandle::Open(const uint8_t* pKey) {
  Close();
  if (!GcryptReady()) return false;
  bool bKeyed = false;
  m_h = IdleGcmHandles::Of().Take(pKey, &bKeyed);
  if (!m_h && gcry_cipher_open(&m_h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) m_h = nullptr;
  if (!m_h) return false;
  if (!bKeyed && gcry_cipher_setkey(m_h, pKey, GCM_HANDLE_KEY_BYTES) != 0) {
    WipeAndClose(m_h);
    m_h = nullptr;
    return false;
  }
  memcpy(m_key, pKey, sizeof m_key);
  return true;
}

void GcmHandle::Close() {
  if (!m_h) return;
  const gcry_cipher_hd_t hOut = IdleGcmHandles::Of().Keep(m_h, m_key);
  Wipe(m_key, sizeof m_key);
  m_h = nullptr;
  if (hOut) WipeAndClose(hOut);
}

HmacHandle::HmacHandle() {
  if (!GcryptReady()) return;
  m_h = IdleHandles<gcry_mac_hd_t>::Of().Take();
  if (!m_h && gcry_mac_open(&m_h, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0) m_h = nullptr;
}

HmacHandle::~HmacHandle() {
  if (!m_h) return;
  // A new key replaces the inner and outer states made from the old one.
  const bool bWiped = gcry_mac_setkey(m_h, kZeroKey, sizeof kZeroKey) == 0;
  if (!bWiped || !IdleHandles<gcry_mac_hd_t>::Of().Keep(m_h)) gcry_mac_close(m_h);
}

}  // namespace mosfact
