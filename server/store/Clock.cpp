/*
 * Reads the standard library's steady clock in milliseconds and microseconds, both rounded down
 * from one shared origin so that they agree, and the system's wall time cut to 32 bits, which
 * lasts until 2106.
 */
#include "server/store/Clock.h"

#include <time.h>

#include <chrono>

namespace authsrv {

uint64_t SystemClock::SteadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint64_t SystemClock::SteadyUs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint32_t SystemClock::WallSeconds() { return static_cast<uint32_t>(::time(nullptr)); }

}  // namespace authsrv
