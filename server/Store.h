// The state the server keeps between requests, behind one interface so that several instances
// can share it: the nonces of the requests it has answered with what each got, the newest
// timestamp of each UIN, open sessions and the session IDs each UIN was given, failure budgets
// and the count of requests 308. Every record expires on its own; the numbers come from
// AccountLimits. Each operation is atomic: two instances serving one UIN at once see the
// operations in one order.
//
// Every operation returns false when the store cannot be reached, with the reason in error;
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

struct Admission {
  enum class State {
    Fresh,    // first sight of the nonce: claimed, and the UIN's newest timestamp raised
    Seen,     // answered before: reply holds what it got
    Pending,  // claimed by a request whose reply is not recorded (being answered, or lost)
    Stale,    // first sight, but older than the replay window allows: claimed, nothing raised
  };
  State state = State::Fresh;
  ReplyRecord reply;  // Seen
};

struct SessionOpening {
  enum class State {
    Open,       // ushId is the new session
    Throttled,  // the UIN has used up its requests 308 for the period
    NoFreeId,   // every candidate was given to the UIN within the ID memory
  };
  State state = State::Open;
  uint16_t ushId = 0;
};

struct SessionUse {
  enum class State {
    Counted,  // the session was open and is used up; the answer counted (right clears the budget)
    Locked,   // the budget was spent already: nothing counted; an open session is used up all the same
    NotOpen,  // no such open session of the UIN (never given, used up, expired or given way)
  };
  State state = State::Counted;
  uint32_t nFailures = 0;  // wrong answers in the current period, after this one
};

class Store {
 public:
  virtual ~Store() = default;

  // Claims the nonce of a request for the UIN (see Admission).
  virtual bool Admit(uint32_t dwUin, const Nonce& nonce, uint32_t dwTimestamp, Admission& out,
                     std::string& error) = 0;
  // Records the reply of a claimed request, for a resend of it within the nonce memory.
  virtual bool Remember(uint32_t dwUin, const Nonce& nonce, const ReplyRecord& reply,
                        std::string& error) = 0;
  // Counts a request 308 against the rate limit and, within it, opens a session under the first
  // candidate the UIN was not given within the ID memory. At the bound of open sessions of the
  // account, its oldest gives way.
  virtual bool OpenSession(uint32_t dwUin, const std::vector<uint16_t>& candidates,
                           SessionOpening& out, std::string& error) = 0;
  // Uses up the session a request 310 names and counts its answer (see SessionUse).
  virtual bool UseSession(uint32_t dwUin, uint16_t ushId, bool bRight, SessionUse& out,
                          std::string& error) = 0;
};

}  // namespace authsrv
