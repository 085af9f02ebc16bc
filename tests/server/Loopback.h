// An in-process server on a loopback port, run by its own I/O thread, with a hand-driven
// delayer and a captured log; and a small blocking client that speaks raw bytes to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "ManualClock.h"
#include "TestClient.h"
#include "server/accounts/Accounts.h"
#include "server/exchange/Exchange.h"
#include "server/net/Server.h"
#include "server/store/MemoryStore.h"

namespace srvtest {

// Holds delayed actions until the test runs them; in auto mode runs each at once and only
// records the delay asked for.
class HandDelayer : public authsrv::Delayer {
 public:
  using Ms = std::chrono::milliseconds;
  explicit HandDelayer(asio::io_context& io) : m_io(io) {}
  void After(Ms delay, std::function<void()> action) override;

  void SetAuto(bool b) { m_bAuto = b; }
  // Wait until n actions are held, or one with that delay (false, and a failed test, after a
  // generous guard against a hang).
  bool WaitHeld(size_t n);
  bool WaitHeldFor(Ms delay);
  // Runs the oldest held action (of that delay) on the I/O thread.
  void RunNext();
  void RunNext(Ms delay);
  std::vector<Ms> Delays();

 private:
  struct Held {
    Ms delay;
    std::function<void()> action;
  };
  asio::io_context& m_io;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Held> m_lstHeld;
  std::vector<Ms> m_lstDelays;
  bool m_bAuto = false;
};

// The server with the sample accounts on a free port of 127.0.0.1, run by an I/O thread of its
// own, on a hand-set clock: fault delays and housekeeping (deadline checks, accept retries, and
// a store's time-outs) are held until the test runs them. Its store is the in-process one unless
// a test makes another, ready for requests, before the thread starts.
class LoopbackServer {
 public:
  using MakeStore = std::function<std::unique_ptr<authsrv::Store>(
      asio::io_context& io, authsrv::Delayer& housekeeping, authsrv::Clock& clock)>;
  explicit LoopbackServer(const std::vector<std::string>& faultRules = {},
                          const authsrv::AccountLimits& limits = authsrv::AccountLimits(),
                          const authsrv::ConnectionLimits& connections = Connections(),
                          const MakeStore& make = nullptr);
  ~LoopbackServer();

  // The default bounds, with 1000 connections in all.
  static authsrv::ConnectionLimits Connections();

  unsigned short Port() const { return m_nPort; }
  HandDelayer& Delayer() { return m_delayer; }
  HandDelayer& Housekeeping() { return m_housekeeping; }
  ManualClock& Clock() { return m_clock; }
  // Runs the held deadline check once and waits until it is done.
  void CheckDeadlines();
  // Bytes the open connections hold for frames being read (asked on the I/O thread).
  size_t BufferedBytes();
  // Waits until they hold at least n (the server has read that much of frames).
  bool WaitBuffered(size_t n);
  // Waits until at least n connections are open, or in the phase.
  bool WaitConnections(size_t n);
  bool WaitPhase(authsrv::Connection::Phase phase, size_t n);
  // A copy of the server's counters, taken on the I/O thread.
  authsrv::Counters Counted();
  // Waits until at least n connections have closed for the reason.
  bool WaitCloses(authsrv::CloseReason reason, uint64_t n);
  // Waits until the I/O thread has run what was queued for it before this call.
  void Settle();
  std::string LogText();
  // How many times the log handed lines to its sink.
  size_t LogWrites();
  // Waits until a log line holds the text, and the handler that wrote it has ended.
  bool WaitLog(const std::string& text);
  // Waits until the text has appeared n times in the log (and the handler has ended).
  bool WaitLogCount(const std::string& text, size_t n);

 private:
  // Asks on the I/O thread until done says so (false, and a failed test, after a guard).
  bool WaitFor(const std::function<bool()>& done, const std::string& what);

  authsrv::AccountTable m_accounts;
  authsrv::FaultPlan m_faults;
  asio::io_context m_io;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_strLog;
  size_t m_nLogWrites = 0;
  authsrv::Log m_log;
  HandDelayer m_delayer;
  HandDelayer m_housekeeping;
  ManualClock m_clock;
  std::unique_ptr<authsrv::Store> m_pStore;
  authsrv::Exchange m_exchange;
  authsrv::Counters m_counters;
  authsrv::Server m_server;
  unsigned short m_nPort = 0;
  std::thread m_thread;
};

class RawClient {
 public:
  // Connects from a source address of its own (any of 127.0.0.0/8 is this machine).
  explicit RawClient(unsigned short nPort, const char* pszFrom = "127.0.0.1");
  void Send(const Bytes& bytes);
  // False when the connection no longer takes bytes.
  bool TrySend(const Bytes& bytes);
  // One framed packet; empty when the server closed first.
  Bytes ReadPacket();
  // Everything until the server closes.
  Bytes ReadToEnd();
  // Closes the sending side: the server reads the end of the stream.
  void StopSending();
  size_t Available();
  // True when the server has closed the connection (reads the end of the stream); false while
  // it is open and nothing is waiting to be read. Does not wait.
  bool ClosedByServer();

 private:
  asio::io_context m_io;
  asio::ip::tcp::socket m_socket;
};

// Account 10001's request 308, and its right answers for the session of a reply 309.
Bytes Ask308(const Login& l);
Bytes Answer310(const Login& l, const Reply& info);
// The reply to the request, deciphered (a failed expectation when it does not open).
Reply MustRead(const Bytes& packet, const Bytes& request, const Login& l);
// A whole verification of account 10001 on one connection; true when verified.
bool Verify(unsigned short nPort);

}  // namespace srvtest
