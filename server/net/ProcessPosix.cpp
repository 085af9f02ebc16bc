#include "server/net/Process.h"

#include <signal.h>
#include <sys/resource.h>

namespace authsrv {

const char kStopUsage[] = "Stops on SIGINT or SIGTERM.";

uint64_t PrepareProcess() {
  signal(SIGPIPE, SIG_IGN);
  // Every connection holds a descriptor: the soft limit goes up to the hard one.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = raised.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t(limit.rlim_cur);
}

void AddStopSignals(asio::signal_set& signals) {
  signals.add(SIGINT);
  signals.add(SIGTERM);
}

// Linux never lets a second socket listen on a bound port, SO_REUSEADDR or not.
void ClaimPort(asio::ip::tcp::acceptor& acceptor, std::error_code& ec) {
  acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
}

}  // namespace authsrv
