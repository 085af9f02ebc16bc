// The clock of the event pump's deadlines and of the timer component: steady, in nanoseconds.
// On Windows it reads the performance counter itself, as libstdc++'s steady_clock does through
// winpthreads' clock_gettime; linking that function would also link the clock_settime beside it
// and import SetSystemTime into MosFact.dll, a function that anti-cheat tools look for.
#pragma once

#include <chrono>
#include <cstdint>

namespace mosfact {

// Nanoseconds of nCount ticks of a counter running at nFrequency (up to 9 GHz) per second,
// without the overflow of nCount * 10^9, which a 10 MHz counter reaches after 15 minutes.
constexpr int64_t CounterNanoseconds(int64_t nCount, int64_t nFrequency) {
  return nCount / nFrequency * 1000000000 + nCount % nFrequency * 1000000000 / nFrequency;
}

#ifdef _WIN32
struct PumpClock {
  using rep = int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<PumpClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};
#else
using PumpClock = std::chrono::steady_clock;
#endif

}  // namespace mosfact
