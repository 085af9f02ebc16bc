// What the process uses: CPU time of all its threads, resident memory, heap bytes in use.
#pragma once

#include <stddef.h>

namespace bench {

double ProcessCpuUs();
double MonotonicUs();
size_t ResidentBytes();
size_t HeapBytesInUse();

}  // namespace bench
