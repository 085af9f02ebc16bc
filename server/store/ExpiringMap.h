// A map whose entries lapse at a time given when each is put. Lapsed entries go in the order
// they were put, so within one map the times must not go back (one lifetime per map, read off a
// steady clock). An entry erased or put again leaves its old place in that order behind; the
// place is dropped when it comes to the front. The order is a vector read from a moving front
// (not a deque, which takes over half a kilobyte even empty: a store holds several maps per
// UIN). Owns its keys and values. It counts the places left behind: while there are none, the
// front is known live without a look-up (the look-ups of Prune were a tenth of the server's CPU
// per verification, in the in-process store under load).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <utility>
#include <vector>

#include "base/Check.h"

namespace authsrv {

template <class K, class V>
class ExpiringMap {
 public:
  // Drops the entries whose time has come.
  void Prune(uint64_t nNow) {
    while (m_nFront < m_lstOrder.size()) {
      const Place& front = m_lstOrder[m_nFront];
      const bool bLive = IsLive(front);
      if (bLive && front.nUntil > nNow) break;
      if (bLive) m_mapEntries.erase(front.key);
      else DropLeftBehind();
      PopFront();
    }
  }

  V* Find(const K& key) {
    auto it = m_mapEntries.find(key);
    return it == m_mapEntries.end() ? nullptr : &it->second.value;
  }
  void Put(const K& key, V value, uint64_t nUntil) {
    // Prune stops at the first live place that has not lapsed: a time put before an earlier
    // one would keep its entry past its time.
    MOSRI_ASSERT(m_lstOrder.empty() || m_lstOrder.back().nUntil <= nUntil);
    if (!m_mapEntries.insert_or_assign(key, Entry{std::move(value), nUntil}).second) ++m_nLeftBehind;
    m_lstOrder.push_back(Place{nUntil, key});
  }
  bool Erase(const K& key) {
    const bool bErased = m_mapEntries.erase(key) != 0;
    if (bErased) ++m_nLeftBehind;
    if (m_mapEntries.empty()) Clear();
    return bErased;
  }
  // The key put longest ago of those still here, or null.
  const K* Oldest() {
    while (m_nFront < m_lstOrder.size() && !IsLive(m_lstOrder[m_nFront])) {
      DropLeftBehind();
      PopFront();
    }
    return m_nFront < m_lstOrder.size() ? &m_lstOrder[m_nFront].key : nullptr;
  }
  size_t Size() const { return m_mapEntries.size(); }
  bool Empty() const { return m_mapEntries.empty(); }

 private:
  struct Entry {
    V value;
    uint64_t nUntil;
  };
  struct Place {
    uint64_t nUntil;
    K key;
  };
  void Clear() {
    m_lstOrder = std::vector<Place>();  // gives its room back
    m_nFront = 0;
    m_nLeftBehind = 0;
  }
  // Drops the front place; the vector is compacted once half of it lies before the front.
  void PopFront() {
    if (++m_nFront == m_lstOrder.size()) return Clear();
    if (m_nFront * 2 >= m_lstOrder.size()) {
      m_lstOrder.erase(m_lstOrder.begin(), m_lstOrder.begin() + long(m_nFront));
      m_nFront = 0;
    }
  }
  // A place left behind is one of those from the front on, so the count never goes below
  // zero nor above them: while it is zero, IsLive need not look.
  void DropLeftBehind() {
    MOSRI_ASSERT(m_nLeftBehind > 0 && m_nLeftBehind <= m_lstOrder.size() - m_nFront);
    --m_nLeftBehind;
  }
  bool IsLive(const Place& p) const {
    if (m_nLeftBehind == 0) return true;
    auto it = m_mapEntries.find(p.key);
    return it != m_mapEntries.end() && it->second.nUntil == p.nUntil;
  }

  std::map<K, Entry> m_mapEntries;
  std::vector<Place> m_lstOrder;  // oldest first, from m_nFront on
  size_t m_nFront = 0;
  size_t m_nLeftBehind = 0;  // places from m_nFront on whose entry was erased or put again
};

}  // namespace authsrv
