#include "server/net/Descriptors.h"

namespace authsrv {
namespace {

// The listening socket, standard streams, the store's connection, the I/O context's own.
enum : uint64_t { kReserve = 64, kMostConnections = 1000000 };

}  // namespace

uint32_t ConnectionsWithin(uint64_t nDescriptors) {
  if (nDescriptors <= 2 * kReserve) return nDescriptors > 1 ? uint32_t(nDescriptors / 2) : 1;
  const uint64_t n = nDescriptors - kReserve;
  return uint32_t(n < kMostConnections ? n : kMostConnections);
}

}  // namespace authsrv
