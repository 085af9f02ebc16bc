// The counters and the server's present state as a page of Prometheus's text format 0.0.4:
// each metric with its # HELP and # TYPE lines, counters named authserverd_..._total, the reply
// latency a histogram in seconds, gauges for the connections by phase and the store in use.
#pragma once

#include <stddef.h>

#include <array>
#include <string>

#include "server/metrics/Counters.h"
#include "server/store/Store.h"

namespace authsrv {

// The connections' phases as the page names them, in the order of Connection::Phase.
extern const char* const kPhaseNames[4];

// What the page shows beside the counters, taken at the scrape.
struct Snapshot {
  std::array<size_t, 4> phases{};  // open connections in each phase, as kPhaseNames
  StoreStats store;
  const char* pszStoreKind = "memory";  // memory, redis or redis-sentinel
};

std::string Expose(const Counters& counters, const Snapshot& snapshot);

}  // namespace authsrv
