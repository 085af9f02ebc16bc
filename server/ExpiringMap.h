// A map whose entries lapse at a time given when each is put. Lapsed entries go in the order
// they were put, so within one map the times must not go back (one lifetime per map, read off a
// steady clock). An entry erased or put again leaves its old place in that order behind; the
// place is dropped when it comes to the front. Owns its keys and values.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <utility>

namespace authsrv {

template <class K, class V>
class ExpiringMap {
 public:
  // Drops the entries whose time has come.
  void Prune(uint64_t nNow) {
    while (!lstOrder.empty()) {
      const Place& front = lstOrder.front();
      if (IsLive(front) && front.nUntil > nNow) break;
      if (IsLive(front)) mapEntries.erase(front.key);
      lstOrder.pop_front();
    }
  }

  V* Find(const K& key) {
    auto it = mapEntries.find(key);
    return it == mapEntries.end() ? nullptr : &it->second.value;
  }
  void Put(const K& key, V value, uint64_t nUntil) {
    mapEntries[key] = Entry{std::move(value), nUntil};
    lstOrder.push_back(Place{nUntil, key});
  }
  bool Erase(const K& key) {
    const bool bErased = mapEntries.erase(key) != 0;
    if (mapEntries.empty()) lstOrder.clear();
    return bErased;
  }
  // The key put longest ago of those still here, or null.
  const K* Oldest() {
    while (!lstOrder.empty() && !IsLive(lstOrder.front())) lstOrder.pop_front();
    return lstOrder.empty() ? nullptr : &lstOrder.front().key;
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
  bool IsLive(const Place& p) const {
    auto it = mapEntries.find(p.key);
    return it != mapEntries.end() && it->second.nUntil == p.nUntil;
  }

  std::map<K, Entry> mapEntries;
  std::deque<Place> lstOrder;  // oldest first
};

}  // namespace authsrv
