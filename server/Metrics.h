// The program's metrics page: the counters with the connections and the store as they are at
// the scrape, served where --metrics says.
#pragma once

#include <memory>
#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "server/Options.h"
#include "server/metrics/Counters.h"
#include "server/metrics/HttpListener.h"
#include "server/net/Server.h"
#include "server/store/Store.h"

namespace authsrv {

// What the page calls the store the options name: memory, redis or redis-sentinel.
const char* StoreKind(const ServerOptions& o);

// Listens on the endpoint; null with a message naming it. Everything given outlives the listener.
std::unique_ptr<HttpListener> ServeMetrics(const asio::ip::tcp::endpoint& endpoint, const ServerOptions& o,
                                           asio::io_context& io, Delayer& housekeeping,
                                           const Counters& counters, const Server& server, const Store& store,
                                           std::string& error);

}  // namespace authsrv
