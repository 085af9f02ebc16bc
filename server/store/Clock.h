// Where the server takes its time from: a steady clock for expiries and deadlines, the wall
// clock for the timestamps written into replies. Tests put a hand-set clock in its place, so
// no test waits for time to pass.
#pragma once

#include <stdint.h>

namespace authsrv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a clock that never goes back; its origin means nothing.
  virtual uint64_t SteadyMs() = 0;
  // The same clock in microseconds, for latencies; a clock that keeps milliseconds only says so.
  virtual uint64_t SteadyUs() { return SteadyMs() * 1000; }
  // Seconds since 1970-01-01 00:00 UTC.
  virtual uint32_t WallSeconds() = 0;
};

class SystemClock : public Clock {
 public:
  uint64_t SteadyMs() override;
  uint64_t SteadyUs() override;
  uint32_t WallSeconds() override;
};

}  // namespace authsrv
