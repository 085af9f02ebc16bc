// Learns the packet sizes of a real exchange: a relay between the component and the server
// that splits each direction into packets by their 16-bit length prefix and records the sizes.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/common/Sockets.h"

namespace bench {

class SizeProbe {
 public:
  explicit SizeProbe(int nServerPort);
  ~SizeProbe();
  SizeProbe(const SizeProbe&) = delete;
  SizeProbe& operator=(const SizeProbe&) = delete;

  int Port() const { return m_nPort; }
  // Packet sizes seen so far, in order: towards the server, towards the client.
  std::vector<int> Requests();
  std::vector<int> Replies();

 private:
  void Relay();

  int m_nServerPort;
  int m_nPort = 0;  // before m_listener, which fills it
  Socket m_listener;
  std::atomic<bool> m_bStop{false};
  std::mutex m_lock;
  std::vector<int> m_lstRequests, m_lstReplies;
  std::thread m_thread;
};

}  // namespace bench
