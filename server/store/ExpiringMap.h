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

namespace authsrv {

template <class K, class V>
class ExpiringMap {
 public:
  // Drops the entries whose time has come.
  void Prune(uint64_t nNow) {
    while (nFront < lstOrder.size()) {
      const Place& front = lstOrder[nFront];
      const bool bLive = IsLive(front);
      if (bLive && front.nUntil > nNow) break;
      if (bLive) mapEntries.erase(front.key);
      else --nLeftBehind;
      PopFront();
    }
  }

  V* Find(const K& key) {
    auto it = mapEntries.find(key);
    return it == mapEntries.end() ? nullptr : &it->second.value;
  }
  void Put(const K& key, V value, uint64_t nUntil) {
    if (!mapEntries.insert_or_assign(key, Entry{std::move(value), nUntil}).second) ++nLeftBehind;
    lstOrder.push_back(Place{nUntil, key});
  }
  bool Erase(const K& key) {
    const bool bErased = mapEntries.erase(key) != 0;
    if (bErased) ++nLeftBehind;
    if (mapEntries.empty()) Clear();
    return bErased;
  }
  // The key put longest ago of those still here, or null.
  const K* Oldest() {
    while (nFront < lstOrder.size() && !IsLive(lstOrder[nFront])) {
      --nLeftBehind;
      PopFront();
    }
    return nFront < lstOrder.size() ? &lstOrder[nFront].key : nullptr;
  }
  size_t Size() const { return mapEntries.size(); }
  bool Empty() const { return mapEntries.empty(); }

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
    lstOrder = std::vector<Place>();  // gives its room back
    nFront = 0;
    nLeftBehind = 0;
  }
  // Drops the front place; the vector is compacted once half of it lies before the front.
  void PopFront() {
    if (++nFront == lstOrder.size()) return Clear();
    if (nFront * 2 >= lstOrder.size()) {
      lstOrder.erase(lstOrder.begin(), lstOrder.begin() + long(nFront));
      nFront = 0;
    }
  }
  bool IsLive(const Place& p) const {
    if (nLeftBehind == 0) return true;
    auto it = mapEntries.find(p.key);
    return it != mapEntries.end() && it->second.nUntil == p.nUntil;
  }

  std::map<K, Entry> mapEntries;
  std::vector<Place> lstOrder;  // oldest first, from nFront on
  size_t nFront = 0;
  size_t nLeftBehind = 0;  // places from nFront on whose entry was erased or put again
};

}  // namespace authsrv
