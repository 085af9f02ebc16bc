#include "server/net/Accept.h"

namespace authsrv {

// The connection's reads never wait: asio is told so of each accepted socket.
void AcceptOne(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket,
               asio::ip::tcp::endpoint& remote, std::error_code& ec) {
  acceptor.accept(socket, remote, ec);
  std::error_code ignored;
  if (!ec) socket.non_blocking(true, ignored);
}

}  // namespace authsrv
