// An epoll set of the benchmarks' own event loops, closed on destruction. Each registration
// carries a pointer back to what it is for.
#pragma once

#include <stdint.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace bench {

class Epoll {
 public:
  Epoll() : m_fd(epoll_create1(EPOLL_CLOEXEC)) {}
  ~Epoll() {
    if (m_fd >= 0) close(m_fd);
  }
  Epoll(const Epoll&) = delete;
  Epoll& operator=(const Epoll&) = delete;
  bool Valid() const { return m_fd >= 0; }
  bool Control(int nOp, int fd, uint32_t dwEvents, void* pData) {
    epoll_event event{};
    event.events = dwEvents;
    event.data.ptr = pData;
    return epoll_ctl(m_fd, nOp, fd, &event) == 0;
  }
  int Wait(epoll_event* pEvents, int nMax, int nTimeoutMs) {
    return epoll_wait(m_fd, pEvents, nMax, nTimeoutMs);
  }

 private:
  int m_fd;
};

}  // namespace bench
