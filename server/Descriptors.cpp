/*
 * Finds the descriptor limit, 0 when it cannot be read, and turns such a limit into a number of
 * connections.
 */
#include "server/Descriptors.h"

#include <sys/resource.h>

namespace authsrv {
namespace {

// The listening socket, standard streams, the store's connection, the I/O context's own.
enum : uint64_t { kReserve = 64, kMostConnections = 1000000 };

}  // namespace

uint64_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = raised.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t(limit.rlim_cur);
}

uint32_t ConnectionsWithin(uint64_t nDescriptors) {
  // Up to 128, half is kept back instead of the full 64, and the result is at least 1: 100 gives
  // 50, while 1024 gives 960.
  if (nDescriptors <= 2 * kReserve) return nDescriptors > 1 ? uint32_t(nDescriptors / 2) : 1;
  const uint64_t n = nDescriptors - kReserve;
  return uint32_t(n < kMostConnections ? n : kMostConnections);
}

}  // namespace authsrv
