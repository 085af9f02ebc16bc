// The server's counters: requests by command and how they ended, closes by reason, errors, and
// the latency of replies. Plain integers, not atomics: every hook and the scrape that reads them
// run on the server's one I/O thread. Every label is an index into an array fixed at compile
// time, so a hook is an increment or two: no lookup by name, no allocation.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>

#include "server/exchange/Exchange.h"

namespace authsrv {

// Why a connection ended.
enum class CloseReason : uint8_t {
  Client,    // the client closed its side
  Deadline,  // its first request, a frame, a reply not taken, or idleness outlasted its limit
  GiveWay,   // closed to make room for a new connection
  NoRoom,    // a new connection refused at a cap, none giving way
  Exchange,  // the exchange closes: a request it cannot or will not answer
  Fault,     // a fault mode closes it
  BadFrame,  // a length prefix below its own two bytes
  Error,     // a read or a write failed
};

// The upper bounds of the latency buckets in microseconds; the text gives them in seconds.
constexpr std::array<uint32_t, 11> kLatencyBoundsUs = {500,   1000,   2500,   5000,   10000,  25000,
                                                       50000, 100000, 250000, 500000, 1000000};

class Counters {
 public:
  enum : size_t {
    kCommands = 2,  // 308, 310
    kOutcomes = 7,  // the verdicts of Verdict's order, then a resend
    kResent = 6,
    kErrors = 6,  // Handling's up to Decided, then a failed accept
    kAcceptFailed = 5,
    kCloseReasons = 8,
    kBuckets = kLatencyBoundsUs.size() + 1,  // the last one above every bound
  };
  using Requests = std::array<std::array<uint64_t, kOutcomes>, kCommands>;

  // A request as the exchange left it.
  void Handled(const Outcome& outcome);
  // From a request's whole arrival to its reply handed to the socket.
  void Replied(uint64_t nUs);
  void Closed(CloseReason reason) { ++m_closes[static_cast<size_t>(reason)]; }
  void AcceptFailed() { ++m_errors[kAcceptFailed]; }

  const Requests& RequestCounts() const { return m_requests; }
  const std::array<uint64_t, kErrors>& ErrorCounts() const { return m_errors; }
  const std::array<uint64_t, kCloseReasons>& CloseCounts() const { return m_closes; }
  // Per bucket, not cumulative.
  const std::array<uint64_t, kBuckets>& LatencyBuckets() const { return m_buckets; }
  uint64_t LatencySumUs() const { return m_nLatencySumUs; }

 private:
  Requests m_requests{};
  std::array<uint64_t, kErrors> m_errors{};
  std::array<uint64_t, kCloseReasons> m_closes{};
  std::array<uint64_t, kBuckets> m_buckets{};
  uint64_t m_nLatencySumUs = 0;
};

}  // namespace authsrv
