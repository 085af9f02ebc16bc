// The keys the ciphers derive from key texts, kept for the process, each beside the AES-GCM key
// object keyed with it once a cipher has used it. A cipher is made for every packet: its entry
// saves it the derivation (HMAC-SHA256, 0.5 us with libgcrypt, 1.5 us with CNG under Wine,
// against 0.03 us for the look-up), and the entry's key object the opening of one (2.5 us with
// libgcrypt, whose every open mixes entropy into its pool) and its keying (0.08 us; CNG under
// Wine 0.5 us for both). A derived key is a pure function of (label, key text), so an entry never
// goes stale; the bound only keeps the memory in check (an entry holds at most one key object,
// about 2 KB with libgcrypt), and the key text used least recently goes first.
//
// Entries hold the label, the key text and the key in memory that is overwritten when the table
// lets go of it (TWipingAllocator, SecretBytes); a key object is overwritten as it closes.
// Safe to share between threads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <unordered_map>

#include "base/Mutex.h"
#include "framework/crypto/Crypto.h"
#include "framework/crypto/SecretBytes.h"
#include "framework/crypto/WipingAllocator.h"

namespace mosfact {

class DerivedKeys {
 public:
  // Entries a lease holds are never dropped: they may carry the table past the bound, by at most
  // the number of leases held.
  enum { MAX_ENTRIES = 4096 };
  class Lease;

  explicit DerivedKeys(IMemorySource& memory = HeapMemory());
  ~DerivedKeys();
  DerivedKeys(const DerivedKeys&) = delete;
  DerivedKeys& operator=(const DerivedKeys&) = delete;

  // DeriveKey(key text, label) into pKey (AES256_KEY_BYTES), from the table when it holds it; false
  // when there is no key text or the platform refuses. Out of memory, the key is derived and
  // not kept.
  bool Derive(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey);
  // The GCM key of DeriveKey(key text, label), borrowed into lease, which ends what it held
  // before: the entry's key object when no other lease holds it, else one keyed now. False, and
  // nothing held, when there is no key text or the platform refuses.
  bool Borrow(const char* lpszKeyText, const char* lpszLabel, Lease& lease);
  size_t Size() const;

 private:
  struct Entry;
  typedef std::list<Entry, TWipingAllocator<Entry>> Entries;  // least recently used first
  struct Entry {
    uint64_t nHash = 0;
    SecretBytes material;  // the label, its terminator, the key text
    uint8_t key[AES256_KEY_BYTES] = {};
    // Keyed with key: made for the entry's first lease, or passed on, keyed anew, by the entry
    // that made room for it; none while a lease holds it.
    GcmKey gcm;
    int nLeases = 0;  // the leases of this entry held now
  };
  typedef std::pair<const uint64_t, Entries::iterator> IndexSlot;
  typedef std::unordered_multimap<uint64_t, Entries::iterator, std::hash<uint64_t>, std::equal_to<uint64_t>,
                                  TWipingAllocator<IndexSlot>>
      Index;

  // Derive, and with pLease the entry is lent to it (the entry's key object, if idle, moves in).
  bool Look(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey, Lease* pLease);
  Entries::iterator Find(uint64_t nHash, const char* lpszLabel, size_t nLabel, const char* lpszKeyText,
                         size_t nKeyText) REQUIRES(m_mutex);
  // The new entry, or end() when there is no memory for it.
  Entries::iterator Keep(uint64_t nHash, const char* lpszLabel, size_t nLabel, const char* lpszKeyText,
                         size_t nKeyText, const uint8_t* pKey) REQUIRES(m_mutex);
  // Drops the least recently used entry that no lease holds; answers its key object (none when
  // every entry is held).
  GcmKey DropOldest() REQUIRES(m_mutex);
  void Lend(Entries::iterator it, Lease& lease) REQUIRES(m_mutex);
  void GiveBack(Entries::iterator it, GcmKey& key);

  mutable Mutex m_mutex;
  Entries m_entries GUARDED_BY(m_mutex);
  Index m_index GUARDED_BY(m_mutex);
  // The table's derivations, one at a time (taken before m_mutex), on one HMAC key object keyed
  // anew for each: with libgcrypt opening one costs 2.3 us, the derivation 0.5 us. It holds what
  // it made of the key text derived last, which the table holds itself (that entry is the newest,
  // and an entry goes only when a newer one comes, derived on this object first).
  Mutex m_hmacMutex;
  HmacKey m_hmac GUARDED_BY(m_hmacMutex);
};

// A GCM key borrowed from an entry of a DerivedKeys, until End (another Borrow, the destructor)
// gives it back, keyed, for the next lease of that entry. The table must outlive it. One thread
// at a time.
class DerivedKeys::Lease {
 public:
  Lease() = default;
  ~Lease() { End(); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  bool Held() const { return m_key.Ready(); }
  // The key, for sealing and opening (never to be keyed anew: it goes back to its entry); null
  // when none is held.
  GcmKey* Key() { return m_key.Ready() ? &m_key : nullptr; }
  // The entry takes the key object back when it has none; otherwise (and when the table had no
  // room for an entry) the object is overwritten and closed.
  void End();

 private:
  friend class DerivedKeys;
  DerivedKeys* m_pKeys = nullptr;  // null: no entry
  Entries::iterator m_entry;
  GcmKey m_key;
};

}  // namespace mosfact
