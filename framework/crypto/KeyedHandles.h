// AES-256 key handles of the platform, borrowed by the ciphers and given back keyed.
//
// A cipher is made for every packet, and keying a handle (the key schedule and the GHASH tables;
// on Windows a CNG key object) and overwriting it again cost more than sealing the packet. So a
// handle goes back keyed, with a copy of its key beside it, and the next cipher of that key takes
// it as it is. These keys are the ones the process keeps anyway (DerivedKeys). At most
// IDLE_KEYED_HANDLES are kept; the one that must make room, and the key copy beside it, are
// overwritten before the handle is closed.
#pragma once

#include <stdint.h>
#include <string.h>

#include <mutex>

#include "framework/crypto/CryptoSizes.h"
#include "framework/crypto/SecretBytes.h"

namespace mosfact {

enum { IDLE_KEYED_HANDLES = 8 };

// Idle handles of type H (a handle or pointer; H() is none), each with a copy of its key,
// oldest first. Thread-safe. It closes no handle: the caller closes what it answers.
template <class H>
class IdleKeyedHandles {
 public:
  IdleKeyedHandles() = default;
  ~IdleKeyedHandles() {
    for (Idle& idle : m_idle) Wipe(idle.key, sizeof idle.key);
  }
  IdleKeyedHandles(const IdleKeyedHandles&) = delete;
  IdleKeyedHandles& operator=(const IdleKeyedHandles&) = delete;

  // The newest idle handle keyed with pKey (*pbKeyed true), else the oldest idle one, to be
  // keyed anew (false), else none. Every key is compared in full, in constant time.
  H Take(const uint8_t* pKey, bool* pbKeyed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *pbKeyed = false;
    if (m_nCount == 0) return H();
    int nTaken = 0;
    for (int k = 0; k < m_nCount; ++k) {
      if (!SameBytes(m_idle[k].key, pKey, AES256_KEY_BYTES)) continue;
      nTaken = k;
      *pbKeyed = true;
    }
    const H h = m_idle[nTaken].h;
    for (int k = nTaken; k + 1 < m_nCount; ++k) m_idle[k] = m_idle[k + 1];
    Forget(m_idle[--m_nCount]);
    return h;
  }

  // Keeps h, keyed with pKey, as the newest; answers the handle that made room for it (its key
  // copy already overwritten), or none.
  H Keep(H h, const uint8_t* pKey) {
    std::lock_guard<std::mutex> lock(m_mutex);
    H hOut = H();
    if (m_nCount == IDLE_KEYED_HANDLES) {
      hOut = m_idle[0].h;
      for (int k = 0; k + 1 < m_nCount; ++k) m_idle[k] = m_idle[k + 1];
      Forget(m_idle[--m_nCount]);
    }
    m_idle[m_nCount].h = h;
    memcpy(m_idle[m_nCount].key, pKey, AES256_KEY_BYTES);
    ++m_nCount;
    return hOut;
  }

 private:
  struct Idle {
    H h;
    uint8_t key[AES256_KEY_BYTES];
  };
  // An unused slot holds no handle and no key.
  static void Forget(Idle& idle) {
    idle.h = H();
    Wipe(idle.key, sizeof idle.key);
  }

  std::mutex m_mutex;
  Idle m_idle[IDLE_KEYED_HANDLES] = {};
  int m_nCount = 0;
};

// A handle of Kind keyed with one key, borrowed between Open and Close (or the destructor). Kind
// gives the platform's side:
//   typedef ... Handle;                           a handle or pointer; Handle() is none
//   static Handle Make();                         a new handle without a key, or none
//   static bool SetKey(Handle, const uint8_t*);   keys it with AES256_KEY_BYTES, replacing any key
//   static void Destroy(Handle);                  overwrites what it holds and closes it
template <class Kind>
class KeyedHandle {
 public:
  using Handle = typename Kind::Handle;

  KeyedHandle() = default;
  ~KeyedHandle() { Close(); }
  KeyedHandle(const KeyedHandle&) = delete;
  KeyedHandle& operator=(const KeyedHandle&) = delete;

  // Borrows a handle keyed with the AES256_KEY_BYTES of pKey (the caller wipes its copy): an idle
  // one that holds that key already, else one keyed now. False, and no handle, when the platform
  // cannot give one or refuses the key.
  bool Open(const uint8_t* pKey) {
    Close();
    bool bKeyed = false;
    Handle h = Idle().Take(pKey, &bKeyed);
    if (!h) h = Kind::Make();
    if (!h) return false;
    if (!bKeyed && !Kind::SetKey(h, pKey)) {
      Kind::Destroy(h);
      return false;
    }
    m_h = h;
    memcpy(m_key, pKey, sizeof m_key);
    return true;
  }

  // Gives the handle back keyed; closes the idle one that makes room.
  void Close() {
    if (!m_h) return;
    const Handle hOut = Idle().Keep(m_h, m_key);
    Wipe(m_key, sizeof m_key);
    m_h = Handle();
    if (hOut) Kind::Destroy(hOut);
  }

  Handle Get() const { return m_h; }

 private:
  // Made on first use and never destroyed: a cipher may give a handle back during process exit.
  static IdleKeyedHandles<Handle>& Idle() {
    static IdleKeyedHandles<Handle>* pIdle = new IdleKeyedHandles<Handle>;
    return *pIdle;
  }

  Handle m_h = Handle();
  uint8_t m_key[AES256_KEY_BYTES] = {};  // the handle's key, while borrowed
};

}  // namespace mosfact
