// Connecting: the servers of the list in turn, each within the connect time limit (name
// resolution included), starting with the one Connect or Reconnect asked for.
#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <thread>
#if !defined(_WIN32)
#include <errno.h>
#include <sys/socket.h>
#endif

#include "framework/net/TcpClient.h"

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
  // Connections closed earlier in this event end before the new one begins.
  TheFramework().pump.CloseHandedOver();
  const unsigned long long nGeneration = m_nGeneration;
  const ServerAddress& server = m_servers[m_nServer];
  auto self = Keep();

  // Dropped with the attempt (Connected, Drop), so the reference it holds lasts no longer.
  TheFramework().pump.SetDeadline(m_deadline, m_connectTimeout, [this, self, nGeneration] {
    if (nGeneration == m_nGeneration)
      AttemptFailed("no answer within " + std::to_string(m_connectTimeout.count()) + " ms");
  });

  // An address is used as it is; a host name is resolved on a short-lived thread of its own
  // (the pump never blocks, and no resolver thread outlives the work), its result handed back
  // through the pump.
  asio::error_code ec;
  std::string strHost = server.strHost;
  const asio::ip::address address = asio::ip::make_address(strHost, ec);
  if (!ec) {
    if ((m_dwAddressFamily == 4 && !address.is_v4()) || (m_dwAddressFamily == 6 && !address.is_v6())) {
      asio::post(m_socket.get_executor(), [this, self, nGeneration] {
        if (nGeneration == m_nGeneration) AttemptFailed("the address is of the wrong family");
      });
      return;
    }
    ConnectTo({asio::ip::tcp::endpoint(address, server.nPort)}, nGeneration);
    return;
  }
  Resolve(strHost, server.nPort, nGeneration);
}

void CTcpClient::Resolve(const std::string& strHost, uint16_t nPort, unsigned long long nGeneration) {
  auto self = Keep();
  auto executor = m_socket.get_executor();
  const DWORD dwFamily = m_dwAddressFamily;
  try {
    std::thread([this, self, executor, strHost, nPort, dwFamily, nGeneration] {
      asio::io_context local;
      asio::ip::tcp::resolver resolver(local);
      asio::error_code ec;
      const std::string strPort = std::to_string(nPort);
      const auto flags = asio::ip::resolver_base::numeric_service;
      asio::ip::tcp::resolver::results_type results =
          dwFamily == 4   ? resolver.resolve(asio::ip::tcp::v4(), strHost, strPort, flags, ec)
          : dwFamily == 6 ? resolver.resolve(asio::ip::tcp::v6(), strHost, strPort, flags, ec)
                          : resolver.resolve(strHost, strPort, flags, ec);
      std::vector<asio::ip::tcp::endpoint> endpoints;
      for (const auto& entry : results) endpoints.push_back(entry.endpoint());
      asio::post(executor, [this, self, ec, endpoints, nGeneration] {
        if (nGeneration != m_nGeneration) return;
        if (ec || endpoints.empty()) {
          AttemptFailed("the name does not resolve (" + (ec ? ec.message() : std::string("no address")) +
                        ")");
          return;
        }
        ConnectTo(endpoints, nGeneration);
      });
    }).detach();
  } catch (...) {
    asio::post(executor, [this, self, nGeneration] {
      if (nGeneration == m_nGeneration) AttemptFailed("no thread to resolve the name");
    });
  }
}

void CTcpClient::ConnectTo(const std::vector<asio::ip::tcp::endpoint>& endpoints,
                           unsigned long long nGeneration) {
#if defined(_WIN32)
  auto self = Keep();
  asio::async_connect(m_socket, endpoints,
                      [this, self, nGeneration](const asio::error_code& ec, const asio::ip::tcp::endpoint&) {
                        if (nGeneration != m_nGeneration) return;
                        if (ec) {
                          AttemptFailed(ec.message());
                        } else {
                          Connected();
                        }
                      });
#else
  m_endpoints = endpoints;
  m_nEndpoint = 0;
  ConnectNext(nGeneration, asio::error_code());
#endif
}

#if !defined(_WIN32)
// asio's connect looks at the socket once more with poll before it asks for the result. Here the
// socket is made non-blocking (the direct writes of Send need that too), connect is called on it,
// and the result is asked for once the wait for writing ends. That end is only a hint: the wait
// can end on readiness the reactor saw before connect was called (a new socket polls as hung up)
// or saw for the socket that held its slot before. A known peer address means connected; no
// peer and no pending error means still connecting, and the wait starts again (asio re-polls
// the socket when a wait is queued, so a connect that ended meanwhile is not missed).
void CTcpClient::ConnectNext(unsigned long long nGeneration, asio::error_code ec) {
  auto self = Keep();
  for (; m_nEndpoint < m_endpoints.size(); ++m_nEndpoint) {
    const asio::ip::tcp::endpoint& endpoint = m_endpoints[m_nEndpoint];
    asio::error_code ignored;
    m_socket.close(ignored);  // of the endpoint before, never connected
    m_socket.open(endpoint.protocol(), ec);
    if (!ec) m_socket.non_blocking(true, ec);
    if (ec) continue;
    if (::connect(m_socket.native_handle(), endpoint.data(), static_cast<socklen_t>(endpoint.size())) == 0) {
      asio::post(m_socket.get_executor(),
                 [this, self, nGeneration] { ConnectDone(nGeneration, asio::error_code()); });
      return;
    }
    if (errno == EINPROGRESS || errno == EINTR) {  // interrupted, it goes on all the same
      WaitConnected(nGeneration);
      return;
    }
    ec.assign(errno, asio::system_category());
  }
  // Every address failed before a wait began: the failure still reaches the sinks from the pump.
  asio::post(m_socket.get_executor(), [this, self, nGeneration, ec] {
    if (nGeneration == m_nGeneration) AttemptFailed(ec.message());
  });
}

void CTcpClient::WaitConnected(unsigned long long nGeneration) {
  auto self = Keep();
  m_socket.async_wait(
      asio::socket_base::wait_write,
      [this, self, nGeneration](const asio::error_code& waited) { ConnectDone(nGeneration, waited); });
}

void CTcpClient::ConnectDone(unsigned long long nGeneration, const asio::error_code& waited) {
  if (nGeneration != m_nGeneration) return;
  asio::error_code ec = waited;
  if (!ec) {
    sockaddr_storage peer;
    socklen_t nPeer = sizeof peer;
    if (::getpeername(m_socket.native_handle(), reinterpret_cast<sockaddr*>(&peer), &nPeer) == 0) {
      Connected();
      return;
    }
    int nError = errno;
    if (nError == ENOTCONN) {
      socklen_t nSize = sizeof nError;
      if (::getsockopt(m_socket.native_handle(), SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0) nError = errno;
      if (nError == 0) {
        WaitConnected(nGeneration);
        return;
      }
    }
    ec.assign(nError, asio::system_category());
  }
  if (m_nEndpoint + 1 < m_endpoints.size()) {
    ++m_nEndpoint;
    ConnectNext(nGeneration, ec);
    return;
  }
  AttemptFailed(ec.message());
}
#endif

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
  m_deadline.Drop();
  ApplySocketOptions();
  m_state = CONNECTED;
  m_framer = PacketFramer(m_nLengthBytes, m_nConfigMaxPacket ? m_nConfigMaxPacket : m_nMaxPacket);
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
