// A clock the test sets by hand: both readings move only when the test advances them, so time
// limits are tested without waiting. Safe to read from the server's I/O thread while the test
// thread advances it.
#pragma once

#include <stdint.h>

#include <atomic>

#include "server/store/Clock.h"

namespace srvtest {

class ManualClock : public authsrv::Clock {
 public:
  uint64_t SteadyMs() override { return m_nMs.load(); }
  uint32_t WallSeconds() override { return static_cast<uint32_t>(nWallBase + m_nMs.load() / 1000); }
  void AdvanceMs(uint64_t n) { m_nMs += n; }
  void AdvanceSeconds(uint64_t n) { AdvanceMs(n * 1000); }

 private:
  static constexpr uint32_t nWallBase = 0x60000000;  // a date in 2021
  std::atomic<uint64_t> m_nMs{1000000};
};

}  // namespace srvtest
