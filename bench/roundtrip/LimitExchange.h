// The limit of one verification on this machine: what no implementation can avoid. A fresh
// loopback connection and two round trips with the byte counts of 308->309 and 310->311,
// each message sealed and opened with AES-256-GCM, over blocking sockets, nothing parsed.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "bench/roundtrip/Sockets.h"

namespace bench {

// Whole packet sizes on the wire, length prefix included, and the clear header in front of
// the sealed body (18 bytes, plus the game signature in a request).
struct PacketSizes {
  int n308 = 0, n309 = 0, n310 = 0, n311 = 0;
  int nRequestHeader = 0;
  int nReplyHeader = 18;
};

// The server side: a thread that answers one connection after the other.
class LimitServer {
 public:
  LimitServer(const PacketSizes& sizes, const std::string& strKeyText);
  ~LimitServer();
  LimitServer(const LimitServer&) = delete;
  LimitServer& operator=(const LimitServer&) = delete;

  int Port() const { return m_nPort; }

 private:
  void Serve();

  PacketSizes m_sizes;
  std::string m_strKeyText;
  int m_nPort = 0;  // before m_listener, which fills it
  Socket m_listener;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

// The client side of one exchange, keys derived and connection opened inside; false when a
// step failed.
bool RunLimitExchange(int nPort, const PacketSizes& sizes, const std::string& strKeyText);

}  // namespace bench
