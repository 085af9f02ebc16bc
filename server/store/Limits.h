// The numbers that bound what the requests of one account can do and how long the server
// remembers them, the result codes of the server's own refusals, and the bounds on
// connections. Each is a command-line option (docs/server.md); these are the defaults.
#pragma once

#include <stdint.h>

namespace authsrv {

struct AccountLimits {
  uint32_t nReplayWindowS = 300;      // a timestamp this much older than the UIN's newest is a replay
  uint32_t nNonceMemoryS = 600;       // seen nonces with their replies, and the UIN's newest timestamp
  uint32_t nSessionLifeS = 600;       // from reply 309 to the request 310 that uses it up
  uint32_t nSessionIdMemoryS = 3600;  // a session ID is not given to the same UIN again within this
  uint32_t nSessionsPerAccount = 16;  // open at once; the oldest gives way to a new one
  uint32_t nFailureLimit = 5;         // wrong answers within the period, then 310s are refused
  uint32_t nFailurePeriodS = 900;     // runs from the first wrong answer
  uint32_t nVerifyLimit = 30;         // requests 308 of one UIN within the period
  uint32_t nVerifyPeriodS = 60;       // runs from the first of them
};

// An account's wrong answers and refusals use its own refuse_result; these are the server's.
struct RefusalCodes {
  uint32_t ulLocked = 3;     // request 310 while the failure budget is spent
  uint32_t ulThrottled = 4;  // request 308 past the rate limit
  uint32_t ulReplayed = 5;   // a timestamp older than the replay window allows
};

struct ConnectionLimits {
  uint32_t nFrameDeadlineS = 10;  // from the first byte of a frame to its last
  uint32_t nIdleLimitS = 600;     // without a byte between frames: a player may take a while to answer
  uint32_t nPeerLimit = 512;      // from one address: internet cafés put many players behind one
  uint32_t nConnectionLimit = 0;  // in all; 0 takes the descriptor limit less a reserve
};

}  // namespace authsrv
