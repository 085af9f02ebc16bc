#include "bench/common/Sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace bench {
namespace {

sockaddr_in Address(uint32_t dwAddress, int nPort) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(nPort));
  address.sin_addr.s_addr = htonl(dwAddress);
  return address;
}

sockaddr_in Loopback(int nPort) { return Address(INADDR_LOOPBACK, nPort); }

void NoDelay(int fd) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

Socket::~Socket() {
  if (m_fd >= 0) close(m_fd);
}

Socket& Socket::operator=(Socket&& other) noexcept {
  std::swap(m_fd, other.m_fd);
  return *this;
}

Socket ListenLoopback(int* pPort) {
  *pPort = 0;
  return ListenOn(INADDR_LOOPBACK, pPort);
}

Socket ListenOn(uint32_t dwAddress, int* pPort) {
  Socket s(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address = Address(dwAddress, *pPort);
  socklen_t nSize = sizeof address;
  if (!s.Valid() || bind(s.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s.Fd(), 4096) != 0 || getsockname(s.Fd(), reinterpret_cast<sockaddr*>(&address), &nSize) != 0)
    return Socket();
  *pPort = ntohs(address.sin_port);
  return s;
}

Socket ConnectLoopback(int nPort) {
  Socket s(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address = Loopback(nPort);
  if (!s.Valid() || connect(s.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return Socket();
  NoDelay(s.Fd());
  return s;
}

Socket ConnectLoopbackNonBlocking(int nPort) {
  Socket s(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
  sockaddr_in address = Loopback(nPort);
  if (!s.Valid() ||
      (connect(s.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS))
    return Socket();
  NoDelay(s.Fd());
  return s;
}

bool SetNonBlocking(const Socket& s) {
  const int nFlags = fcntl(s.Fd(), F_GETFL);
  return nFlags >= 0 && fcntl(s.Fd(), F_SETFL, nFlags | O_NONBLOCK) == 0;
}

Socket Accept(const Socket& listener) {
  Socket s(accept(listener.Fd(), nullptr, nullptr));
  if (s.Valid()) NoDelay(s.Fd());
  return s;
}

bool ReadFull(const Socket& s, void* pData, size_t n) {
  auto* p = static_cast<unsigned char*>(pData);
  while (n > 0) {
    const ssize_t got = read(s.Fd(), p, n);
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

bool WriteFull(const Socket& s, const void* pData, size_t n) {
  const auto* p = static_cast<const unsigned char*>(pData);
  while (n > 0) {
    const ssize_t put = write(s.Fd(), p, n);
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
  }
  return true;
}

}  // namespace bench
