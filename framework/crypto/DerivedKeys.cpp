#include "framework/crypto/DerivedKeys.h"

#include <string.h>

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

bool DerivedKeys::Derive(const char* lpszKeyText, const char* lpszLabel, uint8_t* pKey) {
  if (!lpszKeyText) return false;
  const size_t nLabel = strlen(lpszLabel), nKeyText = strlen(lpszKeyText);
  const uint64_t nHash = HashOf(lpszLabel, nLabel, lpszKeyText, nKeyText);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entries::iterator it = Find(nHash, lpszLabel, nLabel, lpszKeyText, nKeyText);
    if (it != m_entries.end()) {
      m_entries.splice(m_entries.end(), m_entries, it);  // the most recently used goes last
      memcpy(pKey, it->key, sizeof it->key);
      return true;
    }
  }
  // Derived outside the lock: another thread may file the same key meanwhile (Keep looks again).
  if (!DeriveKey(lpszKeyText, lpszLabel, pKey)) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (Find(nHash, lpszLabel, nLabel, lpszKeyText, nKeyText) == m_entries.end())
    Keep(nHash, lpszLabel, nLabel, lpszKeyText, nKeyText, pKey);
  return true;
}

size_t DerivedKeys::Size() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_entries.size();
}

DerivedKeys::Entries::iterator DerivedKeys::Find(uint64_t nHash, const char* lpszLabel,
                                                 size_t nLabel, const char* lpszKeyText,
                                                 size_t nKeyText) {
  const auto range = m_index.equal_range(nHash);
  for (auto slot = range.first; slot != range.second; ++slot) {
    const SecretBytes& material = slot->second->material;
    if (material.Size() == nLabel + 1 + nKeyText && SameBytes(material.Data(), lpszLabel, nLabel + 1) &&
        SameBytes(material.Data() + nLabel + 1, lpszKeyText, nKeyText))
      return slot->second;
  }
  return m_entries.end();
}

void DerivedKeys::Keep(uint64_t nHash, const char* lpszLabel, size_t nLabel,
                       const char* lpszKeyText, size_t nKeyText, const uint8_t* pKey) {
  try {
    if (m_entries.size() >= MAX_ENTRIES) DropOldest();
    m_entries.emplace_back();
    Entry& entry = m_entries.back();
    try {
      entry.nHash = nHash;
      entry.material.Resize(nLabel + 1 + nKeyText);
      memcpy(entry.material.Data(), lpszLabel, nLabel + 1);
      memcpy(entry.material.Data() + nLabel + 1, lpszKeyText, nKeyText);
      memcpy(entry.key, pKey, sizeof entry.key);
      m_index.emplace(nHash, std::prev(m_entries.end()));
    } catch (const std::bad_alloc&) {
      m_entries.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    // Not kept: the next cipher of this key text derives it again.
  }
}

void DerivedKeys::DropOldest() {
  const Entries::iterator oldest = m_entries.begin();
  const auto range = m_index.equal_range(oldest->nHash);
  for (auto slot = range.first; slot != range.second; ++slot) {
    if (slot->second != oldest) continue;
    m_index.erase(slot);
    break;
  }
  m_entries.erase(oldest);  // the node, key included, is overwritten as it goes
}

}  // namespace mosfact
