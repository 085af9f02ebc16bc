// What the server answered a request, small enough to keep for every request it has seen and
// complete enough to build the same reply body again from the account. Keeping this instead of
// the reply itself keeps the signature key out of the store.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "server/accounts/Accounts.h"
#include "server/codec/Request.h"

namespace authsrv {

enum class Verdict : uint8_t {
  Questions,  // 309 with the account's items and a session
  Verified,   // 311 with the signature key
  Refused,    // the account's refusal: wrong answers, game signature, no session, fault refuse
  Locked,     // 311: the failure budget is spent
  Throttled,  // 309: too many requests 308
  Replayed,   // 309 or 311: the timestamp is older than the replay window allows
};

struct ReplyRecord {
  uint16_t ushCommand = 0;  // 309 or 311
  Verdict verdict = Verdict::Refused;
  uint32_t ulResult = 0;
  uint16_t ushSourceId = kNoId;
  uint16_t ushDestinationId = kNoId;
  uint32_t dwTimestamp = 0;

  bool operator==(const ReplyRecord& o) const {
    return ushCommand == o.ushCommand && verdict == o.verdict && ulResult == o.ulResult &&
           ushSourceId == o.ushSourceId && ushDestinationId == o.ushDestinationId &&
           dwTimestamp == o.dwTimestamp;
  }
};

// The clear reply body; empty when a field of the account exceeds its length (see Reply.h).
std::vector<uint8_t> BuildReplyBody(const Account& a, const ReplyRecord& r);

// The message a player reads with a refusal of this kind.
std::string RefusalMessage(const Account& a, Verdict verdict);

}  // namespace authsrv
