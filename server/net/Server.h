// The listening side: accepts connections, keeps them within the caps and the deadlines, and
// runs each one's exchanges. Every handler runs on the one thread that runs the I/O context, so
// the exchange needs no lock; many clients are served at once because no handler blocks.
//
// Deadlines are checked once a second against the clock: a connection must deliver a valid
// request within the frame deadline of its accept, a frame must be whole within the frame
// deadline of its first byte, a reply the socket did not take at once must be taken within the
// frame deadline (a peer that does not read), and a connection with no traffic for the idle
// limit (between frames, or while its reply is decided) is closed. When a peer or the whole
// server is at its cap, a connection gives way as the connection table orders it (none that
// holds an open session); when none may, the new connection is closed at once. A failing
// accept (out of descriptors) is tried again after a pause that doubles from 10 ms up to 1 s.
// The server holds references to the exchange, the log, the delayers, the clock and the
// counters, which outlive it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "server/exchange/Exchange.h"
#include "server/net/Connection.h"
#include "server/net/ConnectionTable.h"
#include "server/net/Log.h"
#include "server/net/RepeatLimiter.h"
#include "server/store/Clock.h"
#include "server/store/Delayer.h"
#include "server/store/Limits.h"

namespace authsrv {

// "ADDR:PORT": ADDR an IPv4 or IPv6 literal (IPv6 may be in brackets) or a host name, whose
// first address is taken; port 0 asks for a free port.
bool ParseEndpoint(const std::string& text, asio::ip::tcp::endpoint& endpoint, std::string& error);
std::string FormatEndpoint(const asio::ip::tcp::endpoint& endpoint);

class Server {
 public:
  // delayer spoils replies on their way (late, split); housekeeping runs the deadline checks
  // and the accept retries. limits.nConnectionLimit must be set (not 0).
  Server(asio::io_context& io, Exchange& exchange, Log& log, Delayer& delayer, Delayer& housekeeping,
         Clock& clock, const ConnectionLimits& limits, Counters& counters);

  // Binds and starts accepting; false with a message.
  bool Listen(const asio::ip::tcp::endpoint& endpoint, std::string& error);
  asio::ip::tcp::endpoint LocalEndpoint() const;
  // Bytes the open connections hold for frames being read.
  size_t BufferedBytes() const;
  // Open connections, and those in a phase.
  size_t Connections() const { return m_table.Count(); }
  size_t CountIn(Connection::Phase phase) const;

 private:
  // Waits for connections to accept, then takes them.
  void Accept();
  // Takes up to a burst of connections from the backlog.
  void TakeBacklog();
  void Accepted(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& remote);
  void AcceptFailed(const std::error_code& ec);
  void Admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& remote);
  // Closes the connection that gives way for a new one, when there is one.
  bool MakeRoom(Connection* pGivesWay, const std::string& why);
  void CheckDeadlines();

  asio::ip::tcp::acceptor m_acceptor;
  Log& m_log;
  Delayer& m_housekeeping;
  Clock& m_clock;
  ConnectionLimits m_limits;
  RepeatLimiter m_limiter;
  ConnectionTable m_table;
  std::vector<uint8_t> m_readBuffer;  // every connection's reads land here first
  ConnectionContext m_context;
  uint64_t m_nConnections = 0;
  uint32_t m_nAcceptFailures = 0;  // in a row
};

}  // namespace authsrv
