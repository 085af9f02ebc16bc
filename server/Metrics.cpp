#include "server/Metrics.h"

#include "server/metrics/Exposition.h"

namespace authsrv {

const char* StoreKind(const ServerOptions& o) {
  if (!o.bRedis) return "memory";
  return o.redis.ViaSentinels() ? "redis-sentinel" : "redis";
}

std::unique_ptr<HttpListener> ServeMetrics(const asio::ip::tcp::endpoint& endpoint, const ServerOptions& o,
                                           asio::io_context& io, Delayer& housekeeping,
                                           const Counters& counters, const Server& server, const Store& store,
                                           std::string& error) {
  const char* pszKind = StoreKind(o);
  auto listener = std::make_unique<HttpListener>(io, housekeeping, [&counters, &server, &store, pszKind] {
    using Phase = Connection::Phase;
    Snapshot s;
    s.phases = {server.CountIn(Phase::Idle), server.CountIn(Phase::Reading), server.CountIn(Phase::Busy),
                server.CountIn(Phase::Sending)};
    s.store = store.Stats();
    s.pszStoreKind = pszKind;
    return Expose(counters, s);
  });
  if (!listener->Listen(endpoint, error)) {
    error = "cannot serve metrics on " + FormatEndpoint(endpoint) + ": " + error;
    return nullptr;
  }
  return listener;
}

}  // namespace authsrv
