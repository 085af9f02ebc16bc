// Attacks on the server's connections as fixtures a test starts and stops, loopback only and
// bounded in count: they wait for nothing themselves, since the test drives the server's clock.
#pragma once

#include <stddef.h>

#include <memory>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "Loopback.h"

namespace srvtest {

// Connections from one source address, each opened and fed by the constructor of a kind below,
// held until Stop or the destructor.
class Crowd {
 public:
  enum { kMaxConnections = 2000 };

  ~Crowd() { Stop(); }
  // How many the server has closed (each such connection reads the end of the stream).
  size_t ClosedByServer();
  void Stop();

 protected:
  // nReceiveBuffer: bytes of the socket's receive buffer (0: the system's default).
  asio::ip::tcp::socket& Open(unsigned short nPort, const char* pszFrom, int nReceiveBuffer = 0);

  asio::io_context m_io;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> m_lstSockets;
};

// Connections that each send the first bytes of a frame and then nothing: what once held every
// descriptor of the server.
class HalfFrames : public Crowd {
 public:
  // head: the bytes each sends, by default a length prefix announcing the largest frame; none
  // for connections that stay silent.
  HalfFrames(unsigned short nPort, size_t nConnections, const char* pszFrom,
             const Bytes& head = Bytes{0xFF, 0xFF});
};

// Connections that send requests and never read a reply, their receive buffers as small as the
// system allows: each sends the frames one after another while its socket takes them at once.
class NonReaders : public Crowd {
 public:
  NonReaders(unsigned short nPort, size_t nConnections, const char* pszFrom,
             const std::vector<Bytes>& frames);
};

// A client that sends one frame a few bytes at a time, when the test says so.
class SlowSender {
 public:
  SlowSender(unsigned short nPort, Bytes frame) : m_client(nPort), m_frame(std::move(frame)) {}

  // Sends the next n bytes (fewer at the end); true while bytes are left to send and the
  // connection takes them.
  bool Send(size_t n = 1);
  RawClient& Client() { return m_client; }

 private:
  RawClient m_client;
  Bytes m_frame;
  size_t m_nSent = 0;
};

}  // namespace srvtest
