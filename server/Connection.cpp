#include "server/Connection.h"

#include <asio/read.hpp>
#include <asio/write.hpp>
#include <random>

#include "server/Server.h"

namespace authsrv {

Connection::Connection(asio::ip::tcp::socket socket, uint64_t nId, Exchange& exchange, Log& log,
                       Delayer& delayer)
    : socket(std::move(socket)), nId(nId), exchange(exchange), log(log), delayer(delayer) {
  std::error_code ec;
  const auto peer = this->socket.remote_endpoint(ec);
  strPeer = ec ? std::string("?") : FormatEndpoint(peer);
  // Each write leaves at once, so a split reply really arrives in pieces.
  this->socket.set_option(asio::ip::tcp::no_delay(true), ec);
}

void Connection::Note(const std::string& text) { log.Line("#" + std::to_string(nId) + " " + text); }

void Connection::Start() {
  Note("connected from " + strPeer);
  ReadLength();
}

void Connection::ReadLength() {
  auto self = shared_from_this();
  asio::async_read(socket, asio::buffer(head), [self](const std::error_code& ec, size_t) {
    if (ec) {
      self->Shut(ec == asio::error::eof ? "closed by the client" : "read failed: " + ec.message());
      return;
    }
    const size_t n = static_cast<size_t>(self->head[0] << 8 | self->head[1]);
    if (n < sizeof self->head) {
      self->Shut("packet length " + std::to_string(n) + " below its own 2 bytes, closing");
      return;
    }
    self->ReadRest(n);
  });
}

void Connection::ReadRest(size_t nLength) {
  packet.assign(nLength, 0);
  packet[0] = head[0];
  packet[1] = head[1];
  auto self = shared_from_this();
  asio::async_read(socket, asio::buffer(packet.data() + 2, nLength - 2),
                   [self](const std::error_code& ec, size_t) {
                     if (ec) {
                       self->Shut("closed by the client within a packet");
                       return;
                     }
                     self->Process();
                   });
}

void Connection::Process() {
  Outcome outcome = exchange.Handle(packet);
  // A plain reply leaves before its transcript lines are written: the client does not wait on
  // them. Those of a closing or faulty exchange still come first, as they explain what follows.
  const bool bPlain = !outcome.bClose && outcome.fault.mode == FaultMode::None;
  if (bPlain) Deliver(outcome);
  for (const std::string& line : outcome.lstLog) Note(line);
  if (bPlain) return;
  if (outcome.bClose) {
    Shut("closed by the server");
    return;
  }
  Deliver(outcome);
}

void Connection::Deliver(Outcome& outcome) {
  std::vector<uint8_t>& reply = outcome.Reply;
  const Fault& f = outcome.fault;
  if (f.mode != FaultMode::None)
    Note("fault " + DescribeFault(f) + "@" + std::to_string(outcome.ushCommand));
  switch (f.mode) {
    case FaultMode::None:
    case FaultMode::Refuse:  // the exchange has built the refusal
      break;
    case FaultMode::Never:
      ReadLength();  // keep listening: the client may send again on this connection
      return;
    case FaultMode::Late: {
      auto self = shared_from_this();
      auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(reply));
      delayer.After(std::chrono::milliseconds(f.nArg), [self, bytes] { self->Write(bytes, false); });
      return;
    }
    case FaultMode::Close:
      if (reply.size() > f.nArg) reply.resize(f.nArg);
      if (reply.empty()) {
        Shut("closed by the server");
        return;
      }
      Write(std::make_shared<const std::vector<uint8_t>>(std::move(reply)), true);
      return;
    case FaultMode::Garbage: {
      // The frame's length stays right, so the client reads one whole packet of noise.
      std::mt19937 random(std::random_device{}());
      for (size_t i = 2; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(random());
      break;
    }
    case FaultMode::Tamper:
      reply.back() ^= 0x01;  // the last byte belongs to the tag
      break;
    case FaultMode::Split: {
      auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(reply));
      WriteByte(bytes, 0, f.nArg);
      return;
    }
  }
  Write(std::make_shared<const std::vector<uint8_t>>(std::move(reply)), false);
}

void Connection::Write(Bytes bytes, bool bCloseAfter) {
  auto self = shared_from_this();
  asio::async_write(socket, asio::buffer(*bytes),
                    [self, bytes, bCloseAfter](const std::error_code& ec, size_t) {
                      if (ec) self->Shut("write failed: " + ec.message());
                      else if (bCloseAfter) self->Shut("closed by the server after " +
                                                       std::to_string(bytes->size()) + " bytes");
                      else self->ReadLength();
                    });
}

void Connection::WriteByte(Bytes bytes, size_t nAt, uint32_t nGapMs) {
  auto self = shared_from_this();
  asio::async_write(socket, asio::buffer(bytes->data() + nAt, 1),
                    [self, bytes, nAt, nGapMs](const std::error_code& ec, size_t) {
                      if (ec) {
                        self->Shut("write failed: " + ec.message());
                      } else if (nAt + 1 == bytes->size()) {
                        self->ReadLength();
                      } else {
                        self->delayer.After(std::chrono::milliseconds(nGapMs), [self, bytes, nAt, nGapMs] {
                          self->WriteByte(bytes, nAt + 1, nGapMs);
                        });
                      }
                    });
}

void Connection::Shut(const std::string& why) {
  if (bShut) return;
  bShut = true;
  std::error_code ec;
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket.close(ec);
  Note(why);
}

}  // namespace authsrv
