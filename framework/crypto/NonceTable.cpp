#include "framework/crypto/NonceTable.h"

#include <string.h>

#include "base/Check.h"

namespace mosfact {

size_t NonceTable::KeyIdHash::operator()(const KeyId& id) const {
  // The id is an HMAC output: any of its bytes spread as well as a hash would.
  size_t nHash;
  memcpy(&nHash, id.b, sizeof nHash);
  return nHash;
}

NonceTable::NonceTable(TTickSource pfnNow, IMemorySource& memory)
    : m_pfnNow(pfnNow),
      m_entries(TWipingAllocator<Entry>(memory)),
      m_groups(0, KeyIdHash(), KeyIdEqual(), TWipingAllocator<GroupSlot>(memory)) {}

bool NonceTable::Record(const uint8_t* pKeyId, const uint8_t* pNonce) {
  MutexLock lock(m_mutex);
  const DWORD dwNow = m_pfnNow();
  DropExpired(dwNow);
  try {
    // The oldest of all goes before the key's group is looked up: it may be that group's last.
    if (m_entries.size() >= MAX_ENTRIES) Drop(m_entries.begin());
    const LookupKey key(pKeyId);
    Groups::iterator found = m_groups.find(key.id);
    if (found == m_groups.end()) found = m_groups.emplace(key.id, Group()).first;
    Group& group = found->second;
    if (group.nCount == PER_KEY) Drop(group.entries[0]);
    Entry entry;
    memcpy(entry.nonce, pNonce, sizeof entry.nonce);
    entry.dwSealedAt = dwNow;
    entry.pGroup = &*found;
    try {
      m_entries.push_back(entry);
    } catch (const std::bad_alloc&) {
      if (group.nCount == 0) m_groups.erase(found);
      throw;
    }
    MOSRI_ASSERT(group.nCount < PER_KEY);
    group.entries[group.nCount++] = std::prev(m_entries.end());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool NonceTable::UseFirst(const uint8_t* pKeyId, const TOpens& opens) {
  MutexLock lock(m_mutex);
  DropExpired(m_pfnNow());
  const LookupKey key(pKeyId);
  Groups::iterator found = m_groups.find(key.id);
  if (found == m_groups.end()) return false;
  Group& group = found->second;
  try {
    for (int k = group.nCount - 1; k >= 0; --k) {
      if (!opens(group.entries[k]->nonce)) continue;
      // Once a request is answered the older ones of its key text are past: a reply kept back
      // for one of them (from a verification given up) must not open later. The last drop may
      // erase the group: nothing of it is read after.
      for (int nDrop = k + 1; nDrop > 0; --nDrop) Drop(group.entries[0]);
      return true;
    }
  } catch (const std::bad_alloc&) {
    // An open that ran out of memory opened nothing.
  }
  return false;
}

size_t NonceTable::Size() const {
  MutexLock lock(m_mutex);
  return m_entries.size();
}

void NonceTable::DropExpired(DWORD dwNow) {
  // Entries are filed in the order of the clock, read under the lock: the oldest is in front.
  while (!m_entries.empty() && static_cast<DWORD>(dwNow - m_entries.front().dwSealedAt) >= MAX_AGE_MS)
    Drop(m_entries.begin());
}

void NonceTable::Drop(Entries::iterator it) {
  GroupSlot* pSlot = it->pGroup;
  Group& group = pSlot->second;
  // An entry is always in its key's group.
  int k = 0;
  while (group.entries[k] != it) {
    ++k;
    MOSRI_ASSERT(k < group.nCount);
  }
  for (; k + 1 < group.nCount; ++k) group.entries[k] = group.entries[k + 1];
  group.entries[--group.nCount] = Entries::iterator();
  m_entries.erase(it);
  if (group.nCount == 0) m_groups.erase(m_groups.find(pSlot->first));
}

}  // namespace mosfact
