// The listening side: accepts connections and runs each one's exchanges. Every handler runs
// on the one thread that runs the I/O context, so the exchange needs no lock; many clients
// are served at once because no handler blocks. The server holds references to the
// exchange, the log and the delayer, which outlive it.
#pragma once

#include <stdint.h>

#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "server/Delayer.h"
#include "server/Exchange.h"
#include "server/Log.h"

namespace authsrv {

// "ADDR:PORT": ADDR an IPv4 or IPv6 literal (IPv6 may be in brackets) or a host name, whose
// first address is taken; port 0 asks for a free port.
bool ParseEndpoint(const std::string& text, asio::ip::tcp::endpoint& endpoint, std::string& error);
std::string FormatEndpoint(const asio::ip::tcp::endpoint& endpoint);

class Server {
 public:
  Server(asio::io_context& io, Exchange& exchange, Log& log, Delayer& delayer)
      : acceptor(io), exchange(exchange), log(log), delayer(delayer) {}

  // Binds and starts accepting; false with a message.
  bool Listen(const asio::ip::tcp::endpoint& endpoint, std::string& error);
  asio::ip::tcp::endpoint LocalEndpoint() const;

 private:
  void Accept();

  asio::ip::tcp::acceptor acceptor;
  Exchange& exchange;
  Log& log;
  Delayer& delayer;
  uint64_t nConnections = 0;
};

}  // namespace authsrv
