// The two scripts that decide a request inside Redis, each over the keys of one UIN and run by
// Redis as a whole; what a request sends its script and what the script's reply means.
//
// The keys of UIN N, all named authsrv:{N}:... (the braces keep them in one slot of a cluster),
// each with an expiry the script sets from Redis's clock:
//   s       the UIN's state in one short line: the newest timestamp, the counts of requests 308
//           and of wrong answers with the end of each one's period, the open sessions (oldest
//           first) and the session IDs given, each with when it lapses. A part whose time has
//           come counts as gone; the key lapses with the last of them.
//   n:NONCE a request 308 that opened a session: its reply, sealed, and the times it was answered
//   d:ID    a used-up session: how it was decided (the reply, sealed), when, for which request
//           (its nonce: a resend of the same 310 gets the reply again) and for which answers
//           (their digest: the same answers encoded again get the decision again)
// A verification (a 308 that opens a session, its 310) runs eight commands inside Redis: each
// script reads its two keys with one MGET, takes Redis's TIME, and writes each key with SET.
// The numbers of the limits are written into the scripts, so that no request carries them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "server/store/Limits.h"
#include "server/store/Store.h"
#include "server/store/StoreKey.h"

struct redisReply;

namespace authsrv {

// The scripts' sources for these limits: the one of requests 308, then the one of requests 310.
std::vector<std::string> RedisScripts(const AccountLimits& limits);

// One request as a call of its script, and what its reply needs to become a decision.
struct ScriptCall {
  size_t nScript = 0;  // its place among RedisScripts
  // EVALSHA's arguments from the third on: the number of keys, the keys, the script's own.
  std::vector<std::string> lstArgs;
  uint32_t dwUin = 0;
  std::string strBinding;  // what the request's kept reply is bound to
  ReplyRecord replayed, refused, limited,
      granted;  // limited: throttled or locked; granted: opened or verified
};

ScriptCall CallOf(Signer& signer, const Request308& request);
ScriptCall CallOf(Signer& signer, const Request310& request);

// The decision the script's reply gives; false with the reason when it is no reply of the script.
bool ReadDecision(Signer& signer, const ScriptCall& call, const redisReply* pReply, Decision& out,
                  std::string& error);

}  // namespace authsrv
