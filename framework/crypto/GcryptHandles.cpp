#include "framework/crypto/GcryptHandles.h"

#include <stdarg.h>
#include <stdio.h>

#include <mutex>
#include <vector>

#include "framework/crypto/Crypto.h"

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
