// Open descriptors: every connection holds one, so the server keeps a few of those the system
// allows it for itself.
#pragma once

#include <stdint.h>

namespace authsrv {

// The connection cap that leaves room for the server's own descriptors under the limit
// (UINT64_MAX: none).
uint32_t ConnectionsWithin(uint64_t nDescriptors);

}  // namespace authsrv
