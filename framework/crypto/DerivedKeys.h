// The keys the ciphers derive from key texts, kept for the process: a cipher is made for every
// packet, and deriving its two keys again (HMAC-SHA256) cost more than sealing the packet. A
// derived key is a pure function of (label, key text), so an entry never goes stale; the bound
// only keeps the memory in check, and the key text used least recently goes first.
//
// Entries hold the label, the key text and the key in memory that is overwritten when the table
// lets go of it (TWipingAllocator, SecretBytes). Safe to share between threads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <mutex>
#include <unordered_map>

#include "framework/crypto/Crypto.h"
#include "framework/crypto/SecretBytes.h"
#include "framework/crypto/WipingAllocator.h"

namespace mosfact {

class DerivedKeys {
 public:
  enum { MAX_ENTRIES = 4096 };

  explicit DerivedKeys(IMemorySource& memory = HeapMemory());
  DerivedKeys(const DerivedKeys&) = delete;
  DerivedKeys& operator=(const DerivedKeys&) = delete;

  // DeriveKey(key text, label) into pKey (AES256_KEY_BYTES), from the table when it holds it; false
  // when there is no key text or the platform refuses. Out of memory, the key is derived and
  // not kept.
  bool Derive(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey);
  size_t Size() const;

 private:
  struct Entry;
  typedef std::list<Entry, TWipingAllocator<Entry>> Entries;  // least recently used first
  struct Entry {
    uint64_t nHash;
    SecretBytes material;  // the label, its terminator, the key text
    uint8_t key[AES256_KEY_BYTES];
  };
  typedef std::pair<const uint64_t, Entries::iterator> IndexSlot;
  typedef std::unordered_multimap<uint64_t, Entries::iterator, std::hash<uint64_t>,
                                  std::equal_to<uint64_t>, TWipingAllocator<IndexSlot>>
      Index;

  Entries::iterator Find(uint64_t nHash, const char* lpszLabel, size_t nLabel,
                         const char* lpszKeyText, size_t nKeyText);
  void Keep(uint64_t nHash, const char* lpszLabel, size_t nLabel, const char* lpszKeyText,
            size_t nKeyText, const uint8_t* pKey);
  void DropOldest();

  mutable std::mutex m_mutex;
  Entries m_entries;
  Index m_index;
};

}  // namespace mosfact
