// The state the server keeps between requests, behind one interface so that several instances
// can share it: the nonces of the requests it has answered with what each got, the newest
// timestamp of each UIN, open sessions and the session IDs each UIN was given, failure budgets
// and the count of requests 308. Every record expires on its own; the numbers come from
// AccountLimits.
//
// A request is decided by one operation, atomic across instances: the store admits it (a nonce
// seen before gets the reply it got; a timestamp more than the replay window below the UIN's
// newest is a replay), applies its effect, and keeps the reply it chose with the nonce. The
// caller decides beforehand what needs no state (game signature, answers) and hands over the
// reply of every outcome, so that the store never builds one.
//
// Both operations return false when the store cannot be reached, with the reason in error;
// the request is then closed, since nothing can be decided or recorded for it.
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "server/Crypto.h"
#include "server/ReplyRecord.h"

namespace authsrv {

using Nonce = std::array<uint8_t, kNonceBytes>;

// What every request brings.
struct Admission {
  uint32_t dwUin = 0;
  Nonce nonce{};
  uint32_t dwTimestamp = 0;
  ReplyRecord replayed;  // the reply to a replay
};

struct Request308 : Admission {
  bool bMayOpen = true;   // false: refused before any session (the reply refused)
  std::vector<uint16_t> candidates;  // session IDs to try, in order
  ReplyRecord refused;
  ReplyRecord throttled;  // past the verify limit, or no candidate free
  ReplyRecord opened;     // its source ID becomes the new session's
};

struct Request310 : Admission {
  bool bMayUse = true;    // false: refused without touching a session (the reply refused)
  uint16_t ushId = 0;     // the session it names
  bool bRight = false;    // every answer right
  ReplyRecord refused;    // also a wrong answer, or no such open session
  ReplyRecord locked;     // the failure budget is spent
  ReplyRecord verified;
};

struct Decision {
  enum class State {
    Seen,       // answered before: the reply it got then, and no effect
    Replayed,   // older than the replay window allows: no effect
    Refused,    // refused by the caller: no effect beyond keeping the reply
    Throttled,  // 308: the UIN has used up its requests 308 for the period
    NoFreeId,   // 308: every candidate was given to the UIN within the ID memory
    Opened,     // 308: a new session
    Locked,     // 310: the budget was spent already; nothing counted, an open session used up
    NotOpen,    // 310: no such open session of the UIN (never given, used up, lapsed, given way)
    Right,      // 310: session used up, budget cleared
    Wrong,      // 310: session used up, one more wrong answer counted
  };
  State state = State::Seen;
  ReplyRecord reply;       // the reply to send (and, but for Seen, now kept with the nonce)
  uint32_t nFailures = 0;  // 310: wrong answers in the current period, after this one
};

class Store {
 public:
  virtual ~Store() = default;

  // A request 308: within the verify limit it opens a session under the first candidate the
  // UIN was not given within the ID memory; at the bound of open sessions of the account, its
  // oldest gives way.
  virtual bool Decide(const Request308& request, Decision& out, std::string& error) = 0;
  // A request 310: uses up the session it names and counts its answer.
  virtual bool Decide(const Request310& request, Decision& out, std::string& error) = 0;
};

}  // namespace authsrv
