#include "framework/net/EventPump.h"

#include <algorithm>
#include <asio/post.hpp>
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
      pump.m_runner = std::thread::id();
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
    Clock::time_point next;
    {
      // Read and noted together: a deadline another thread sets from now on ends the wait.
      MutexLock lock(m_dueLock);
      next = m_due.empty() ? Clock::time_point::max() : m_due.begin()->first;
      if (next > now && now < deadline) m_waitUntil = std::min(deadline, next);
    }
    if (next <= now) {
      RunReady();
      continue;
    }
    if (now >= deadline) break;
    const size_t nRan = m_context.run_one_until(std::min(deadline, next));
    {
      MutexLock lock(m_dueLock);
      m_waitUntil = Clock::time_point::max();
    }
    if (nRan == 0) continue;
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
  for (;;) {
    std::function<void()> fn;
    {
      MutexLock lock(m_dueLock);
      if (m_due.empty() || m_due.begin()->first > now) return bRan;
      auto due = m_due.begin();
      fn = std::move(due->second.fn);
      due->second.pDeadline->m_bSet = false;
      m_due.erase(due);
    }
    fn();  // holds what it needs: its owner may go meanwhile
    CloseHandedOver();
    bRan = true;
  }
}

void EventPump::SetDeadline(Deadline& deadline, std::chrono::milliseconds after, std::function<void()> fn) {
  deadline.Drop();
  deadline.m_pPump = this;
  const auto at = Clock::now() + after;
  bool bWake = false;
  {
    MutexLock lock(m_dueLock);
    deadline.m_due = m_due.emplace(at, Due{&deadline, std::move(fn)});
    deadline.m_bSet = true;
    // The runner itself looks again after the handler that set it.
    bWake = m_waitUntil != Clock::time_point::max() && at < m_waitUntil && !OnRunner();
  }
  if (bWake) asio::post(m_context, [] {});  // the wait then starts again, bounded by this one
}

void EventPump::Deadline::Drop() {
  if (!m_pPump) return;      // never set
  std::function<void()> fn;  // what it holds goes after the lock is let go
  MutexLock lock(m_pPump->m_dueLock);
  if (!m_bSet) return;
  fn = std::move(m_due->second.fn);
  m_pPump->m_due.erase(m_due);
  m_bSet = false;
}

void EventPump::Close(asio::ip::tcp::socket& socket) {
  if (!socket.is_open()) return;
  if (OnRunner()) {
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
  if (!OnRunner()) return;  // only handlers hand sockets over
  for (asio::ip::tcp::socket& socket : m_handedOver) {
    asio::error_code ignored;
    socket.close(ignored);
  }
  m_handedOver.clear();
}

}  // namespace mosfact
