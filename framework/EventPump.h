// The event pump behind ComponentFactory::RunEvents: one asio io_context whose handlers run
// only on the thread that calls Run, so every socket event and timer tick of the process
// reaches its component there, one at a time.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace mosfact {

class EventPump {
 public:
  EventPump();
  asio::io_context& Context() { return m_context; }
  // Called once per event handed to a component's sinks (a tick, a connect, a packet...).
  void CountEvent() { ++m_nEvents; }
  // Runs ready handlers, waiting at most nTimeoutMs for the first event; returns the number
  // of events delivered. A call from inside an event returns 0 at once.
  int Run(int nTimeoutMs);
  bool Running() const { return m_nDepth > 0; }

 private:
  asio::io_context m_context;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;  // Run waits, never stops
  unsigned long long m_nEvents = 0;
  int m_nDepth = 0;
};

}  // namespace mosfact
