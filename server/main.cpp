// authserverd: the reference authentication server.
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <memory>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include "server/Accounts.h"
#include "server/Clock.h"
#include "server/Crypto.h"
#include "server/Delayer.h"
#include "server/Descriptors.h"
#include "server/Exchange.h"
#include "server/Log.h"
#include "server/MemoryStore.h"
#include "server/Options.h"
#include "server/RedisStore.h"
#include "server/Server.h"
#include "server/StoreKey.h"

using namespace authsrv;

int main(int argc, char** argv) {
  ServerOptions options;
  std::string error;
  if (!ParseServerOptions(argc, argv, options, error)) {
    fprintf(stderr, "authserverd: %s\n\n%s", error.c_str(), kServerUsage);
    return 64;
  }
  if (options.bHelp) {
    fputs(kServerUsage, stdout);
    return 0;
  }
  if (options.redis.bPasswordInUrl) {
    for (int i = 1; i < argc; ++i) HideUrlPassword(strncmp(argv[i], "--store=", 8) == 0 ? argv[i] + 8 : argv[i]);
    fprintf(stderr,
            "authserverd: warning: a password on the command line can be read by other users of this machine "
            "while it starts; give it with --store-password-file FILE or in %s\n",
            kStorePasswordVariable);
  }
  if (!options.strMakeStoreKey.empty()) {
    if (!StoreKey::MakeFile(options.strMakeStoreKey, error)) {
      fprintf(stderr, "authserverd: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  asio::ip::tcp::endpoint endpoint;
  if (!ParseEndpoint(options.strListen, endpoint, error)) {
    fprintf(stderr, "authserverd: --listen: %s\n", error.c_str());
    return 64;
  }
  AccountTable accounts;
  if (!LoadAccounts(options.strAccounts, accounts, error)) {
    fprintf(stderr, "authserverd: %s\n", error.c_str());
    return 1;
  }
  if (!InitCrypto()) {
    fprintf(stderr, "authserverd: libgcrypt cannot be initialised\n");
    return 1;
  }
  FaultPlan faults;
  for (const FaultRule& rule : options.lstFaults)
    if (!faults.Add(rule, error)) {
      fprintf(stderr, "authserverd: %s\n", error.c_str());
      return 64;
    }

  // A reader of the log that goes away must not end the server.
  signal(SIGPIPE, SIG_IGN);
  asio::io_context io;
  Log log = Log::ToStdout();
  SystemClock clock;
  StoreKey storeKey;
  std::unique_ptr<Store> store;
  if (!options.bRedis) {
    store = std::make_unique<MemoryStore>(options.limits, clock);
  } else {
    if (!StoreKey::Load(options.strStoreKey, storeKey, error) || !ReadStorePassword(options, error)) {
      fprintf(stderr, "authserverd: %s\n", error.c_str());
      return 1;
    }
    auto redis = std::make_unique<RedisStore>(options.redis, storeKey, options.limits, clock, options.nStoreTimeoutMs);
    if (!redis->Connect(error)) {
      fprintf(stderr, "authserverd: cannot use the store: %s\n", error.c_str());
      return 1;
    }
    store = std::move(redis);
  }
  Exchange exchange(accounts, faults, *store, clock, options.codes);
  TimerDelayer delayer(io);
  const uint64_t nDescriptors = RaiseDescriptorLimit();
  ConnectionLimits& connections = options.connections;
  if (connections.nConnectionLimit == 0) connections.nConnectionLimit = ConnectionsWithin(nDescriptors);
  Server server(io, exchange, log, delayer, delayer, clock, connections);
  // Before the first line: whoever reads the port may stop the server at once.
  asio::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&](const std::error_code& ec, int signal) {
    if (!ec) log.Line("stopping on signal " + std::to_string(signal));
    io.stop();
  });
  if (!server.Listen(endpoint, error)) {
    fprintf(stderr, "authserverd: %s\n", error.c_str());
    return 1;
  }
  log.Raw("listening " + FormatEndpoint(server.LocalEndpoint()));
  log.Line(std::to_string(accounts.size()) + " accounts from " + options.strAccounts + ", store " + DescribeStore(options));
  log.Line("descriptor limit " + (nDescriptors == UINT64_MAX ? std::string("unlimited") : std::to_string(nDescriptors)) +
           ": at most " + std::to_string(connections.nConnectionLimit) + " connections, " +
           std::to_string(connections.nPeerLimit) + " from one address");
  for (const FaultRule& rule : options.lstFaults)
    log.Line("fault " + DescribeFault(rule.fault) + "@" + std::to_string(rule.ushCommand) +
             (rule.nRemaining < 0 ? std::string(" on every request")
                                  : " on the first " + std::to_string(rule.nRemaining)));
  io.run();
  return 0;
}
