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
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "base/Mutex.h"
#include "framework/net/PumpClock.h"

namespace mosfact {

class EventPump {
 public:
  class Deadline;

 private:
  using Clock = PumpClock;
  struct Due {
    Deadline* pDeadline;
    std::function<void()> fn;
  };
  using DueList = std::multimap<Clock::time_point, Due>;

 public:
  // A time limit the pump keeps: its function runs from Run once its time has come, after what
  // the kernel has ready by then (a connection made in time wins over its overdue limit, as with
  // asio's own timers). Unlike cancelling an asio timer, dropping one posts no handler that the
  // pump would have to run. Dropped when it goes. Set and dropped on any thread (components of
  // other threads have theirs); one set earlier than the wait in progress ends that wait.
  class Deadline {
   public:
    Deadline() = default;
    ~Deadline() { Drop(); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    void Drop();

   private:
    friend class EventPump;
    EventPump* m_pPump = nullptr;  // set by SetDeadline, on the owner's thread
    // Its function waits to run; both under the pump's m_dueLock, which the analysis cannot
    // name from here (Drop and the pump's functions take it).
    bool m_bSet = false;
    DueList::iterator m_due;
  };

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

  // Sets the deadline to run fn after that long (in place of what it was set to before).
  void SetDeadline(Deadline& deadline, std::chrono::milliseconds after, std::function<void()> fn);

 private:
  bool OnRunner() const { return m_runner.load() == std::this_thread::get_id(); }
  // Runs what is ready without waiting: the handlers, then the deadlines whose time has come,
  // then what those started.
  void RunReady();
  // Runs the deadlines whose time has come; false when there were none.
  bool RunDueDeadlines();

  asio::io_context m_context;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;  // Run waits, never stops
  unsigned long long m_nEvents = 0;
  int m_nDepth = 0;
  std::atomic<std::thread::id> m_runner{};          // the thread inside Run, if any
  std::vector<asio::ip::tcp::socket> m_handedOver;  // by handlers; for the runner only
  Mutex m_dueLock;                                  // also guards the deadlines' own fields
  DueList m_due GUARDED_BY(m_dueLock);
  // Of the wait in progress; max: none.
  Clock::time_point m_waitUntil GUARDED_BY(m_dueLock) = Clock::time_point::max();
};

}  // namespace mosfact
