/*
 * Relays bytes between a client and the server on a thread of its own and notes the size of each
 * packet passing either way. Connections are handled one after another. A Framer per direction
 * cuts the stream into packets and appends to the shared lists, which the getters copy under the
 * same lock.
 */
#include "bench/roundtrip/SizeProbe.h"

#include <poll.h>
#include <unistd.h>

namespace bench {
namespace {

// Splits a byte stream into packets by their big-endian 16-bit length prefix.
class Framer {
 public:
  explicit Framer(std::vector<int>& sizes) : m_sizes(sizes) {}
  void Feed(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (m_nPrefix < 2) {
        // The bytes 1 and 44 give 300; the prefix counts itself, so 298 bytes remain.
        m_nLength = m_nLength << 8 | p[i];
        if (++m_nPrefix == 2) m_nLeft = m_nLength - 2;
      } else {
        --m_nLeft;
      }
      // Checked after the prefix too, so a packet of length 2 is recorded without waiting for
      // another byte.
      if (m_nPrefix == 2 && m_nLeft <= 0) {
        m_sizes.push_back(m_nLength);
        m_nPrefix = m_nLength = 0;
      }
    }
  }

 private:
  std::vector<int>& m_sizes;
  int m_nPrefix = 0, m_nLength = 0, m_nLeft = 0;
};

}  // namespace

SizeProbe::SizeProbe(int nServerPort)
    : m_nServerPort(nServerPort), m_listener(ListenLoopback(&m_nPort)), m_thread([this] { Relay(); }) {}

SizeProbe::~SizeProbe() {
  // Set before the connection that wakes Accept, so the loop sees it and ends.
  m_bStop = true;
  Socket wake = ConnectLoopback(m_nPort);
  m_thread.join();
}

std::vector<int> SizeProbe::Requests() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lstRequests;
}

std::vector<int> SizeProbe::Replies() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lstReplies;
}

void SizeProbe::Relay() {
  while (!m_bStop) {
    Socket client = Accept(m_listener);
    if (m_bStop || !client.Valid()) continue;
    Socket server = ConnectLoopback(m_nServerPort);
    // New framers start each connection at a packet boundary, while the lists keep growing across
    // connections.
    Framer up(m_lstRequests), down(m_lstReplies);
    pollfd fds[2] = {{client.Fd(), POLLIN, 0}, {server.Fd(), POLLIN, 0}};
    unsigned char chunk[65536];
    bool bOpen = server.Valid();
    while (bOpen && !m_bStop) {
      // The 100 ms timeout lets an idle relay notice m_bStop.
      if (poll(fds, 2, 100) <= 0) continue;
      for (int i = 0; i < 2 && bOpen; ++i) {
        // Hang-ups and errors are read as well, so that read reports the end.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
        const Socket& to = i == 0 ? server : client;
        // Bytes are forwarded before they are recorded, so the receiver may have a packet before
        // its size is listed. When either side ends, both sockets are closed.
        bOpen = n > 0 && WriteFull(to, chunk, size_t(n));
        if (bOpen) {
          std::lock_guard<std::mutex> hold(m_lock);
          (i == 0 ? up : down).Feed(chunk, size_t(n));
        }
      }
    }
  }
}

}  // namespace bench
