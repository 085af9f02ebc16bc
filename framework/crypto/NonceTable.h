// The nonces of the requests the request cipher has sealed, filed by key text, so that the
// reply cipher opens a reply only with the nonce of a request it answers as its associated
// data, only once, and only while no newer request of the key text has been answered. One
// table serves the process (Framework::nonces): every cipher on every thread shares it, so a
// reply opens at any reply cipher of its key text, whichever request cipher sealed its request.
//
// Key texts are never stored: entries are filed under a key id, an HMAC-SHA256 of the key text
// the ciphers make (Cipher.cpp), compared in constant time. Bounds: the PER_KEY newest nonces of a key id,
// none older than MAX_AGE_MS, MAX_ENTRIES in all (the oldest goes first). Expired entries go at the next
// call. Memory the table lets go of is overwritten first (TWipingAllocator).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <list>
#include <unordered_map>

#include "base/Mutex.h"
#include "framework/crypto/Crypto.h"
#include "framework/crypto/WipingAllocator.h"
#include "mosri/Win32Types.h"

namespace mosfact {

class NonceTable {
 public:
  enum { KEY_ID_BYTES = HMAC_SHA256_BYTES, PER_KEY = 8, MAX_AGE_MS = 120000, MAX_ENTRIES = 16384 };
  // Milliseconds, 32 bits, wrapping (GetTickCount, or a test's clock).
  typedef DWORD (*TTickSource)();
  // Tries one nonce; true when the reply opened with it. Refers to the caller's callable (a
  // lambda) for the length of the call, without copying it to the heap as std::function would.
  class TOpens {
   public:
    template <class F>
    TOpens(const F& opens)
        : m_pOpens(&opens), m_pfnCall([](const void* p, const uint8_t* pNonce) {
            return static_cast<bool>((*static_cast<const F*>(p))(pNonce));
          }) {}
    bool operator()(const uint8_t* pNonce) const { return m_pfnCall(m_pOpens, pNonce); }

   private:
    const void* m_pOpens;
    bool (*m_pfnCall)(const void*, const uint8_t*);
  };

  explicit NonceTable(TTickSource pfnNow, IMemorySource& memory = HeapMemory());
  NonceTable(const NonceTable&) = delete;
  NonceTable& operator=(const NonceTable&) = delete;

  // Files the nonce (GCM_NONCE_BYTES) of a request just sealed; false when out of memory.
  bool Record(const uint8_t* pKeyId, const uint8_t* pNonce);
  // Offers the nonces filed under the key id to opens, newest first, until it takes one; that
  // one is used up, and every older one of the key id with it. False when none opens. Runs
  // opens under the table's lock, so two ciphers given the same reply cannot both open it.
  bool UseFirst(const uint8_t* pKeyId, const TOpens& opens);
  // The nonces held, expired ones included until the next call.
  size_t Size() const;

 private:
  struct KeyId {
    uint8_t b[KEY_ID_BYTES];
  };
  struct KeyIdHash {
    size_t operator()(const KeyId& id) const;
  };
  struct KeyIdEqual {
    bool operator()(const KeyId& a, const KeyId& b) const { return SameBytes(a.b, b.b, sizeof a.b); }
  };
  // A key id copied for a look-up, overwritten when the look-up is done.
  struct LookupKey {
    explicit LookupKey(const uint8_t* pKeyId) { memcpy(id.b, pKeyId, sizeof id.b); }
    ~LookupKey() { Wipe(id.b, sizeof id.b); }
    KeyId id;
  };
  struct Entry;
  typedef std::list<Entry, TWipingAllocator<Entry>> Entries;  // oldest first
  struct Group {
    Entries::iterator entries[PER_KEY];  // oldest first
    int nCount;
  };
  typedef std::pair<const KeyId, Group> GroupSlot;
  typedef std::unordered_map<KeyId, Group, KeyIdHash, KeyIdEqual, TWipingAllocator<GroupSlot>> Groups;
  struct Entry {
    uint8_t nonce[GCM_NONCE_BYTES];
    DWORD dwSealedAt;
    GroupSlot* pGroup;  // elements of an unordered_map stay where they are
  };

  void DropExpired(DWORD dwNow) REQUIRES(m_mutex);
  void Drop(Entries::iterator it) REQUIRES(m_mutex);

  TTickSource m_pfnNow;
  mutable Mutex m_mutex;
  Entries m_entries GUARDED_BY(m_mutex);
  Groups m_groups GUARDED_BY(m_mutex);
};

}  // namespace mosfact
