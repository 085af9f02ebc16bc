// The pump clock's conversion of performance-counter ticks to nanoseconds, at the counter
// frequencies Windows machines have and at uptimes where count * 10^9 overflows 64 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "framework/net/PumpClock.h"

namespace {

struct CounterCase {
  const char* pszWhat;
  int64_t nCount;
  int64_t nFrequency;
  int64_t nExpected;
};

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kDay = 86400;

const CounterCase kCases[] = {
    {"zero", 0, 10000000, 0},
    {"half a tick's second", 15, 10, 1500000000},
    {"10 MHz, one tick", 1, 10000000, 100},
    {"10 MHz, 11 days", 10000000 * kDay * 11, 10000000, kDay * 11 * kSecond},
    {"10 MHz, a year and a tick", 10000000 * kDay * 365 + 1, 10000000, kDay * 365 * kSecond + 100},
    {"3 GHz TSC, a year", 3000000000 * kDay * 365, 3000000000, kDay * 365 * kSecond},
    {"ACPI timer, 2 s and a tick (rounded down)", 3579545 * 2 + 1, 3579545, 2 * kSecond + 279},
    {"1 GHz, the largest count", std::numeric_limits<int64_t>::max(), kSecond,
     std::numeric_limits<int64_t>::max()},
};

TEST(PumpClockTest, CounterTicksBecomeNanosecondsWithoutOverflow) {
  for (const CounterCase& c : kCases) {
    EXPECT_EQ(mosfact::CounterNanoseconds(c.nCount, c.nFrequency), c.nExpected) << c.pszWhat;
  }
}

}  // namespace
