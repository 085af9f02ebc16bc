/*
 * Runs a fixed four-packet exchange over loopback sockets, in which both ends use the same state
 * machine and differ only in which steps they send. Advance moves packets through the one buffer,
 * sealing before a send and opening after a receive, and returns what the socket must be waited on
 * for. The server thread and the concurrent client call it from epoll loops, while the single
 * client drives it on one blocking socket. Sizes and keys are held by reference, so they must
 * outlive each connection.
 */
#include "bench/roundtrip/LimitExchange.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "bench/common/Epoll.h"

namespace bench {

// One buffer, as large as the largest packet, serves both directions because the steps strictly
// alternate. The client sends step 0, so its first packet is sealed here, and a failure is kept
// for Advance to report.
LimitConnection::LimitConnection(Socket s, const PacketSizes& sizes, LimitKeys& keys, bool bServer)
    : m_socket(std::move(s)),
      m_sizes(sizes),
      m_keys(keys),
      m_bServer(bServer),
      m_packet(size_t(std::max({sizes.n308, sizes.n309, sizes.n310, sizes.n311}))) {
  m_bBroken = Sending() && !Seal();
}

// Valid only while m_nStep is below kSteps. After the last step Sending() is false, which keeps
// Advance from sealing a fifth packet.
int LimitConnection::Size() const {
  const int sizes[kSteps] = {m_sizes.n308, m_sizes.n309, m_sizes.n310, m_sizes.n311};
  return sizes[m_nStep];
}

// The packet of the current step: length prefix, clear header, sealed body of zeros. A request
// is sealed alone, a reply with the nonce of its request.
bool LimitConnection::Seal() {
  const bool bRequest = m_nStep % 2 == 0;
  const int nSize = Size(), nHeader = bRequest ? m_sizes.nRequestHeader : m_sizes.nReplyHeader;
  std::fill(m_packet.begin(), m_packet.begin() + nSize, 0);
  // High byte first: 300 is written as 1, 44. A size must fit in 16 bits, or Open's comparison
  // fails.
  m_packet[0] = uint8_t(nSize >> 8);
  m_packet[1] = uint8_t(nSize);
  uint8_t* pSealed = &m_packet[size_t(nHeader)];
  // The body is what remains after header and overhead: 300 bytes with an 18-byte header leave 300
  // - 18 - 28 = 254 to encrypt, and the sealed result fills the packet to its end.
  if (!(bRequest ? m_keys.requests : m_keys.replies)
           .Seal(pSealed, size_t(nSize - nHeader - kGcmOverhead), bRequest ? nullptr : m_request.data()))
    return false;
  if (bRequest) std::copy(pSealed, pSealed + kGcmNonce, m_request.begin());
  return true;
}

// Opens the packet of the current step, received whole, as Seal sealed it.
bool LimitConnection::Open() {
  const bool bRequest = m_nStep % 2 == 0;
  const int nSize = Size(), nHeader = bRequest ? m_sizes.nRequestHeader : m_sizes.nReplyHeader;
  if ((m_packet[0] << 8 | m_packet[1]) != nSize) return false;
  uint8_t* pSealed = &m_packet[size_t(nHeader)];
  // Kept so that the server's next Seal can tie its reply to this request.
  if (bRequest) std::copy(pSealed, pSealed + kGcmNonce, m_request.begin());
  return (bRequest ? m_keys.requests : m_keys.replies)
      .Open(pSealed, size_t(nSize - nHeader), bRequest ? nullptr : m_request.data());
}

// Can be called again after kRead or kWrite: m_nStep and m_nDone hold the place, even in the
// middle of a packet.
LimitConnection::Want LimitConnection::Advance() {
  if (m_bBroken) return kFailed;
  while (m_nStep < kSteps) {
    const size_t nSize = size_t(Size());
    const ssize_t n = Sending() ? write(m_socket.Fd(), &m_packet[m_nDone], nSize - m_nDone)
                                : read(m_socket.Fd(), &m_packet[m_nDone], nSize - m_nDone);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Sending() ? kWrite : kRead;
    // Zero from read means the peer closed before the exchange was over, which is a failure here.
    if (n <= 0) return kFailed;
    // After 120 of 300 bytes the next call asks for the other 180, so a read never runs into the
    // following packet.
    if ((m_nDone += size_t(n)) < nSize) continue;
    // Must come before the step advances, since Sending, Size and Open all depend on m_nStep, and
    // before Seal overwrites the buffer.
    if (!Sending() && !Open()) return kFailed;
    ++m_nStep;
    m_nDone = 0;
    if (Sending() && !Seal()) return kFailed;
  }
  if (!m_bServer) return kDone;
  uint8_t end;  // the server's part ends with the client's close
  // Zero bytes is the awaited close; a byte beyond the last request fails the exchange.
  const ssize_t n = read(m_socket.Fd(), &end, 1);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kRead;
  return n == 0 ? kDone : kFailed;
}

namespace {

uint32_t EventsFor(LimitConnection::Want want) {
  return want == LimitConnection::kWrite ? EPOLLOUT : EPOLLIN;
}

}  // namespace

// The thread is the last member, so Serve starts only once the listener and key text are ready.
LimitServer::LimitServer(const PacketSizes& sizes, std::string strKeyText)
    : m_sizes(sizes),
      m_strKeyText(std::move(strKeyText)),
      m_listener(ListenLoopback(&m_nPort)),
      m_thread([this] { Serve(); }) {}

LimitServer::~LimitServer() {
  // Set before connecting, so that the woken loop sees it.
  m_bStop = true;
  Socket wake = ConnectLoopback(m_nPort);  // ends the wait at once
  m_thread.join();
}

void LimitServer::Serve() {
  // The server learns the key text from the request; a careful server derives its keys once
  // per key text, and this one serves a single key text.
  LimitKeys keys(m_strKeyText);
  Epoll poll;
  if (!poll.Valid() || !SetNonBlocking(m_listener) ||
      !poll.Control(EPOLL_CTL_ADD, m_listener.Fd(), EPOLLIN, nullptr))
    return;
  // Owns the connections, keyed by the pointer epoll hands back. Declared after the keys, it is
  // destroyed before them.
  std::map<LimitConnection*, std::unique_ptr<LimitConnection>> open;
  epoll_event events[256];
  while (!m_bStop) {
    const int nReady = poll.Wait(events, 256, 100);
    for (int i = 0; i < nReady && !m_bStop; ++i) {
      auto* pConnection = static_cast<LimitConnection*>(events[i].data.ptr);
      if (!pConnection) {  // the listener: take every waiting connection
        // Ends when no connection is waiting, which requires the listener to be non-blocking.
        for (Socket s = Accept(m_listener); s.Valid(); s = Accept(m_listener)) {
          if (!SetNonBlocking(s)) continue;
          auto connection = std::make_unique<LimitConnection>(std::move(s), m_sizes, keys, true);
          const int fd = connection->Sock().Fd();
          if (poll.Control(EPOLL_CTL_ADD, fd, EPOLLIN, connection.get()))
            open.emplace(connection.get(), std::move(connection));
        }
        continue;
      }
      const LimitConnection::Want want = pConnection->Advance();
      if (want == LimitConnection::kDone || want == LimitConnection::kFailed)
        open.erase(pConnection);  // closing the socket leaves the epoll set
      else poll.Control(EPOLL_CTL_MOD, pConnection->Sock().Fd(), EventsFor(want), pConnection);
    }
  }
}

Socket RunLimitExchange(int nPort, const PacketSizes& sizes, LimitKeys& keys) {
  LimitConnection connection(ConnectLoopback(nPort), sizes, keys, false);
  // On a blocking socket one call runs all four steps, so anything but kDone is a failure.
  if (!connection.Sock().Valid() || connection.Advance() != LimitConnection::kDone) return Socket();
  return connection.Release();
}

bool RunConcurrentLimit(int nPort, const PacketSizes& sizes, LimitKeys& keys, int nCount,
                        std::vector<Socket>* pOpen) {
  Epoll poll;
  if (!poll.Valid()) return false;
  std::vector<std::unique_ptr<LimitConnection>> connections;
  connections.reserve(size_t(nCount));
  for (int i = 0; i < nCount; ++i) {
    Socket s = ConnectLoopbackNonBlocking(nPort);
    if (!s.Valid()) return false;
    connections.push_back(std::make_unique<LimitConnection>(std::move(s), sizes, keys, false));
    // The first step is a send, tried once the connection is writable, i.e. established.
    if (!poll.Control(EPOLL_CTL_ADD, connections.back()->Sock().Fd(), EPOLLOUT, connections.back().get()))
      return false;
  }
  int nRunning = nCount;
  epoll_event events[256];
  while (nRunning > 0) {
    const int nReady = poll.Wait(events, 256, 5000);
    if (nReady <= 0) return false;  // nothing moved for seconds: a lost connection
    for (int i = 0; i < nReady; ++i) {
      auto* pConnection = static_cast<LimitConnection*>(events[i].data.ptr);
      const LimitConnection::Want want = pConnection->Advance();
      if (want == LimitConnection::kFailed) return false;
      if (want == LimitConnection::kDone) {
        --nRunning;
        // The socket stays open, so it must leave the set: another event would make Advance return
        // kDone again and count this exchange twice.
        poll.Control(EPOLL_CTL_DEL, pConnection->Sock().Fd(), 0, nullptr);
      } else {
        poll.Control(EPOLL_CTL_MOD, pConnection->Sock().Fd(), EventsFor(want), pConnection);
      }
    }
  }
  // Reached only when all have finished; on an earlier return pOpen is untouched and the
  // connections close with the vector.
  for (auto& connection : connections) pOpen->push_back(connection->Release());
  return true;
}

}  // namespace bench
