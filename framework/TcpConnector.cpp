// Connecting: the servers of the list in turn, each within the connect time limit (name
// resolution included), starting with the one Connect or Reconnect asked for.
#include <asio/connect.hpp>

#include "framework/TcpClient.h"

namespace mosfact {
namespace {

LogFacility& Log() { return TheFramework().log; }

}  // namespace

int CTcpClient::StartWalk(size_t nFirst) {
  if (m_servers.empty()) {
    Log().Error(MOSRI_ID_TCP_CLIENT, "Connect: no server list is loaded.");
    return 0;
  }
  Drop();
  m_state = CONNECTING;
  m_nServer = nFirst % m_servers.size();
  m_nTriesLeft = m_servers.size();
  TryServer();
  return 1;
}

void CTcpClient::TryServer() {
  // A new generation per attempt: the handlers of an abandoned one find it changed.
  ++m_nGeneration;
  asio::error_code ignored;
  m_socket.close(ignored);
  const unsigned long long nGeneration = m_nGeneration;
  const ServerAddress& server = m_servers[m_nServer];
  auto self = Keep();

  m_deadline.expires_after(m_connectTimeout);
  m_deadline.async_wait([this, self, nGeneration](const asio::error_code& ec) {
    if (ec || nGeneration != m_nGeneration) return;
    AttemptFailed("no answer within " + std::to_string(m_connectTimeout.count()) + " ms");
  });

  auto onResolved = [this, self, nGeneration](const asio::error_code& ec,
                                              asio::ip::tcp::resolver::results_type results) {
    if (nGeneration != m_nGeneration) return;
    if (ec) {
      AttemptFailed("the name does not resolve (" + ec.message() + ")");
      return;
    }
    asio::async_connect(m_socket, results,
                        [this, self, nGeneration](const asio::error_code& ec2,
                                                  const asio::ip::tcp::endpoint&) {
                          if (nGeneration != m_nGeneration) return;
                          if (ec2) {
                            AttemptFailed(ec2.message());
                          } else {
                            Connected();
                          }
                        });
  };
  const std::string strPort = std::to_string(server.nPort);
  const auto flags = asio::ip::resolver_base::numeric_service;
  if (m_dwAddressFamily == 4) {
    m_resolver.async_resolve(asio::ip::tcp::v4(), server.strHost, strPort, flags, onResolved);
  } else if (m_dwAddressFamily == 6) {
    m_resolver.async_resolve(asio::ip::tcp::v6(), server.strHost, strPort, flags, onResolved);
  } else {
    m_resolver.async_resolve(server.strHost, strPort, flags, onResolved);
  }
}

void CTcpClient::AttemptFailed(const std::string& strReason) {
  const ServerAddress& server = m_servers[m_nServer];
  Log().Error(MOSRI_ID_TCP_CLIENT, "Connect to %s port %u failed: %s.", server.strHost.c_str(),
              static_cast<unsigned>(server.nPort), strReason.c_str());
  if (--m_nTriesLeft > 0) {
    m_nServer = (m_nServer + 1) % m_servers.size();
    TryServer();
    return;
  }
  Drop();
  Log().Error(MOSRI_ID_TCP_CLIENT, "Connect: no server of the list could be reached.");
  Fire(false, [](ITcpClientSink* pSink) { pSink->OnError(MOSRI_TCP_NO_SERVER); });
}

void CTcpClient::Connected() {
  m_deadline.cancel();
  ApplySocketOptions();
  m_state = CONNECTED;
  m_framer = PacketFramer(m_nLengthBytes, m_nMaxPacket);
  StartRead();
  const ServerAddress& server = m_servers[m_nServer];
  Log().Trace(MOSRI_ID_TCP_CLIENT, "Connected to %s port %u.", server.strHost.c_str(),
              static_cast<unsigned>(server.nPort));
  Fire(true, [](ITcpClientSink* pSink) { pSink->OnConnectSuccess(); });
}

void CTcpClient::ApplySocketOptions() {
  asio::error_code ec;
  m_socket.set_option(asio::ip::tcp::no_delay(m_bNoDelay), ec);
  if (!ec) m_socket.set_option(asio::socket_base::keep_alive(m_bKeepAlive), ec);
  if (ec) Log().Error(MOSRI_ID_TCP_CLIENT, "Socket options not applied: %s.", ec.message().c_str());
}

}  // namespace mosfact
