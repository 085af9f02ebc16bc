#include "Attackers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <asio/write.hpp>

namespace srvtest {

asio::ip::tcp::socket& Crowd::Open(unsigned short nPort, const char* pszFrom, int nReceiveBuffer) {
  auto socket = std::make_unique<asio::ip::tcp::socket>(m_io);
  socket->open(asio::ip::tcp::v4());
  // Before the connect, so that the window offered is small from the start.
  if (nReceiveBuffer > 0) socket->set_option(asio::socket_base::receive_buffer_size(nReceiveBuffer));
  socket->bind(asio::ip::tcp::endpoint(asio::ip::make_address(pszFrom), 0));
  socket->connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), nPort));
  m_lstSockets.push_back(std::move(socket));
  return *m_lstSockets.back();
}

size_t Crowd::ClosedByServer() {
  size_t nClosed = 0;
  for (auto& socket : m_lstSockets) {
    socket->non_blocking(true);
    uint8_t b[4096];
    std::error_code ec;
    // Replies a connection was sent come before the end of its stream.
    while (!ec) socket->read_some(asio::buffer(b), ec);
    nClosed += ec != asio::error::would_block && ec != asio::error::try_again;
  }
  return nClosed;
}

void Crowd::Stop() {
  std::error_code ec;
  for (auto& socket : m_lstSockets) socket->close(ec);
  m_lstSockets.clear();
}

HalfFrames::HalfFrames(unsigned short nPort, size_t nConnections, const char* pszFrom, const Bytes& head) {
  EXPECT_LE(nConnections, size_t(kMaxConnections));
  for (size_t i = 0; i < std::min(nConnections, size_t(kMaxConnections)); ++i) {
    asio::ip::tcp::socket& socket = Open(nPort, pszFrom);
    std::error_code ec;
    if (!head.empty()) asio::write(socket, asio::buffer(head), ec);  // a refused one may be closed already
  }
}

NonReaders::NonReaders(unsigned short nPort, size_t nConnections, const char* pszFrom,
                       const std::vector<Bytes>& frames) {
  EXPECT_LE(nConnections, size_t(kMaxConnections));
  for (size_t i = 0; i < std::min(nConnections, size_t(kMaxConnections)); ++i) {
    asio::ip::tcp::socket& socket = Open(nPort, pszFrom, 1);
    socket.non_blocking(true);
    for (const Bytes& frame : frames) {
      std::error_code ec;
      if (socket.write_some(asio::buffer(frame), ec) != frame.size()) break;  // full, or closed
    }
  }
}

bool SlowSender::Send(size_t n) {
  n = std::min(n, m_frame.size() - m_nSent);
  if (!m_client.TrySend(Bytes(m_frame.begin() + long(m_nSent), m_frame.begin() + long(m_nSent + n))))
    return false;
  m_nSent += n;
  return m_nSent < m_frame.size();
}

}  // namespace srvtest
