// One client connection: reads framed requests one after another, hands each to the exchange
// and sends the reply, spoiled on its way when a fault mode says so. A frame's buffer grows by
// what has arrived of it, never by what its length announces, and an idle connection holds no
// buffer. It keeps itself alive through the handlers it has pending and is listed in the
// server's connection table while open; it ends when the client closes, the exchange asks to
// close, a fault closes it, or the server expires it (a deadline, or room for another).
//
// Its phase and when that phase began are what the server's deadlines judge: reading (from a
// frame's first byte), idle (waiting for the next frame) and busy (deciding and sending a reply).
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "server/Clock.h"
#include "server/ConnectionTable.h"
#include "server/Delayer.h"
#include "server/Exchange.h"
#include "server/Log.h"

namespace authsrv {

// What a connection works with; all of it outlives the connection's time in the table.
struct ConnectionContext {
  Exchange& exchange;
  Log& log;
  Delayer& delayer;  // late and split replies
  Clock& clock;
  ConnectionTable& table;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  enum class Phase { Idle, Reading, Busy };

  Connection(asio::ip::tcp::socket socket, uint64_t nId, const ConnectionContext& context);
  // Lists it in the table and starts reading.
  void Start();
  // Closes it, with the reason in the log.
  void Expire(const std::string& why) { Shut(why); }

  Phase CurrentPhase() const { return phase; }
  uint64_t PhaseSinceMs() const { return nPhaseSinceMs; }
  // Bytes held for the frame being read.
  size_t BufferedBytes() const { return packet.capacity(); }

 private:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  void Enter(Phase next);
  void AwaitBytes();
  void ReadAvailable();
  void ReadNext();
  void Process();
  void Deliver(Outcome& outcome);
  // Writes the bytes, then reads the next request (or closes, when bCloseAfter).
  void Write(Bytes bytes, bool bCloseAfter);
  void WriteByte(Bytes bytes, size_t nAt, uint32_t nGapMs);
  void Shut(const std::string& why);
  void Note(const std::string& text);

  asio::ip::tcp::socket socket;
  asio::ip::address peer;
  std::string strPeer;
  uint64_t nId;
  ConnectionContext context;
  std::vector<uint8_t> packet;  // the frame so far, its length prefix included
  Phase phase = Phase::Busy;
  uint64_t nPhaseSinceMs = 0;
  bool bListed = false;
  ConnectionTable::Handle slot;
  bool bShut = false;
};

}  // namespace authsrv
