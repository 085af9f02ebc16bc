// What the process uses: resident memory, heap bytes in use (its CPU time: Clocks.h).
#pragma once

#include <stddef.h>

namespace bench {

size_t ResidentBytes();
size_t HeapBytesInUse();

}  // namespace bench
