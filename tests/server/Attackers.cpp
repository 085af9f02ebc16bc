/*
 * Opens many loopback connections that stall inside a frame, or feeds one frame in small pieces,
 * all with direct calls on the test's own thread.
 */
#include "Attackers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <asio/write.hpp>

namespace srvtest {

HalfFrames::HalfFrames(unsigned short nPort, size_t nConnections, const char* pszFrom, const Bytes& head) {
  EXPECT_LE(nConnections, size_t(kMaxConnections));
  nConnections = std::min(nConnections, size_t(kMaxConnections));
  // Port 0 lets the system pick a port for each socket, so they can share one source address.
  const asio::ip::tcp::endpoint from(asio::ip::make_address(pszFrom), 0);
  const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), nPort);
  for (size_t i = 0; i < nConnections; ++i) {
    auto socket = std::make_unique<asio::ip::tcp::socket>(io);
    socket->open(asio::ip::tcp::v4());
    socket->bind(from);
    socket->connect(server);
    std::error_code ec;
    asio::write(*socket, asio::buffer(head), ec);  // a refused one may be closed already
    lstSockets.push_back(std::move(socket));
  }
}

size_t HalfFrames::ClosedByServer() {
  size_t nClosed = 0;
  for (auto& socket : lstSockets) {
    socket->non_blocking(true);
    uint8_t b = 0;
    std::error_code ec;
    socket->read_some(asio::buffer(&b, 1), ec);
    // The sockets do not block, so an open idle connection reports would_block or try_again; any
    // other error counts as closed.
    nClosed += ec && ec != asio::error::would_block && ec != asio::error::try_again;
  }
  return nClosed;
}

void HalfFrames::Stop() {
  std::error_code ec;
  for (auto& socket : lstSockets) socket->close(ec);
  lstSockets.clear();
}

bool SlowSender::Send(size_t n) {
  n = std::min(n, frame.size() - nSent);
  // After a failed send nSent stays put, so it counts only bytes the connection took.
  if (!client.TrySend(Bytes(frame.begin() + long(nSent), frame.begin() + long(nSent + n)))) return false;
  nSent += n;
  // Sending the last bytes returns false too.
  return nSent < frame.size();
}

}  // namespace srvtest
