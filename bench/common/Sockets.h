// Loopback sockets for the limit programs and the size probe.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace bench {

// A socket closed on destruction.
class Socket {
 public:
  explicit Socket(int fd = -1) : m_fd(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int Fd() const { return m_fd; }
  bool Valid() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// Listens on 127.0.0.1 at a free port; *pPort receives it.
// (with a backlog for thousands of connections at once, as far as net.core.somaxconn allows)
Socket ListenLoopback(int* pPort);
// The same on an IPv4 address (host byte order) at *pPort, 0 for a free one.
Socket ListenOn(uint32_t dwAddress, int* pPort);
// Connects to 127.0.0.1:nPort with Nagle's algorithm off.
Socket ConnectLoopback(int nPort);
// The same without waiting: the connection completes once the socket turns writable.
Socket ConnectLoopbackNonBlocking(int nPort);
bool SetNonBlocking(const Socket& s);
// An invalid socket when none is waiting on a non-blocking listener.
Socket Accept(const Socket& listener);
// Whole transfers; false on an error or an early end of the stream.
bool ReadFull(const Socket& s, void* pData, size_t n);
bool WriteFull(const Socket& s, const void* pData, size_t n);

}  // namespace bench
