#include <signal.h>

#include "server/Process.h"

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

}  // namespace authsrv
