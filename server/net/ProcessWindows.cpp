#include "server/net/Process.h"

#include <signal.h>

namespace authsrv {

const char kStopUsage[] = "Stops on Ctrl+C or Ctrl+Break in its console.";

// Sockets are handles, bounded by memory alone, and a write to a pipe whose reader went away
// fails without a signal: nothing to change.
uint64_t PrepareProcess() { return UINT64_MAX; }

// The C runtime raises SIGINT for Ctrl+C and SIGBREAK for Ctrl+Break.
void AddStopSignals(asio::signal_set& signals) {
  signals.add(SIGINT);
  signals.add(SIGBREAK);
  signals.add(SIGTERM);
}

// On Windows SO_REUSEADDR would let any other program bind the same port and take connections
// meant for the server: the port is claimed for this socket alone.
void ClaimPort(asio::ip::tcp::acceptor& acceptor, std::error_code& ec) {
  const BOOL bExclusive = TRUE;
  if (setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&bExclusive), sizeof bExclusive) != 0)
    ec = std::error_code(WSAGetLastError(), asio::error::get_system_category());
}

}  // namespace authsrv
