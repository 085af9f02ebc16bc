// One client connection: reads framed requests one after another, hands each to the exchange
// and sends the reply, spoiled on its way when a fault mode says so. A frame's buffer grows by
// what has arrived of it, never by what its length announces, and an idle connection holds no
// buffer. It keeps itself alive through the handlers it has pending and is listed in the
// server's connection table while open; it ends when the client closes, the exchange asks to
// close, a fault closes it, or the server expires it (a deadline, or room for another).
//
// Its phase and when that phase began are what the server's deadlines judge: reading (from a
// frame's first byte), idle (waiting for the next frame), busy (deciding a reply, the store's
// answer included, and sending it while the socket takes it at once) and sending (a reply the socket did not
// take at once). Its standing in the connection table follows its requests: keyless until one is answered, in
// session while its last reply opened a session. Until it has made a request afresh (one only
// the key's holder can make) its lines go through the repeat limiter: anyone can cause them.
// Its first line, where it connected from, waits for its second (its first request, or its
// close), so that it is written as the connection turns out to be, in the same write.
//
// The log lines of one event (a read, a write done, an expiry) are written together when the
// event's handler ends, after the reply has left; and before the socket closes (the line of the
// close with them) or a spoiled reply leaves, as they explain what follows.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "server/exchange/Exchange.h"
#include "server/metrics/Counters.h"
#include "server/net/ConnectionTable.h"
#include "server/net/Log.h"
#include "server/net/RepeatLimiter.h"
#include "server/store/Clock.h"
#include "server/store/Delayer.h"

namespace authsrv {

// What a connection works with; all of it outlives the connection's time in the table.
struct ConnectionContext {
  Exchange& exchange;
  Log& log;
  RepeatLimiter& limiter;  // lines of connections without a fresh request
  Delayer& delayer;        // late and split replies
  Clock& clock;
  ConnectionTable& table;
  // One read's landing place, shared by every connection of the I/O thread: a read copies
  // what it got into its frame before any other handler runs. At least one whole frame long.
  std::vector<uint8_t>& readBuffer;
  Counters& counters;
};

// While the store decides, the store holds the connection (as the sink of its decision); a
// decision that comes after the connection has closed changes nothing.
class Connection final : public std::enable_shared_from_this<Connection>, public DecisionSink {
 public:
  enum class Phase { Idle, Reading, Busy, Sending };

  // socket: as AcceptOne takes it, non-blocking.
  Connection(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& remote, uint64_t nId,
             const ConnectionContext& context);
  // Lists it in the table and starts reading.
  void Start();
  // Closes it, with the reason in the log.
  void Expire(const std::string& why, CloseReason reason);

  Phase CurrentPhase() const { return m_phase; }
  uint64_t PhaseSinceMs() const { return m_nPhaseSinceMs; }
  ConnectionTable::Standing CurrentStanding() const { return m_standing; }
  uint64_t AcceptedAtMs() const { return m_nAcceptedAtMs; }
  // Bytes held for the frame being read (and for those that came with it).
  size_t BufferedBytes() const { return m_packet.capacity() + m_following.capacity(); }

 private:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  void Enter(Phase next);
  // Its standing after a request was answered.
  void Answered(const Outcome& outcome);
  void AwaitBytes();
  void ReadAvailable();
  // Acts on what the frame holds: waits for more, closes, or handles the whole frame.
  void Frame();
  void ReadNext();
  void Process();
  void Decided(const StoreResult& result) override;
  // Acts on the outcome of the request: closes, or sends the reply.
  void Processed();
  void Deliver(Outcome& outcome);
  // Writes the bytes, then reads the next request (or closes, when bCloseAfter).
  void Write(const std::vector<uint8_t>& reply, bool bCloseAfter);
  void Written(const std::error_code& ec, size_t nBytes, bool bCloseAfter);
  void WriteByte(const Bytes& bytes, size_t nAt, uint32_t nGapMs);
  // CloseReason::Client: the client has closed its side, so only the descriptor is left to close.
  void Shut(const std::string& why, CloseReason reason);
  void Note(const std::string& text);
  void Emit(const std::string& text);  // one line, past the repeat limiter unless fresh

  asio::ip::tcp::socket m_socket;
  asio::ip::address m_peer;
  std::string m_strPeer;
  uint64_t m_nId;
  ConnectionContext m_context;
  std::vector<uint8_t> m_packet;     // the frame so far, its length prefix included
  std::vector<uint8_t> m_following;  // bytes that came after the frame being handled
  Exchange::Pending m_pending;       // the request being decided
  Phase m_phase = Phase::Busy;
  uint64_t m_nPhaseSinceMs = 0;
  uint64_t m_nAcceptedAtMs = 0;
  uint64_t m_nFrameAtUs = 0;  // when the request being handled was whole
  ConnectionTable::Standing m_standing = ConnectionTable::Standing::Keyless;
  bool m_bFresh = false;  // a request of it was decided afresh
  bool m_bNotedPeer = false;
  bool m_bListed = false;
  ConnectionTable::Handle m_slot;
  bool m_bShut = false;
};

}  // namespace authsrv
