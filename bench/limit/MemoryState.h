// The limit's state in the process: hash tables of the nonces seen, the open sessions and the
// failure budgets, each record with the end of its life. Nonces and sessions all live as long
// as each other, so a queue in the order they were made drops the lapsed ones in constant time
// per record. Not thread-safe: the server's one thread decides, so each decision is atomic.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <deque>
#include <unordered_map>
#include <utility>

#include "bench/limit/SharedState.h"

namespace bench::limit {

class MemoryState final : public SharedState {
 public:
  MemoryState(DecisionSink& sink, const Lifetimes& lifetimes) : m_sink(sink), m_lifetimes(lifetimes) {}

  void Decide(const Ask& ask) override;

 private:
  struct NonceKey {
    uint32_t dwUin;
    std::array<uint8_t, kGcmNonce> nonce;
    bool operator==(const NonceKey& o) const { return dwUin == o.dwUin && nonce == o.nonce; }
  };
  struct NonceHash {
    size_t operator()(const NonceKey& k) const {  // a nonce is random: its first bytes serve
      uint64_t h = 0;
      memcpy(&h, k.nonce.data(), sizeof h);
      return size_t(h ^ k.dwUin);
    }
  };
  struct Failures {
    uint32_t n = 0;
    uint64_t nUntilMs = 0;
  };

  void DropLapsed(uint64_t nNowMs);
  int32_t Open(const Ask& ask, uint64_t nNowMs);
  int32_t Use(const Ask& ask, uint64_t nNowMs);
  static uint64_t Session(uint32_t dwUin, uint16_t ushId) { return uint64_t(dwUin) << 16 | ushId; }

  DecisionSink& m_sink;
  Lifetimes m_lifetimes;
  std::unordered_map<NonceKey, int32_t, NonceHash> m_nonces;  // the decision each got
  std::deque<std::pair<uint64_t, NonceKey>> m_nonceEnds;
  std::unordered_map<uint64_t, uint64_t> m_sessions;  // open: the end of each one's life
  std::deque<std::pair<uint64_t, uint64_t>> m_sessionEnds;
  std::unordered_map<uint32_t, Failures> m_failures;  // per account: bounded by the accounts
};

}  // namespace bench::limit
