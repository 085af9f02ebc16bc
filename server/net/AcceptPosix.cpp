#include "server/net/Accept.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace authsrv {
namespace {

// What asio knows of a socket, reached through its protected member: asio sets a socket
// non-blocking with an ioctl when it is told so, or when its first wait starts, unless its own
// state says it already is. Naming the member through a derived class is what the language lets
// such a class do.
struct SocketState : asio::ip::tcp::socket {
  static asio::detail::socket_ops::state_type& Of(asio::ip::tcp::socket& socket) {
    return (socket.*(&SocketState::impl_)).get_implementation().state_;
  }
};

}  // namespace

void AcceptOne(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket,
               asio::ip::tcp::endpoint& remote, std::error_code& ec) {
  sockaddr_storage address{};
  socklen_t nAddress = sizeof address;
  const int fd = accept4(acceptor.native_handle(), reinterpret_cast<sockaddr*>(&address), &nAddress,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    ec = std::error_code(errno, asio::error::get_system_category());
    return;
  }
  const size_t nCopied = std::min<size_t>(nAddress, remote.capacity());  // a TCP peer's address always fits
  memcpy(remote.data(), &address, nCopied);
  remote.resize(nCopied);
  socket.assign(remote.protocol(), fd, ec);
  if (ec) {
    close(fd);
    return;
  }
  // Non-blocking from the accept, as the socket's non_blocking(true) would record it; and, as the
  // descriptor is the accept's own, no duplicate of it keeps it in the reactor's epoll set once
  // closed, so its close needs no removal of its own.
  asio::detail::socket_ops::state_type& state = SocketState::Of(socket);
  state |= asio::detail::socket_ops::user_set_non_blocking;
  state &= ~asio::detail::socket_ops::possible_dup;
}

}  // namespace authsrv
