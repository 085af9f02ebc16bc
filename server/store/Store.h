// The state the server keeps between requests, behind one interface so that several instances
// can share it: the requests whose reply a resend must get again (those that opened a session or
// used one up) with that reply, the newest timestamp of each UIN, open sessions with the session
// IDs each UIN was given, the decision of each used-up session with a digest of its answers,
// failure budgets and the count of requests 308. Every record expires on its own; the numbers
// come from AccountLimits.
//
// A request is decided by one operation, atomic across instances: the store admits it (a nonce
// kept before gets the reply it got, up to kMaxAnswers times in all; a timestamp more than the
// replay window below the UIN's newest is a replay), applies its effect, and keeps the reply
// with the nonce when a later request needs it. A refusal (beforehand, by a limit, a lock, a
// replay or for want of a session) is kept nowhere: a resend is decided again, so that no
// traffic grows the store past what the limits bound. The caller decides beforehand what needs
// no state (game signature, answers) and hands over the reply of every outcome, so that the
// store never builds one.
//
// The decision comes to a sink, once: from the in-process store before Decide returns, on the
// caller's stack; from the Redis store later, on the I/O thread, when Redis has answered or the
// store's time-out has ended. A store that cannot decide (Redis down or silent) says why; the
// request is then closed, since nothing can be decided or recorded for it.
#pragma once

#include <stdint.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "server/codec/Crypto.h"
#include "server/store/ReplyRecord.h"

namespace authsrv {

using Nonce = std::array<uint8_t, kNonceBytes>;

// Times one request (one nonce) is answered, the first time included; a further copy closes
// its connection.
enum { kMaxAnswers = 3 };

// What every request brings.
struct Admission {
  uint32_t dwUin = 0;
  Nonce nonce{};
  uint32_t dwTimestamp = 0;
  ReplyRecord replayed;  // the reply to a replay
};

struct Request308 : Admission {
  bool bMayOpen = true;              // false: refused before any session (the reply refused)
  std::vector<uint16_t> candidates;  // session IDs to try, in order
  ReplyRecord refused;
  ReplyRecord throttled;  // past the verify limit, or no candidate free
  ReplyRecord opened;     // its source ID becomes the new session's
};

struct Request310 : Admission {
  bool bMayUse = true;           // false: refused without touching a session (the reply refused)
  uint16_t ushId = 0;            // the session it names
  bool bRight = false;           // every answer right
  std::vector<uint8_t> Answers;  // the answers as sent (from the item count on): a resend brings the same
  ReplyRecord refused;           // also a wrong answer, or no such open session
  ReplyRecord locked;            // the failure budget is spent
  ReplyRecord verified;
};

struct Decision {
  enum class State {
    Seen,       // answered before: the reply it got then, and no effect
    TooMany,    // answered kMaxAnswers times already: no reply, no effect
    Forged,     // its record in the store fails its check (changed outside the servers): no reply
    Replayed,   // older than the replay window allows: no effect
    Refused,    // refused by the caller: no effect
    Throttled,  // 308: the UIN has used up its requests 308 for the period
    NoFreeId,   // 308: every candidate was given to the UIN within the ID memory
    Opened,     // 308: a new session
    Locked,     // 310: the budget was spent already; nothing counted, an open session used up
    NotOpen,    // 310: no such open session of the UIN (never given, used up, lapsed, given way)
    Repeated,   // 310: the session was used up by a 310 with the same answers: its reply, no effect
    Right,      // 310: session used up, budget cleared
    Wrong,      // 310: session used up, one more wrong answer counted
  };
  State state = State::Seen;
  ReplyRecord reply;       // the reply to send (none for TooMany and Forged)
  uint32_t nFailures = 0;  // 310: wrong answers in the current period, after this one
};

// What a store tells of one request.
struct StoreResult {
  bool bDecided = false;
  Decision decision;  // when decided
  std::string error;  // why not, when not
};

// Where a decision goes. The store shares its ownership until it has told it, so that it lives
// until then; a sink whose request no longer matters (its connection closed) ignores the call.
class DecisionSink {
 public:
  virtual void Decided(const StoreResult& result) = 0;

 protected:
  // Never deleted through this base; virtual so that clang accepts a sink deleted as itself.
  virtual ~DecisionSink() = default;
};

// What a store has done, for the server's figures. Plain integers: a store and whoever reads
// them run on the server's one I/O thread.
struct StoreStats {
  uint64_t nRoundTrips = 0;  // commands sent to Redis and answered (none in the in-process store)
  uint64_t nTimeouts = 0;    // requests failed because Redis did not answer within the time-out
};

class Store {
 public:
  virtual ~Store() = default;
  const StoreStats& Stats() const { return m_stats; }

  // A request 308: within the verify limit it opens a session under the first candidate the
  // UIN was not given within the ID memory; at the bound of open sessions of the account, its
  // oldest gives way.
  virtual void Decide(const Request308& request, std::shared_ptr<DecisionSink> sink) = 0;
  // A request 310: uses up the session it names and counts its answer; the decision is kept
  // with the session for a session life, for a resend of the same answers.
  virtual void Decide(const Request310& request, std::shared_ptr<DecisionSink> sink) = 0;

 protected:
  StoreStats m_stats;
};

}  // namespace authsrv
