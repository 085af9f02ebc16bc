#include "framework/EventPump.h"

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
    while (m_context.poll_one() > 0) CloseHandedOver();
    return static_cast<int>(m_nEvents - nStart);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
  // The wait itself finds what is ready: no look with a zero timeout before it. Handlers that
  // deliver nothing (a name resolved, a write done) do not end the wait.
  while (m_nEvents == nStart && m_context.run_one_until(deadline) > 0) CloseHandedOver();
  // The rest of what is ready comes with the first event.
  if (m_nEvents != nStart) {
    while (m_context.poll_one() > 0) CloseHandedOver();
  }
  return static_cast<int>(m_nEvents - nStart);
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
