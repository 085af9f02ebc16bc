#include "bench/scale/ProcessMeters.h"

#include <malloc.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace bench {
namespace {

double ClockUs(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

}  // namespace

double ProcessCpuUs() { return ClockUs(CLOCK_PROCESS_CPUTIME_ID); }
double MonotonicUs() { return ClockUs(CLOCK_MONOTONIC); }

size_t ResidentBytes() {
  unsigned long nSize = 0, nResident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%lu %lu", &nSize, &nResident) != 2) nResident = 0;
    fclose(f);
  }
  return size_t(nResident) * size_t(sysconf(_SC_PAGESIZE));
}

size_t HeapBytesInUse() { return mallinfo2().uordblks; }

}  // namespace bench
