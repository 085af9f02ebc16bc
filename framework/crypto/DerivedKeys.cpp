#include "framework/crypto/DerivedKeys.h"

#include <string.h>

#include <algorithm>

#include "base/Check.h"
#include "framework/crypto/AesGcm.h"

namespace mosfact {
namespace {

// FNV-1a's steps eight bytes at a time over the label, its terminator and the key text: only
// spreads the entries, the bytes themselves are compared on every hit.
uint64_t HashOf(const char* lpszLabel, size_t nLabel, const char* lpszKeyText, size_t nKeyText) {
  uint64_t nHash = 14695981039346656037ull;
  auto add = [&nHash](const char* p, size_t n) {
    for (; n >= sizeof(uint64_t); p += sizeof(uint64_t), n -= sizeof(uint64_t)) {
      uint64_t nWord;
      memcpy(&nWord, p, sizeof nWord);
      nHash = (nHash ^ nWord) * 1099511628211ull;
      nHash ^= nHash >> 29;  // the multiply moves bits only upwards
    }
    for (; n > 0; ++p, --n) nHash = (nHash ^ static_cast<uint8_t>(*p)) * 1099511628211ull;
  };
  add(lpszLabel, nLabel + 1);
  add(lpszKeyText, nKeyText);
  return nHash;
}

}  // namespace

DerivedKeys::DerivedKeys(IMemorySource& memory)
    : m_entries(TWipingAllocator<Entry>(memory)),
      m_index(0, std::hash<uint64_t>(), std::equal_to<uint64_t>(), TWipingAllocator<IndexSlot>(memory)) {}

DerivedKeys::~DerivedKeys() {
  // No lease outlives its table.
  MOSRI_ASSERT(
      std::none_of(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.nLeases > 0; }));
}

bool DerivedKeys::Derive(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey) {
  return Look(lpszKeyText, lpszLabel, pKey, nullptr);
}

bool DerivedKeys::Borrow(const char* lpszKeyText, const char* lpszLabel, Lease& lease) {
  lease.End();
  uint8_t key[AES256_KEY_BYTES];
  const bool bKeyed =
      Look(lpszKeyText, lpszLabel, key, &lease) && (lease.m_key.Ready() || lease.m_key.Set(key));
  Wipe(key, sizeof key);
  if (!bKeyed) lease.End();
  return bKeyed;
}

bool DerivedKeys::Look(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey, Lease* pLease) {
  if (!lpszKeyText) return false;
  const size_t nLabel = strlen(lpszLabel), nKeyText = strlen(lpszKeyText);
  const uint64_t nHash = HashOf(lpszLabel, nLabel, lpszKeyText, nKeyText);
  {
    MutexLock lock(m_mutex);
    Entries::iterator it = Find(nHash, lpszLabel, nLabel, lpszKeyText, nKeyText);
    if (it != m_entries.end()) {
      m_entries.splice(m_entries.end(), m_entries, it);  // the most recently used goes last
      memcpy(pKey, it->key, sizeof it->key);
      if (pLease) Lend(it, *pLease);
      return true;
    }
  }
  // Derived outside the table's lock: another thread may file the same key meanwhile (so look
  // again).
  MutexLock deriving(m_hmacMutex);
  if (!DeriveKey(m_hmac, lpszKeyText, lpszLabel, pKey)) return false;
  MutexLock lock(m_mutex);
  Entries::iterator it = Find(nHash, lpszLabel, nLabel, lpszKeyText, nKeyText);
  if (it == m_entries.end()) it = Keep(nHash, lpszLabel, nLabel, lpszKeyText, nKeyText, pKey);
  if (it == m_entries.end()) {
    m_hmac.Clear();  // what it made of a key text the table could not keep goes with it
    return true;
  }
  if (pLease) Lend(it, *pLease);
  return true;
}

size_t DerivedKeys::Size() const {
  MutexLock lock(m_mutex);
  return m_entries.size();
}

DerivedKeys::Entries::iterator DerivedKeys::Find(uint64_t nHash, const char* lpszLabel, size_t nLabel,
                                                 const char* lpszKeyText, size_t nKeyText) {
  const auto range = m_index.equal_range(nHash);
  for (auto slot = range.first; slot != range.second; ++slot) {
    const SecretBytes& material = slot->second->material;
    if (material.Size() == nLabel + 1 + nKeyText && SameBytes(material.Data(), lpszLabel, nLabel + 1) &&
        SameBytes(material.Data() + nLabel + 1, lpszKeyText, nKeyText))
      return slot->second;
  }
  return m_entries.end();
}

DerivedKeys::Entries::iterator DerivedKeys::Keep(uint64_t nHash, const char* lpszLabel, size_t nLabel,
                                                 const char* lpszKeyText, size_t nKeyText,
                                                 const uint8_t* pKey) {
  try {
    GcmKey spare;
    if (m_entries.size() >= MAX_ENTRIES) spare = DropOldest();
    m_entries.emplace_back();
    Entry& entry = m_entries.back();
    try {
      entry.nHash = nHash;
      entry.material.Resize(nLabel + 1 + nKeyText);
      memcpy(entry.material.Data(), lpszLabel, nLabel + 1);
      memcpy(entry.material.Data() + nLabel + 1, lpszKeyText, nKeyText);
      memcpy(entry.key, pKey, sizeof entry.key);
      m_index.emplace(nHash, std::prev(m_entries.end()));
      // The key object of the entry that made room, keyed anew, serves the new one (keying an
      // object costs a thirtieth of opening one).
      if (spare.Ready() && spare.Set(pKey)) entry.gcm = std::move(spare);
      return std::prev(m_entries.end());
    } catch (const std::bad_alloc&) {
      m_entries.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    return m_entries.end();  // not kept: the next cipher of this key text derives it again
  }
}

// Those held are few and used recently, so the walk ends near the front.
GcmKey DerivedKeys::DropOldest() {
  Entries::iterator oldest = m_entries.begin();
  while (oldest != m_entries.end() && oldest->nLeases > 0) ++oldest;
  if (oldest == m_entries.end()) return GcmKey();
  GcmKey spare = std::move(oldest->gcm);
  const auto range = m_index.equal_range(oldest->nHash);
  for (auto slot = range.first; slot != range.second; ++slot) {
    if (slot->second != oldest) continue;
    m_index.erase(slot);
    break;
  }
  m_entries.erase(oldest);  // the node, key included, is overwritten as it goes
  return spare;
}

void DerivedKeys::Lend(Entries::iterator it, Lease& lease) {
  ++it->nLeases;
  lease.m_pKeys = this;
  lease.m_entry = it;
  lease.m_key = std::move(it->gcm);
}

void DerivedKeys::GiveBack(Entries::iterator it, GcmKey& key) {
  MutexLock lock(m_mutex);
  MOSRI_ASSERT(it->nLeases > 0);
  --it->nLeases;
  if (!it->gcm.Ready()) it->gcm = std::move(key);
}

void DerivedKeys::Lease::End() {
  if (m_pKeys) m_pKeys->GiveBack(m_entry, m_key);
  m_pKeys = nullptr;
  m_key.Clear();  // outside the table's lock
}

}  // namespace mosfact
