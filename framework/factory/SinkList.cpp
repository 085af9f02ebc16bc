#include "framework/factory/SinkList.h"

namespace mosfact {

void SinkList::Add(void* pSink, DWORD dwUserData) {
  if (!pSink) return;
  for (Entry& e : m_entries) {
    if (e.pSink == pSink) {
      e.dwUserData = dwUserData;
      return;
    }
  }
  m_entries.push_back(Entry{pSink, dwUserData, m_nNextId++});
}

DWORD SinkList::Remove(void* pSink) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->pSink == pSink) {
      m_entries.erase(it);
      return 1;
    }
  }
  return 0;
}

void* SinkList::Find(uint64_t nId) const {
  for (const Entry& e : m_entries) {
    if (e.nId == nId) return e.pSink;
  }
  return nullptr;
}

}  // namespace mosfact
