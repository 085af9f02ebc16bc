#include "framework/EventPump.h"

#include <algorithm>
#include <chrono>

namespace mosfact {

EventPump::EventPump() : m_work(asio::make_work_guard(m_context)) {}

int EventPump::Run(int nTimeoutMs) {
  if (m_nDepth > 0) return 0;  // a sink that pumps from inside an event would re-enter itself
  // Also when a sink throws out of its event: the depth goes back and handed-over sockets close.
  struct Dispatching {
    EventPump& pump;
    explicit Dispatching(EventPump& p) : pump(p) {
      ++pump.m_nDepth;
      pump.m_runner = std::this_thread::get_id();
    }
    ~Dispatching() {
      pump.CloseHandedOver();
      --pump.m_nDepth;
    }
  } dispatching(*this);
  const unsigned long long nStart = m_nEvents;
  if (nTimeoutMs <= 0) {
    RunReady();
    return static_cast<int>(m_nEvents - nStart);
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
  // The wait itself finds what is ready: no look with a zero timeout before it, unless a
  // deadline is overdue. Handlers that deliver nothing (a name resolved, a write done) do not
  // end the wait; the rest of what is ready comes with the first event.
  while (m_nEvents == nStart) {
    const auto now = Clock::now();
    if (DeadlineDue(now)) {
      RunReady();
      continue;
    }
    if (now >= deadline) break;
    const auto until = m_due.empty() ? deadline : std::min(deadline, m_due.begin()->first);
    if (m_context.run_one_until(until) == 0) continue;
    CloseHandedOver();
    if (m_nEvents != nStart) RunReady();
  }
  return static_cast<int>(m_nEvents - nStart);
}

void EventPump::RunReady() {
  do {
    while (m_context.poll_one() > 0) CloseHandedOver();
  } while (RunDueDeadlines());
}

bool EventPump::RunDueDeadlines() {
  const auto now = Clock::now();  // deadlines set by the ones run here wait for a later round
  bool bRan = false;
  while (DeadlineDue(now)) {
    auto due = m_due.begin();
    std::function<void()> fn = std::move(due->second.fn);
    due->second.pDeadline->m_pPump = nullptr;
    m_due.erase(due);
    fn();
    CloseHandedOver();
    bRan = true;
  }
  return bRan;
}

void EventPump::SetDeadline(Deadline& deadline, std::chrono::milliseconds after, std::function<void()> fn) {
  deadline.Drop();
  deadline.m_due = m_due.emplace(Clock::now() + after, Due{&deadline, std::move(fn)});
  deadline.m_pPump = this;
}

void EventPump::Deadline::Drop() {
  if (!m_pPump) return;
  m_pPump->m_due.erase(m_due);
  m_pPump = nullptr;
}

void EventPump::Close(asio::ip::tcp::socket& socket) {
  if (!socket.is_open()) return;
  if (m_nDepth > 0 && m_runner == std::this_thread::get_id()) {
    try {
      m_handedOver.push_back(std::move(socket));
      return;
    } catch (const std::bad_alloc&) {
      // no room to keep it: closed at once below
    }
  }
  asio::error_code ignored;
  socket.close(ignored);
}

void EventPump::CloseHandedOver() {
  for (asio::ip::tcp::socket& socket : m_handedOver) {
    asio::error_code ignored;
    socket.close(ignored);
  }
  m_handedOver.clear();
}

}  // namespace mosfact
