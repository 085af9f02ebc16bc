#include "server/net/Connection.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <random>

#include "server/net/Server.h"

namespace authsrv {
namespace {

enum { kLengthBytes = 2 };

size_t FrameLength(const std::vector<uint8_t>& packet) {
  return static_cast<size_t>(packet[0] << 8 | packet[1]);
}

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& remote, uint64_t nId,
                       const ConnectionContext& context)
    : m_socket(std::move(socket)),
      m_peer(remote.address()),
      m_strPeer(FormatEndpoint(remote)),
      m_nId(nId),
      m_context(context),
      m_nAcceptedAtMs(context.clock.SteadyMs()) {}

void Connection::Note(const std::string& text) {
  if (!m_bNotedPeer) {
    m_bNotedPeer = true;
    Emit("connected from " + m_strPeer);
  }
  Emit(text);
}

void Connection::Emit(const std::string& text) {
  const std::string line = "#" + std::to_string(m_nId) + " " + text;
  if (m_bFresh) m_context.log.Line(line);
  else m_context.limiter.Line(line);
}

void Connection::Start() {
  const Log::Batch event(m_context.log);
  m_slot = m_context.table.Add(this, m_peer);
  m_bListed = true;
  ReadNext();
}

void Connection::Expire(const std::string& why, CloseReason reason) {
  const Log::Batch event(m_context.log);
  Shut(why, reason);
}

void Connection::Enter(Phase next) {
  m_phase = next;
  m_nPhaseSinceMs = m_context.clock.SteadyMs();
  if (m_bListed) m_context.table.SetIdle(m_slot, next == Phase::Idle);
}

void Connection::ReadNext() {
  m_packet = std::move(m_following);  // gives the last frame's room back
  m_following = std::vector<uint8_t>();
  if (m_packet.empty()) {
    Enter(Phase::Idle);
    AwaitBytes();
    return;
  }
  // The next frame began in the bytes of the last read: its deadline starts now.
  Enter(Phase::Reading);
  auto self = shared_from_this();
  asio::post(m_socket.get_executor(), [self] {
    const Log::Batch event(self->m_context.log);
    if (!self->m_bShut) self->Frame();
  });
}

void Connection::AwaitBytes() {
  auto self = shared_from_this();
  m_socket.async_wait(asio::socket_base::wait_read, [self](const std::error_code& ec) {
    const Log::Batch event(self->m_context.log);
    if (self->m_bShut) return;
    if (ec) {
      self->Shut("read failed: " + ec.message(), CloseReason::Error);
      return;
    }
    self->ReadAvailable();
  });
}

void Connection::ReadAvailable() {
  std::vector<uint8_t>& buffer = m_context.readBuffer;
  const size_t nHave = m_packet.size();
  // Once the length is known, no more than the frame still lacks; before, whatever has come.
  const size_t nRoom =
      nHave < kLengthBytes ? buffer.size() : std::min(buffer.size(), FrameLength(m_packet) - nHave);
  std::error_code ec;
  const size_t n = m_socket.read_some(asio::buffer(buffer.data(), nRoom), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    AwaitBytes();
    return;
  }
  if (ec == asio::error::eof) {
    Shut(nHave ? "closed by the client within a packet" : "closed by the client", CloseReason::Client);
    return;
  }
  if (ec) {
    Shut("read failed: " + ec.message(), CloseReason::Error);
    return;
  }
  if (nHave == 0) Enter(Phase::Reading);  // the deadline of this frame starts now
  m_packet.insert(m_packet.end(), buffer.begin(), buffer.begin() + n);
  Frame();
}

void Connection::Frame() {
  if (m_packet.size() < kLengthBytes) {
    AwaitBytes();
    return;
  }
  const size_t nLength = FrameLength(m_packet);
  if (nLength < kLengthBytes) {
    Shut("packet length " + std::to_string(nLength) + " below its own 2 bytes, closing",
         CloseReason::BadFrame);
    return;
  }
  if (m_packet.size() < nLength) {
    AwaitBytes();
    return;
  }
  if (m_packet.size() > nLength) {
    m_following.assign(m_packet.begin() + nLength, m_packet.end());
    m_packet.resize(nLength);
  }
  m_nFrameAtUs = m_context.clock.SteadyUs();
  Enter(Phase::Busy);
  Process();
}

void Connection::Process() {
  if (!m_context.exchange.Ask(m_packet, m_pending, shared_from_this())) Processed();
}

void Connection::Decided(const StoreResult& result) {
  if (m_bShut) return;                    // closed while the store decided
  const Log::Batch event(m_context.log);  // nested in the read's batch when told at once
  m_context.exchange.Finish(m_pending, result);
  Processed();
}

void Connection::Processed() {
  Outcome outcome = std::move(m_pending.out);
  m_context.counters.Handled(outcome);
  m_pending = Exchange::Pending();  // gives the request's room back
  m_bFresh = m_bFresh || outcome.bFresh;
  // Held in the event's batch: a plain reply leaves before they are written.
  for (const std::string& line : outcome.lstLog) Note(line);
  if (outcome.bClose) return Shut("closed by the server", CloseReason::Exchange);
  Answered(outcome);
  Deliver(outcome);
}

void Connection::Answered(const Outcome& outcome) {
  using Standing = ConnectionTable::Standing;
  // A copy of someone's request makes a connection no more than answered.
  if (outcome.bFresh) m_standing = outcome.bOpenedSession ? Standing::InSession : Standing::Answered;
  else if (m_standing == Standing::Keyless) m_standing = Standing::Answered;
  if (m_bListed) m_context.table.SetStanding(m_slot, m_standing);
}

void Connection::Deliver(Outcome& outcome) {
  std::vector<uint8_t>& reply = outcome.Reply;
  const Fault& f = outcome.fault;
  if (f.mode != FaultMode::None) {
    Note("fault " + DescribeFault(f) + "@" + std::to_string(outcome.ushCommand));
    m_context.log.Flush();
  }
  switch (f.mode) {
    case FaultMode::None:
    case FaultMode::Refuse:  // the exchange has built the refusal
      break;
    case FaultMode::Never:
      ReadNext();  // keep listening: the client may send again on this connection
      return;
    case FaultMode::Late: {
      auto self = shared_from_this();
      auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(reply));
      m_context.delayer.After(std::chrono::milliseconds(f.nArg), [self, bytes] {
        const Log::Batch event(self->m_context.log);
        if (!self->m_bShut) self->Write(*bytes, false);
      });
      return;
    }
    case FaultMode::Close:
      if (reply.size() > f.nArg) reply.resize(f.nArg);
      if (reply.empty()) {
        Shut("closed by the server", CloseReason::Fault);
        return;
      }
      Write(reply, true);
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
  Write(reply, false);
}

void Connection::Write(const std::vector<uint8_t>& reply, bool bCloseAfter) {
  // A reply nearly always fits the socket's buffer: it leaves now, with no completion to wait
  // for. What does not fit follows when the socket takes it, from a copy of the rest.
  m_context.counters.Replied(m_context.clock.SteadyUs() - m_nFrameAtUs);
  std::error_code ec;
  size_t nSent = m_socket.write_some(asio::buffer(reply), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    ec.clear();
    nSent = 0;
  }
  const size_t nBytes = reply.size();
  if (ec || nSent == nBytes) return Written(ec, nBytes, bCloseAfter);
  Enter(Phase::Sending);  // the peer has a deadline to take the rest
  auto self = shared_from_this();
  auto rest = std::make_shared<const std::vector<uint8_t>>(reply.begin() + long(nSent), reply.end());
  asio::async_write(m_socket, asio::buffer(*rest),
                    [self, rest, nBytes, bCloseAfter](const std::error_code& ec, size_t) {
                      const Log::Batch event(self->m_context.log);
                      if (!self->m_bShut) self->Written(ec, nBytes, bCloseAfter);
                    });
}

void Connection::Written(const std::error_code& ec, size_t nBytes, bool bCloseAfter) {
  if (ec) Shut("write failed: " + ec.message(), CloseReason::Error);
  else if (bCloseAfter)
    Shut("closed by the server after " + std::to_string(nBytes) + " bytes", CloseReason::Fault);
  else ReadNext();
}

void Connection::WriteByte(const Bytes& bytes, size_t nAt, uint32_t nGapMs) {
  auto self = shared_from_this();
  asio::async_write(m_socket, asio::buffer(bytes->data() + nAt, 1),
                    [self, bytes, nAt, nGapMs](const std::error_code& ec, size_t) {
                      const Log::Batch event(self->m_context.log);
                      if (self->m_bShut) return;
                      if (ec) {
                        self->Shut("write failed: " + ec.message(), CloseReason::Error);
                      } else if (nAt + 1 == bytes->size()) {
                        self->ReadNext();
                      } else {
                        self->m_context.delayer.After(std::chrono::milliseconds(nGapMs),
                                                      [self, bytes, nAt, nGapMs] {
                                                        const Log::Batch event(self->m_context.log);
                                                        if (!self->m_bShut)
                                                          self->WriteByte(bytes, nAt + 1, nGapMs);
                                                      });
                      }
                    });
}

void Connection::Shut(const std::string& why, CloseReason reason) {
  if (m_bShut) return;
  m_bShut = true;
  m_context.counters.Closed(reason);
  // What led here and why it closes are written before the connection goes, in one write.
  Note(why);
  m_context.log.Flush();
  if (m_bListed) m_context.table.Remove(m_slot);
  m_bListed = false;
  std::error_code ec;
  if (reason != CloseReason::Client) m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  m_socket.close(ec);
  m_packet = std::vector<uint8_t>();
  m_following = std::vector<uint8_t>();
}

}  // namespace authsrv
