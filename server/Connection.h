// One client connection: reads framed requests one after another, hands each to the
// exchange and sends the reply, spoiled on its way when a fault mode says so. It keeps
// itself alive through the handlers it has pending; it ends when the client closes, the
// exchange asks to close, or a fault closes it.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "server/Delayer.h"
#include "server/Exchange.h"
#include "server/Log.h"

namespace authsrv {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, uint64_t nId, Exchange& exchange, Log& log, Delayer& delayer);
  void Start();

 private:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  void ReadLength();
  void ReadRest(size_t nLength);
  void Process();
  void Deliver(Outcome& outcome);
  // Writes the bytes, then reads the next request (or closes, when bCloseAfter).
  void Write(Bytes bytes, bool bCloseAfter);
  void WriteByte(Bytes bytes, size_t nAt, uint32_t nGapMs);
  void Shut(const std::string& why);
  void Note(const std::string& text);

  asio::ip::tcp::socket socket;
  std::string strPeer;
  uint64_t nId;
  Exchange& exchange;
  Log& log;
  Delayer& delayer;
  uint8_t head[2] = {0, 0};
  std::vector<uint8_t> packet;
  bool bShut = false;
};

}  // namespace authsrv
