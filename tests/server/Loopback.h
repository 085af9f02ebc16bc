// An in-process server on a loopback port, run by its own I/O thread, with a hand-driven
// delayer and a captured log; and a small blocking client that speaks raw bytes to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "ManualClock.h"
#include "TestClient.h"
#include "server/Accounts.h"
#include "server/Exchange.h"
#include "server/MemoryStore.h"
#include "server/Server.h"

namespace srvtest {

// Holds delayed actions until the test runs them; in auto mode runs each at once and only
// records the delay asked for.
class HandDelayer : public authsrv::Delayer {
 public:
  explicit HandDelayer(asio::io_context& io) : io(io) {}
  void After(std::chrono::milliseconds delay, std::function<void()> action) override;

  void SetAuto(bool b) { bAuto = b; }
  // Waits until n actions are held (fails the test after a generous guard against a hang).
  bool WaitHeld(size_t n);
  // Runs the oldest held action on the I/O thread.
  void RunNext();
  std::vector<std::chrono::milliseconds> Delays();

 private:
  asio::io_context& io;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void()>> lstHeld;
  std::vector<std::chrono::milliseconds> lstDelays;
  bool bAuto = false;
};

class LoopbackServer {
 public:
  explicit LoopbackServer(const std::vector<std::string>& faultRules = {},
                          const authsrv::AccountLimits& limits = authsrv::AccountLimits());
  ~LoopbackServer();

  unsigned short Port() const { return nPort; }
  HandDelayer& Delayer() { return delayer; }
  ManualClock& Clock() { return clock; }
  std::string LogText();
  // Waits until a log line holds the text.
  bool WaitLog(const std::string& text);

 private:
  authsrv::AccountTable accounts;
  authsrv::FaultPlan faults;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::mutex lock;
  std::condition_variable changed;
  std::string strLog;
  authsrv::Log log;
  HandDelayer delayer;
  ManualClock clock;
  authsrv::MemoryStore store;
  authsrv::Exchange exchange;
  authsrv::Server server;
  unsigned short nPort = 0;
  std::thread thread;
};

class RawClient {
 public:
  explicit RawClient(unsigned short nPort);
  void Send(const Bytes& bytes);
  // One framed packet; empty when the server closed first.
  Bytes ReadPacket();
  // Everything until the server closes.
  Bytes ReadToEnd();
  size_t Available();

 private:
  asio::io_context io;
  asio::ip::tcp::socket socket;
};

}  // namespace srvtest
