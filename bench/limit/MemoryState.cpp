/*
 * Decides each request on the spot from hash tables and calls the sink before Decide returns.
 * Lapsed records go first, then the nonce is looked up: one seen before gets its first decision
 * again and changes nothing else. Only a new nonce reaches the sessions or the failure budget.
 */
#include "bench/limit/MemoryState.h"

#include "bench/common/Clocks.h"

namespace bench::limit {

void MemoryState::DropLapsed(uint64_t nNowMs) {
  for (; !m_nonceEnds.empty() && m_nonceEnds.front().first <= nNowMs; m_nonceEnds.pop_front())
    m_nonces.erase(m_nonceEnds.front().second);
  for (; !m_sessionEnds.empty() && m_sessionEnds.front().first <= nNowMs; m_sessionEnds.pop_front()) {
    // A session used up and opened again since has a later end: it stays.
    const auto it = m_sessions.find(m_sessionEnds.front().second);
    if (it != m_sessions.end() && it->second <= nNowMs) m_sessions.erase(it);
  }
}

// Takes the first candidate that is not open already; with none free it returns 0 and opens
// nothing.
int32_t MemoryState::Open(const Ask& ask, uint64_t nNowMs) {
  for (const uint16_t ushId : ask.ushIds) {
    const uint64_t nEnd = nNowMs + m_lifetimes.nSessionLifeMs;
    if (!m_sessions.emplace(Session(ask.dwUin, ushId), nEnd).second) continue;
    m_sessionEnds.emplace_back(nEnd, Session(ask.dwUin, ushId));
    return ushId;
  }
  return 0;
}

int32_t MemoryState::Use(const Ask& ask, uint64_t nNowMs) {
  Failures& f = m_failures[ask.dwUin];
  if (f.nUntilMs <= nNowMs) f = Failures{};
  if (f.n >= m_lifetimes.nFailureLimit) return kDecidedLocked;
  // Erased before the answers are judged, so a wrong answer uses the session up too. A locked
  // account returned above and keeps its session.
  if (m_sessions.erase(Session(ask.dwUin, ask.ushIds[0])) == 0) return kDecidedNoSession;
  if (ask.bRight) {
    f = Failures{};
    return kDecidedVerified;
  }
  // The period runs from the first failure; later ones do not extend it.
  if (f.n++ == 0) f.nUntilMs = nNowMs + m_lifetimes.nFailurePeriodMs;
  return kDecidedWrong;
}

void MemoryState::Decide(const Ask& ask) {
  const uint64_t nNowMs = uint64_t(MonotonicUs() / 1000);
  DropLapsed(nNowMs);
  const NonceKey key{ask.dwUin, ask.nonce};
  const auto seen = m_nonces.find(key);
  if (seen != m_nonces.end()) return m_sink.OnDecided(seen->second);
  const int32_t nDecided = ask.bAnswer ? Use(ask, nNowMs) : Open(ask, nNowMs);
  m_nonces.emplace(key, nDecided);
  m_nonceEnds.emplace_back(nNowMs + m_lifetimes.nNonceMemoryMs, key);
  m_sink.OnDecided(nDecided);
}

}  // namespace bench::limit
