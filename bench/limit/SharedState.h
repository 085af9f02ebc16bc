// The state the limit server decides with each request, behind one interface: in the process
// (MemoryState) or in Redis (RedisState). What it decides is what a verification needs at
// least: a nonce seen before gets the decision it got (a resent request), a request 308 opens
// a session, a request 310 uses one up atomically and counts a wrong answer against the
// account's failure budget. Decisions reach the sink in the order they were asked for.
#pragma once

#include <stdint.h>

#include <array>

#include "bench/common/Gcm.h"

namespace bench::limit {

struct Ask {
  uint32_t dwUin = 0;
  std::array<uint8_t, kGcmNonce> nonce{};
  bool bAnswer = false;  // a request 310, else 308
  // 308: two session IDs to try, in order (a second in case the first is open already);
  // 310: the session it names in the first.
  uint16_t ushIds[2] = {0, 0};
  bool bRight = false;  // 310: every answer right
};

// What was decided: for a 308 the session opened (0: none free); for a 310 one of these.
// kDecidedFailed: the state could not decide (the request is closed).
enum : int32_t {
  kDecidedFailed = -1,
  kDecidedVerified = 1,
  kDecidedWrong = 2,
  kDecidedLocked = 3,
  kDecidedNoSession = 4
};

// How long what is kept lives; the reference server's defaults.
struct Lifetimes {
  uint32_t nNonceMemoryMs = 600 * 1000;
  uint32_t nSessionLifeMs = 600 * 1000;
  uint32_t nFailureLimit = 5;
  uint32_t nFailurePeriodMs = 900 * 1000;
};

class DecisionSink {
 public:
  virtual void OnDecided(int32_t nDecided) = 0;

 protected:
  ~DecisionSink() = default;
};

class SharedState {
 public:
  virtual ~SharedState() = default;
  // Decides now or later; either way the sink hears of it, in the order asked.
  virtual void Decide(const Ask& ask) = 0;
  // The end of a turn of the event loop: what was asked in it goes out in one write.
  virtual bool Flush() { return true; }
  // A descriptor the event loop waits on for decisions (-1: none), and what to do when it is
  // readable; false when the state can no longer be reached.
  virtual int Fd() const { return -1; }
  virtual bool OnReadable() { return true; }
};

}  // namespace bench::limit
