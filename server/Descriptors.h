// Open descriptors: every connection holds one, so the server asks for as many as the system
// allows it and keeps a few for itself.
#pragma once

#include <stdint.h>

namespace authsrv {

// Raises the soft limit of open descriptors to the hard limit; returns the limit in force.
uint64_t RaiseDescriptorLimit();
// The connection cap that leaves room for the server's own descriptors under that limit.
uint32_t ConnectionsWithin(uint64_t nDescriptors);

}  // namespace authsrv
