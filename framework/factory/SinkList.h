// The subscribers of one component's events (IEventSource). Holds no reference to a sink.
#pragma once

#include <stdint.h>

#include <vector>

#include "mosri/Win32Types.h"

namespace mosfact {

class SinkList {
 public:
  // A sink subscribed twice stays subscribed once (with the newer user value).
  void Add(void* pSink, DWORD dwUserData);
  DWORD Remove(void* pSink);
  void Clear() { m_entries.clear(); }
  bool Empty() const { return m_entries.empty(); }

  // Calls fn(sink) for each sink subscribed when the round began that is still subscribed
  // when its turn comes: sinks removed during the round are skipped, sinks added during it
  // wait for the next event. fn returns false to end the round (the source closed or went).
  template <class Fn>
  void ForEach(Fn fn) {
    std::vector<uint64_t> round;
    round.reserve(m_entries.size());
    for (const Entry& e : m_entries) round.push_back(e.nId);
    for (uint64_t nId : round) {
      void* pSink = Find(nId);
      if (pSink && !fn(pSink)) return;
    }
  }

 private:
  struct Entry {
    void* pSink;
    DWORD dwUserData;
    uint64_t nId;
  };
  void* Find(uint64_t nId) const;

  std::vector<Entry> m_entries;
  uint64_t m_nNextId = 1;
};

}  // namespace mosfact
