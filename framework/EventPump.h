// The event pump behind ComponentFactory::RunEvents: one asio io_context whose handlers run
// only on the thread that calls Run, so every socket event and timer tick of the process
// reaches its component there, one at a time.
//
// A connection closed from inside an event (a sink that is done with it) is handed to the pump,
// which closes it as soon as that handler returns, still inside Run: the sink's own work comes
// first, the peer still sees the end before Run returns. The pump owns such sockets from then on,
// so releasing their component changes nothing.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <thread>
#include <vector>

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

  // Closes the socket, at once or, on the thread running a handler, when that handler returns.
  void Close(asio::ip::tcp::socket& socket);
  // Closes at once what handlers handed over so far; a new connection opened from inside a
  // handler calls it first, so that a peer sees the old connection end before the new one.
  void CloseHandedOver();

 private:
  asio::io_context m_context;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;  // Run waits, never stops
  unsigned long long m_nEvents = 0;
  int m_nDepth = 0;
  std::thread::id m_runner;  // the thread inside Run, while m_nDepth > 0
  std::vector<asio::ip::tcp::socket> m_handedOver;
};

}  // namespace mosfact
