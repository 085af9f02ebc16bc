#include <windows.h>

#include "framework/net/PumpClock.h"

namespace mosfact {

PumpClock::time_point PumpClock::now() noexcept {
  // Fixed at boot; the call cannot fail since Windows XP.
  static const int64_t nFrequency = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<int64_t>(frequency.QuadPart);
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return time_point(duration(CounterNanoseconds(counter.QuadPart, nFrequency)));
}

}  // namespace mosfact
