// Heap blocks handed to a table of secrets, watched: which are out, and whether each came back
// wiped.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <vector>

#include "framework/crypto/WipingAllocator.h"

class WatchedMemory : public mosfact::IMemorySource {
 public:
  void* Take(size_t nBytes) override {
    void* p = malloc(nBytes);
    if (p) m_live[p] = nBytes;
    return p;
  }
  void Give(void* p, size_t nBytes) override {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    if (std::any_of(q, q + nBytes, [](uint8_t b) { return b != 0; })) ++m_nDirty;
    m_live.erase(p);
    free(p);
  }
  // Whether a block still out holds these bytes anywhere.
  bool Holds(const std::vector<uint8_t>& pattern) const {
    for (const auto& block : m_live) {
      const uint8_t* p = static_cast<const uint8_t*>(block.first);
      if (std::search(p, p + block.second, pattern.begin(), pattern.end()) != p + block.second) return true;
    }
    return false;
  }
  size_t Live() const { return m_live.size(); }
  int Dirty() const { return m_nDirty; }

 private:
  std::map<void*, size_t> m_live;
  int m_nDirty = 0;
};
