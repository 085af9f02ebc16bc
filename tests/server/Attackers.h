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

// Connections that each send the first bytes of a frame and then nothing, all from one source
// address: what once held every descriptor of the server. Closed by Stop or the destructor.
class HalfFrames {
 public:
  enum { kMaxConnections = 2000 };

  // head: the bytes each sends, by default a length prefix announcing the largest frame.
  HalfFrames(unsigned short nPort, size_t nConnections, const char* pszFrom,
             const Bytes& head = Bytes{0xFF, 0xFF});
  ~HalfFrames() { Stop(); }

  // How many the server has closed (each such connection reads the end of the stream).
  size_t ClosedByServer();
  void Stop();

 private:
  asio::io_context io;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> lstSockets;
};

// A client that sends one frame a few bytes at a time, when the test says so.
class SlowSender {
 public:
  SlowSender(unsigned short nPort, Bytes frame) : client(nPort), frame(std::move(frame)) {}

  // Sends the next n bytes (fewer at the end); true while bytes are left to send and the
  // connection takes them.
  bool Send(size_t n = 1);
  RawClient& Client() { return client; }

 private:
  RawClient client;
  Bytes frame;
  size_t nSent = 0;
};

}  // namespace srvtest
