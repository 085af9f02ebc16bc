// The clocks the benchmarks read, in microseconds.
#pragma once

#include <time.h>

namespace bench {

inline double ClockUs(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

inline double MonotonicUs() { return ClockUs(CLOCK_MONOTONIC); }
// CPU time of the calling thread, and of all threads of the process.
inline double ThreadCpuUs() { return ClockUs(CLOCK_THREAD_CPUTIME_ID); }
inline double ProcessCpuUs() { return ClockUs(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace bench
