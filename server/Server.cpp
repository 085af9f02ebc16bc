#include "server/Server.h"

#include "server/Connection.h"

namespace authsrv {

bool ParseEndpoint(const std::string& text, asio::ip::tcp::endpoint& endpoint, std::string& error) {
  error = "expected ADDR:PORT, as in 127.0.0.1:8601 or [::1]:0, not " + text;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long nPort = std::stoul(port);
  if (nPort > 65535) return false;
  std::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (!ec) {
    endpoint = asio::ip::tcp::endpoint(address, static_cast<unsigned short>(nPort));
    error.clear();
    return true;
  }
  // A host name (such as localhost): its first address.
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  const auto found = resolver.resolve(host, port, asio::ip::tcp::resolver::passive, ec);
  if (ec || found.empty()) {
    error = "cannot resolve " + host + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  endpoint = found.begin()->endpoint();
  error.clear();
  return true;
}

std::string FormatEndpoint(const asio::ip::tcp::endpoint& endpoint) {
  const std::string address = endpoint.address().to_string();
  const std::string port = std::to_string(endpoint.port());
  return endpoint.address().is_v6() ? "[" + address + "]:" + port : address + ":" + port;
}

bool Server::Listen(const asio::ip::tcp::endpoint& endpoint, std::string& error) {
  std::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + FormatEndpoint(endpoint) + ": " + ec.message();
    return false;
  }
  Accept();
  return true;
}

asio::ip::tcp::endpoint Server::LocalEndpoint() const {
  std::error_code ec;
  return acceptor.local_endpoint(ec);
}

void Server::Accept() {
  acceptor.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      std::make_shared<Connection>(std::move(socket), ++nConnections, exchange, log, delayer)->Start();
      Accept();
      return;
    }
    // Out of descriptors, for instance: try again a little later rather than spin.
    log.Line("accept failed: " + ec.message());
    delayer.After(std::chrono::milliseconds(100), [this] { Accept(); });
  });
}

}  // namespace authsrv
