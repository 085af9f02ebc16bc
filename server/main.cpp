// authserverd: the reference authentication server.
#include <stdio.h>

#include <exception>
#include <memory>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include "server/Metrics.h"
#include "server/Options.h"
#include "server/StoreChoice.h"
#include "server/accounts/Accounts.h"
#include "server/codec/Crypto.h"
#include "server/exchange/Exchange.h"
#include "server/net/Descriptors.h"
#include "server/net/Log.h"
#include "server/net/Process.h"
#include "server/net/Server.h"
#include "server/store/Clock.h"
#include "server/store/Delayer.h"

using namespace authsrv;

namespace {

int Serve(int argc, char** argv) {
  ServerOptions options;
  std::string error;
  if (!ParseServerOptions(argc, argv, options, error)) {
    fprintf(stderr, "authserverd: %s\n\n%s", error.c_str(), ServerUsage().c_str());
    return 64;
  }
  if (options.bHelp) {
    fputs(ServerUsage().c_str(), stdout);
    return 0;
  }
  const int nStoreDone = PrepareStore(argc, argv, options);
  if (nStoreDone != kGoOn) return nStoreDone;
  asio::ip::tcp::endpoint endpoint;
  if (!ParseEndpoint(options.strListen, endpoint, error)) {
    fprintf(stderr, "authserverd: --listen: %s\n", error.c_str());
    return 64;
  }
  asio::ip::tcp::endpoint metricsEndpoint;
  if (!options.strMetrics.empty() && !ParseEndpoint(options.strMetrics, metricsEndpoint, error)) {
    fprintf(stderr, "authserverd: --metrics: %s\n", error.c_str());
    return 64;
  }
  AccountTable accounts;
  if (!LoadAccounts(options.strAccounts, accounts, error)) {
    fprintf(stderr, "authserverd: %s\n", error.c_str());
    return 1;
  }
  if (!InitCrypto()) {
    fprintf(stderr, "authserverd: the system's cryptography cannot be used\n");
    return 1;
  }
  FaultPlan faults;
  for (const FaultRule& rule : options.lstFaults)
    if (!faults.Add(rule, error)) {
      fprintf(stderr, "authserverd: %s\n", error.c_str());
      return 64;
    }

  const uint64_t nDescriptors = PrepareProcess();
  asio::io_context io;
  Log log = Log::ToStdout();
  SystemClock clock;
  TimerDelayer delayer(io);
  const std::unique_ptr<Store> store = OpenStore(options, io, delayer, clock, error);
  if (!store) {
    fprintf(stderr, "authserverd: %s\n", error.c_str());
    return 1;
  }
  Exchange exchange(accounts, faults, *store, clock, options.codes);
  ConnectionLimits& connections = options.connections;
  if (connections.nConnectionLimit == 0) connections.nConnectionLimit = ConnectionsWithin(nDescriptors);
  Counters counters;
  Server server(io, exchange, log, delayer, delayer, clock, connections, counters);
  // Before the first line: whoever reads the port may stop the server at once.
  asio::signal_set stop(io);
  AddStopSignals(stop);
  stop.async_wait([&](const std::error_code& ec, int signal) {
    if (!ec) log.Line("stopping on signal " + std::to_string(signal));
    io.stop();
  });
  if (!server.Listen(endpoint, error)) {
    fprintf(stderr, "authserverd: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<HttpListener> metrics;
  if (!options.strMetrics.empty()) {
    metrics = ServeMetrics(metricsEndpoint, options, io, delayer, counters, server, *store, error);
    if (!metrics) {
      fprintf(stderr, "authserverd: %s\n", error.c_str());
      return 1;
    }
  }
  log.Raw("listening " + FormatEndpoint(server.LocalEndpoint()));
  if (metrics) log.Line("metrics on http://" + FormatEndpoint(metrics->LocalEndpoint()) + "/metrics");
  log.Line(std::to_string(accounts.size()) + " accounts from " + options.strAccounts + ", store " +
           DescribeStore(options));
  log.Line("descriptor limit " +
           (nDescriptors == UINT64_MAX ? std::string("unlimited") : std::to_string(nDescriptors)) +
           ": at most " + std::to_string(connections.nConnectionLimit) + " connections, " +
           std::to_string(connections.nPeerLimit) + " from one address");
  for (const FaultRule& rule : options.lstFaults)
    log.Line("fault " + DescribeFault(rule.fault) + "@" + std::to_string(rule.ushCommand) +
             (rule.nRemaining < 0 ? std::string(" on every request")
                                  : " on the first " + std::to_string(rule.nRemaining)));
  io.run();
  return 0;
}

}  // namespace

// What escapes (asio's errors from the I/O thread, an allocation that fails) is said before the
// process ends, not left to std::terminate.
int main(int argc, char** argv) {
  try {
    return Serve(argc, argv);
  } catch (const std::exception& e) {
    fprintf(stderr, "authserverd: %s\n", e.what());
    return 1;
  }
}
