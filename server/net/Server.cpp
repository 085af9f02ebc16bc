#include "server/net/Server.h"

#include <algorithm>

#include <asio/post.hpp>

#include "base/Check.h"
#include "server/net/Accept.h"
#include "server/net/Process.h"

namespace authsrv {
namespace {

const std::chrono::milliseconds kCheckEvery(1000);
const std::chrono::milliseconds kFirstAcceptPause(10);
const std::chrono::milliseconds kLongestAcceptPause(1000);
const int kAcceptBurst = 256;     // connections taken at once, before the other handlers run again
const size_t kReadBytes = 65536;  // a whole frame of the largest length

}  // namespace

bool ParseEndpoint(const std::string& text, asio::ip::tcp::endpoint& endpoint, std::string& error) {
  error = "expected ADDR:PORT, as in 127.0.0.1:8601 or [::1]:0, not " + text;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long nPort = std::stoul(port);
  if (nPort > 65535) return false;
  std::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (!ec) {
    endpoint = asio::ip::tcp::endpoint(address, static_cast<unsigned short>(nPort));
    error.clear();
    return true;
  }
  // A host name (such as localhost): its first address.
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  const auto found = resolver.resolve(host, port, asio::ip::tcp::resolver::passive, ec);
  if (ec || found.empty()) {
    error = "cannot resolve " + host + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  endpoint = found.begin()->endpoint();
  error.clear();
  return true;
}

std::string FormatEndpoint(const asio::ip::tcp::endpoint& endpoint) {
  const std::string address = endpoint.address().to_string();
  const std::string port = std::to_string(endpoint.port());
  return endpoint.address().is_v6() ? "[" + address + "]:" + port : address + ":" + port;
}

Server::Server(asio::io_context& io, Exchange& exchange, Log& log, Delayer& delayer, Delayer& housekeeping,
               Clock& clock, const ConnectionLimits& limits, Counters& counters)
    : m_acceptor(io),
      m_log(log),
      m_housekeeping(housekeeping),
      m_clock(clock),
      m_limits(limits),
      m_limiter(log, clock),
      m_readBuffer(kReadBytes),
      m_context{exchange, log, m_limiter, delayer, clock, m_table, m_readBuffer, counters} {}

bool Server::Listen(const asio::ip::tcp::endpoint& endpoint, std::string& error) {
  std::error_code ec;
  m_acceptor.open(endpoint.protocol(), ec);
  if (!ec) ClaimPort(m_acceptor, ec);
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) m_acceptor.non_blocking(true, ec);
  // Accepted connections take this over: each write leaves at once, so a split reply really
  // arrives in pieces.
  if (!ec) m_acceptor.set_option(asio::ip::tcp::no_delay(true), ec);
  if (ec) {
    error = "cannot listen on " + FormatEndpoint(endpoint) + ": " + ec.message();
    return false;
  }
  Accept();
  m_housekeeping.After(kCheckEvery, [this] { CheckDeadlines(); });
  return true;
}

asio::ip::tcp::endpoint Server::LocalEndpoint() const {
  std::error_code ec;
  return m_acceptor.local_endpoint(ec);
}

size_t Server::BufferedBytes() const {
  size_t n = 0;
  for (const Connection* c : m_table.All()) n += c->BufferedBytes();
  return n;
}

size_t Server::CountIn(Connection::Phase phase) const {
  size_t n = 0;
  for (const Connection* c : m_table.All()) n += c->CurrentPhase() == phase;
  return n;
}

void Server::Accept() {
  m_acceptor.async_wait(asio::socket_base::wait_read, [this](const std::error_code& ec) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) return AcceptFailed(ec);
    TakeBacklog();
  });
}

void Server::TakeBacklog() {
  // A burst of connections waits in the backlog: take what is there now, so that their
  // connect time limits do not run out while each waits for a turn of its own.
  const Log::Batch burst(m_log);
  for (int i = 0; i < kAcceptBurst; ++i) {
    std::error_code ec;
    asio::ip::tcp::socket socket(m_acceptor.get_executor());
    asio::ip::tcp::endpoint remote;
    AcceptOne(m_acceptor, socket, remote, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return Accept();
    if (ec == asio::error::connection_aborted) continue;  // gone before it was taken
    if (ec) return AcceptFailed(ec);
    Accepted(std::move(socket), remote);
  }
  // More may be waiting: the next burst comes after the handlers queued now, ahead of those
  // the next wait for events brings.
  asio::post(m_acceptor.get_executor(), [this] { TakeBacklog(); });
}

void Server::Accepted(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& remote) {
  if (m_nAcceptFailures > 0)
    m_log.Line("accept works again after " + std::to_string(m_nAcceptFailures) + " failures");
  m_nAcceptFailures = 0;
  Admit(std::move(socket), remote);
}

void Server::AcceptFailed(const std::error_code& ec) {
  // Out of descriptors, for instance: the connection waits in the backlog, so trying again at
  // once would spin. One line for the whole run of failures.
  m_context.counters.AcceptFailed();
  if (m_nAcceptFailures++ == 0)
    m_log.Line("accept failed: " + ec.message() + "; trying again with growing pauses");
  const auto pause =
      std::min(kFirstAcceptPause * (1 << std::min<uint32_t>(m_nAcceptFailures - 1, 7)), kLongestAcceptPause);
  m_housekeeping.After(pause, [this] { Accept(); });
}

void Server::Admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& remote) {
  std::error_code ec;
  const uint64_t nId = ++m_nConnections;
  const auto peer = remote.address();
  const auto refuse = [&](const std::string& why) {
    socket.close(ec);
    m_context.counters.Closed(CloseReason::NoRoom);
    m_limiter.Line("#" + std::to_string(nId) + " from " + FormatEndpoint(remote) + " refused: " + why +
                   ", each with a session or a request under way");
  };
  // The reasons are worded only when a cap is reached.
  if (m_table.CountOf(peer) >= m_limits.nPeerLimit) {
    const std::string perPeer = std::to_string(m_table.CountOf(peer)) + " connections from " +
                                ConnectionTable::DescribeGroup(ConnectionTable::GroupOf(peer));
    if (!MakeRoom(m_table.ToGiveWayOf(peer), perPeer)) return refuse(perPeer);
  }
  if (m_table.Count() >= m_limits.nConnectionLimit) {
    const std::string inAll = std::to_string(m_table.Count()) + " connections in all";
    if (!MakeRoom(m_table.ToGiveWay(), inAll)) return refuse(inAll);
  }
  std::make_shared<Connection>(std::move(socket), remote, nId, m_context)->Start();
}

bool Server::MakeRoom(Connection* pGivesWay, const std::string& why) {
  if (!pGivesWay) return false;
  const bool bKeyless = pGivesWay->CurrentStanding() == ConnectionTable::Standing::Keyless;
  // One with an open session or inside a request or reply never gives way.
  MOSRI_ASSERT(bKeyless || (pGivesWay->CurrentStanding() == ConnectionTable::Standing::Answered &&
                            pGivesWay->CurrentPhase() == Connection::Phase::Idle));
  pGivesWay->Expire(std::string("closed, the oldest ") + (bKeyless ? "without a valid request" : "idle") +
                        ", to make room for a new connection (" + why + ")",
                    CloseReason::GiveWay);
  return true;
}

void Server::CheckDeadlines() {
  // Bounded by the connections open: each is looked at once a second.
  const uint64_t nNow = m_clock.SteadyMs();
  const uint64_t nFrameMs = uint64_t(m_limits.nFrameDeadlineS) * 1000,
                 nIdleMs = uint64_t(m_limits.nIdleLimitS) * 1000;
  const std::string frameDeadline = std::to_string(m_limits.nFrameDeadlineS) + " s";
  for (Connection* c : m_table.All()) {
    const auto keep = c->shared_from_this();
    const uint64_t nFor = nNow - c->PhaseSinceMs();
    using Phase = Connection::Phase;
    if (c->CurrentStanding() == ConnectionTable::Standing::Keyless && nNow - c->AcceptedAtMs() > nFrameMs)
      c->Expire("no valid request within " + frameDeadline + " of its accept, closing",
                CloseReason::Deadline);
    else if (c->CurrentPhase() == Phase::Reading && nFor > nFrameMs)
      c->Expire("no whole frame within " + frameDeadline + " of its first byte, closing",
                CloseReason::Deadline);
    else if (c->CurrentPhase() == Phase::Sending && nFor > nFrameMs)
      c->Expire("reply not taken by the client within " + frameDeadline + ", closing", CloseReason::Deadline);
    else if ((c->CurrentPhase() == Phase::Idle || c->CurrentPhase() == Phase::Busy) && nFor > nIdleMs)
      c->Expire(std::string(c->CurrentPhase() == Phase::Idle ? "idle" : "reply not sent") +
                    " for more than " + std::to_string(m_limits.nIdleLimitS) + " s, closing",
                CloseReason::Deadline);
  }
  m_limiter.Flush();
  m_housekeeping.After(kCheckEvery, [this] { CheckDeadlines(); });
}

}  // namespace authsrv
