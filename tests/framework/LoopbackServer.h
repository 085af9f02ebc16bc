// A TCP server on a loopback address for the client tests, running on its own thread:
// accepts every connection, records what clients send, sends and closes on request.
#pragma once

#include <stdint.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {

class LoopbackServer {
 public:
  explicit LoopbackServer(const char* lpszAddress = "127.0.0.1");
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool Listening() const { return m_nPort != 0; }
  uint16_t Port() const { return m_nPort; }
  int Accepted();
  std::string Received();
  bool ClientClosed();  // the latest connection was closed by the client
  // What the server saw, in order: "accept" for each connection, "end" for each one the client
  // closed (of any connection, also an older one).
  std::string Seen();
  // Waits, without pumping the client's events, until Seen() is strSeen; false when it still
  // is not after nLimitMs (a loopback wait bound, not a time limit under test).
  bool WaitUntilSeen(const std::string& strSeen, int nLimitMs = 5000);
  // To the latest connection; one write per call.
  void Send(const std::string& bytes);
  void CloseClient();
  // Resets the latest connection (closed with no lingering: the client gets an RST) and
  // returns once that is done.
  void ResetClient();

  // A port on which nothing listens.
  static uint16_t DeadPort();

 private:
  void Accept();
  void Read(const std::shared_ptr<asio::ip::tcp::socket>& socket);
  void Note(const char* lpszWhat);  // with m_mutex held

  asio::io_context m_io;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;
  asio::ip::tcp::acceptor m_acceptor;
  uint16_t m_nPort = 0;
  std::mutex m_mutex;
  std::shared_ptr<asio::ip::tcp::socket> m_latest;
  int m_nAccepted = 0;
  std::string m_received;
  bool m_bClientClosed = false;
  std::string m_seen;
  std::condition_variable m_seenChanged;
  std::thread m_thread;
};

// A server that never answers a connect: its backlog is full with a connection it never accepts,
// so the SYN of any other is dropped.
class SilentServer {
 public:
  SilentServer();
  bool Listening() const { return m_nPort != 0; }
  uint16_t Port() const { return m_nPort; }

 private:
  asio::io_context m_io;
  asio::ip::tcp::acceptor m_acceptor;
  asio::ip::tcp::socket m_filler;
  std::vector<asio::ip::tcp::socket> m_extraFillers;
  uint16_t m_nPort = 0;
};

}  // namespace fwtest
