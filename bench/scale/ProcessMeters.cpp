/*
 * Samples this process's memory from the kernel and from the allocator.
 */
#include "bench/scale/ProcessMeters.h"

#include <malloc.h>
#include <stdio.h>
#include <unistd.h>

namespace bench {

size_t ResidentBytes() {
  unsigned long nSize = 0, nResident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%lu %lu", &nSize, &nResident) != 2) nResident = 0;
    fclose(f);
  }
  // The file counts pages: 300 pages of 4096 bytes give 1228800.
  return size_t(nResident) * size_t(sysconf(_SC_PAGESIZE));
}

size_t HeapBytesInUse() { return mallinfo2().uordblks; }

}  // namespace bench
