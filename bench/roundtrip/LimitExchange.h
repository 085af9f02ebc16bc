// The limit of one verification on this machine: what a careful implementation could not
// avoid. A loopback connection and two round trips with the byte counts of 308->309 and
// 310->311, each message sealed and opened in place with AES-256-GCM, nothing parsed but the
// length prefix. Keys are derived and cipher handles opened once per key text and thread.
#pragma once

#include <stdint.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/Gcm.h"
#include "bench/common/Sockets.h"

namespace bench {

// Whole packet sizes on the wire, length prefix included, and the clear header in front of
// the sealed body (18 bytes, plus the game signature in a request).
struct PacketSizes {
  int n308 = 0, n309 = 0, n310 = 0, n311 = 0;
  int nRequestHeader = 0;
  int nReplyHeader = 18;
};

// The two keys of one key text, for one thread.
struct LimitKeys {
  explicit LimitKeys(const std::string& strKeyText)
      : requests(strKeyText, "request"), replies(strKeyText, "reply") {}
  Gcm requests, replies;
};

// One side of one exchange over a socket, advanced as far as the socket lets it: blocking
// sockets run it to its end in one call, non-blocking ones step by step from a poll loop.
// The client sends the requests; the server answers them and then waits for the client's close.
class LimitConnection {
 public:
  enum Want { kRead, kWrite, kDone, kFailed };

  LimitConnection(Socket s, const PacketSizes& sizes, LimitKeys& keys, bool bServer);
  Want Advance();
  const Socket& Sock() const { return m_socket; }
  Socket Release() { return std::move(m_socket); }

 private:
  enum { kSteps = 4 };
  bool Sending() const { return m_nStep < kSteps && (m_nStep % 2 == 1) == m_bServer; }
  int Size() const;
  bool Seal();
  bool Open();

  Socket m_socket;
  const PacketSizes& m_sizes;
  LimitKeys& m_keys;
  bool m_bServer;
  bool m_bBroken = false;  // the first packet could not be sealed
  int m_nStep = 0;
  size_t m_nDone = 0;  // bytes of the current packet sent or received
  std::vector<uint8_t> m_packet;
  std::array<uint8_t, kGcmNonce> m_request{};  // each reply is sealed with its request's nonce
};

// The server side: one thread serving every connection at once from one epoll loop.
class LimitServer {
 public:
  LimitServer(const PacketSizes& sizes, std::string strKeyText);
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

// The client side of one exchange over a blocking connection; the connection is handed back
// open, so that its close is not timed. An invalid socket when a step failed.
Socket RunLimitExchange(int nPort, const PacketSizes& sizes, LimitKeys& keys);

// nCount exchanges at once on the calling thread, over non-blocking connections driven by one
// epoll loop; the connections are handed back open in pOpen. False when one failed.
bool RunConcurrentLimit(int nPort, const PacketSizes& sizes, LimitKeys& keys, int nCount,
                        std::vector<Socket>* pOpen);

}  // namespace bench
