#include "framework/EventPump.h"

#include <chrono>

namespace mosfact {

EventPump::EventPump() : m_work(asio::make_work_guard(m_context)) {}

int EventPump::Run(int nTimeoutMs) {
  if (m_nDepth > 0) return 0;  // a sink that pumps from inside an event would re-enter itself
  struct Depth {
    int& n;
    explicit Depth(int& nDepth) : n(nDepth) { ++n; }
    ~Depth() { --n; }
  } depth(m_nDepth);  // also when a sink throws out of its event
  const unsigned long long nStart = m_nEvents;
  if (nTimeoutMs <= 0) {
    m_context.poll();
    return static_cast<int>(m_nEvents - nStart);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
  // The wait itself finds what is ready: no look with a zero timeout before it. Handlers that
  // deliver nothing (a name resolved, a write done) do not end the wait.
  while (m_nEvents == nStart && m_context.run_one_until(deadline) > 0) {
  }
  // The rest of what is ready comes with the first event.
  if (m_nEvents != nStart) m_context.poll();
  return static_cast<int>(m_nEvents - nStart);
}

}  // namespace mosfact
