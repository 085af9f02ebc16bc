#include "server/store/RedisStore.h"

#include <errno.h>
#include <sys/time.h>

#include <hiredis/hiredis.h>

#include <algorithm>

#include "server/store/StoreRecord.h"
#include "server/codec/TextUtil.h"

namespace authsrv {
namespace {

enum : uint64_t { kPauseAfterTimeoutMs = 1000 };

// The admission both scripts begin with. KEYS: the nonce, the newest timestamp. ARGV: the
// timestamp, the replay window (s), the nonce memory (ms). A kept nonce holds "N REPLY", N the
// times it was answered. keep() keeps a reply with the nonce; now is Redis's time in ms.
std::string AdmissionScript() {
  return R"lua(
local kept = redis.call('GET', KEYS[1])
if kept then
  local n = tonumber(string.sub(kept, 1, 1))
  if n >= )lua" + std::to_string(kMaxAnswers) + R"lua( then return {'toomany'} end
  redis.call('SET', KEYS[1], (n + 1) .. string.sub(kept, 2), 'KEEPTTL')
  return {'seen', string.sub(kept, 3)}
end
local ts = tonumber(ARGV[1])
local newest = tonumber(redis.call('GET', KEYS[2]) or '-1')
if newest > ts and newest - ts > tonumber(ARGV[2]) then return {'replayed'} end
if ts > newest then newest = ts end
redis.call('SET', KEYS[2], newest, 'PX', ARGV[3])
local function keep(reply) redis.call('SET', KEYS[1], '1 ' .. reply, 'PX', ARGV[3]) end
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
)lua";
}

// A request 308. KEYS 3 to 5: open sessions (score: the end of each one's life), IDs given
// (score: when each is free again), count of requests 308. ARGV 4 on: 1 when it may open a
// session, session life (ms), ID memory (ms), sessions per account, verify limit, verify period
// (ms), then each candidate ID followed by the sealed reply that opens it.
const char kVerify[] = R"lua(
if ARGV[4] ~= '1' then return {'refused'} end
local n = tonumber(redis.call('GET', KEYS[5]) or '0')
if n >= tonumber(ARGV[8]) then return {'throttled'} end
if n == 0 then redis.call('SET', KEYS[5], 1, 'PX', ARGV[9]) else redis.call('INCR', KEYS[5]) end
redis.call('ZREMRANGEBYSCORE', KEYS[3], '-inf', now)
redis.call('ZREMRANGEBYSCORE', KEYS[4], '-inf', now)
for i = 10, #ARGV, 2 do
  local id = ARGV[i]
  if not redis.call('ZSCORE', KEYS[4], id) then
    local extra = redis.call('ZCARD', KEYS[3]) - tonumber(ARGV[7]) + 1
    if extra > 0 then redis.call('ZPOPMIN', KEYS[3], extra) end
    redis.call('ZADD', KEYS[3], now + tonumber(ARGV[5]), id)
    redis.call('ZADD', KEYS[4], now + tonumber(ARGV[6]), id)
    redis.call('PEXPIRE', KEYS[3], ARGV[5])
    redis.call('PEXPIRE', KEYS[4], ARGV[6])
    keep(ARGV[i + 1])
    return {'opened', id}
  end
end
return {'nofree'}
)lua";

// A request 310. KEYS 3 to 5: open sessions, wrong answers, the session's decision ("DIGEST
// REPLY"). ARGV 4 on: 1 when it may use a session, the session ID, 1 for right answers, the
// failure limit, the failure period (ms), the answers' digest, the session life (ms), the sealed
// reply to keep.
const char kAnswer[] = R"lua(
if ARGV[4] ~= '1' then return {'refused'} end
local ends = redis.call('ZSCORE', KEYS[3], ARGV[5])
local open = ends and tonumber(ends) > now
if ends then redis.call('ZREM', KEYS[3], ARGV[5]) end
if not open then
  local decided = redis.call('GET', KEYS[5])
  if decided and string.sub(decided, 1, #ARGV[9] + 1) == ARGV[9] .. ' ' then
    return {'repeated', string.sub(decided, #ARGV[9] + 2)}
  end
end
local f = tonumber(redis.call('GET', KEYS[4]) or '0')
if f >= tonumber(ARGV[7]) then return {'locked', f} end
if not open then return {'notopen', f} end
local state = 'right'
if ARGV[6] == '1' then
  redis.call('DEL', KEYS[4])
  f = 0
else
  if f == 0 then redis.call('SET', KEYS[4], 1, 'PX', ARGV[8]) else redis.call('INCR', KEYS[4]) end
  f = f + 1
  state = 'wrong'
end
keep(ARGV[11])
redis.call('SET', KEYS[5], ARGV[9] .. ' ' .. ARGV[11], 'PX', ARGV[10])
return {state, f}
)lua";

std::string Ms(uint32_t nSeconds) { return std::to_string(uint64_t(nSeconds) * 1000); }

// Element i of a script's reply as text (an integer in decimal); "" when there is none.
std::string Word(const redisReply* r, size_t i) {
  if (!r || r->type != REDIS_REPLY_ARRAY || i >= r->elements) return std::string();
  const redisReply* e = r->element[i];
  if (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS) return std::string(e->str, e->len);
  if (e->type == REDIS_REPLY_INTEGER) return std::to_string(e->integer);
  return std::string();
}

bool Decided(Decision& out, Decision::State state, const ReplyRecord& reply) {
  out.state = state;
  out.reply = reply;
  return true;
}

bool Unexpected(const redisReply* r, std::string& error) {
  error = "unexpected reply from Redis (" + Word(r, 0) + ")";
  return false;
}

timeval Timeval(uint32_t nMs) {
  timeval tv{};
  tv.tv_sec = nMs / 1000;
  tv.tv_usec = (nMs % 1000) * 1000;
  return tv;
}

// The value of one "name:value" line of INFO's text, or "".
std::string InfoField(const std::string& info, const std::string& name) {
  const std::string prefix = name + ":";
  for (size_t at = 0; at < info.size();) {
    const size_t end = std::min(info.find('\n', at), info.size());
    std::string line = info.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    at = end + 1;
  }
  return std::string();
}

}  // namespace

void RedisStore::ReplyCloser::operator()(redisReply* r) const { freeReplyObject(r); }

RedisStore::RedisStore(RedisTarget target, const StoreKey& key, const AccountLimits& limits, Clock& clock,
                       uint32_t nTimeoutMs)
    : target(std::move(target)), signer(key), limits(limits), clock(clock), nTimeoutMs(nTimeoutMs),
      verify{AdmissionScript() + kVerify, {}}, answer{AdmissionScript() + kAnswer, {}} {}

RedisStore::~RedisStore() {
  if (pContext) redisFree(pContext);
}

void RedisStore::Drop(bool bTimedOut) {
  if (pContext) redisFree(pContext);
  pContext = nullptr;
  if (bTimedOut) nRetryAtMs = clock.SteadyMs() + kPauseAfterTimeoutMs;
}

bool RedisStore::LogIn(std::string& error) {
  if (target.strPassword.empty()) return true;
  std::vector<std::string> auth = {"AUTH"};
  if (!target.strUser.empty()) auth.push_back(target.strUser);
  auth.push_back(target.strPassword);
  ReplyPtr reply;
  if (Command(auth, false, reply, error)) return true;
  if (!pContext) return false;  // the connection failed, not the login
  error = "the login " + (target.strUser.empty() ? std::string("with the password") : "of user " + target.strUser) +
          " was refused (" + error + ")";
  return false;
}

bool RedisStore::CheckEviction(std::string& error) {
  ReplyPtr reply;
  if (!Command({"INFO", "memory"}, false, reply, error)) return false;
  const std::string policy = InfoField(std::string(reply->str, reply->len), "maxmemory_policy");
  if (policy == "noeviction") return true;
  error = "maxmemory-policy is " + (policy.empty() ? std::string("not reported") : policy) +
          ": under memory pressure Redis would drop failure budgets and request counts; set it to noeviction";
  return false;
}

bool RedisStore::Connect(std::string& error) {
  Drop(false);
  redisContext* c = redisConnectWithTimeout(target.strHost.c_str(), target.ushPort, Timeval(nTimeoutMs));
  const int nErrno = errno;
  if (!c || c->err) {
    error = Where() + ": " + (c ? std::string(c->errstr) : std::string("out of memory"));
    if (c) redisFree(c);
    Drop(nErrno == ETIMEDOUT || nErrno == EINPROGRESS);
    return false;
  }
  redisSetTimeout(c, Timeval(nTimeoutMs));
  pContext = c;
  if (!LogIn(error) || !CheckEviction(error)) {
    error = Where() + ": " + error;
    Drop(false);
    return false;
  }
  // The scripts by their digests from now on; a Redis that lost them (restarted) gets them again.
  for (Script* s : {&verify, &answer}) {
    ReplyPtr reply;
    if (!Command({"SCRIPT", "LOAD", s->strSource}, false, reply, error)) {
      error = Where() + ": " + error;
      return false;
    }
    s->strSha.assign(reply->str, reply->len);
  }
  return true;
}

bool RedisStore::Reconnect(std::string& error) {
  if (clock.SteadyMs() < nRetryAtMs) {
    error = Where() + " did not answer a moment ago";
    return false;
  }
  return Connect(error);
}

bool RedisStore::Command(const std::vector<std::string>& args, bool bRetry, ReplyPtr& reply, std::string& error) {
  if (!pContext && !Reconnect(error)) return false;
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  reply.reset(static_cast<redisReply*>(redisCommandArgv(pContext, int(argv.size()), argv.data(), lengths.data())));
  const int nErrno = errno;
  if (!reply) {
    error = std::string("Redis: ") + pContext->errstr;
    const bool bTimedOut = pContext->err == REDIS_ERR_IO && (nErrno == EAGAIN || nErrno == EWOULDBLOCK);
    Drop(bTimedOut);
    // A connection found broken (Redis restarted since) is worth one new attempt; a Redis that
    // does not answer would only cost another time-out.
    if (bRetry && !bTimedOut) return Command(args, false, reply, error);
    return false;
  }
  if (reply->type == REDIS_REPLY_ERROR) {
    error = std::string("Redis: ") + std::string(reply->str, reply->len);
    return false;
  }
  return true;
}

bool RedisStore::FromStore(const Admission& request, const std::string& strBinding, const std::string& sealed,
                           Decision::State state, Decision& out) {
  out.state = OpenRecord(signer, request.dwUin, strBinding, sealed, out.reply) ? state : Decision::State::Forged;
  return true;
}

bool RedisStore::Run(Script& script, const Admission& request, std::vector<std::string> keys,
                     std::vector<std::string> args, ReplyPtr& reply, Decision& out, bool& bDone, std::string& error) {
  if (!pContext && !Reconnect(error)) return false;  // which loads the scripts
  keys.insert(keys.begin(),
              {Key(request.dwUin, "n:" + HexDigits(request.nonce.data(), request.nonce.size())), Key(request.dwUin, "ts")});
  args.insert(args.begin(), {std::to_string(request.dwTimestamp), std::to_string(limits.nReplayWindowS),
                             Ms(limits.nNonceMemoryS)});
  std::vector<std::string> call = {"EVALSHA", script.strSha, std::to_string(keys.size())};
  call.insert(call.end(), keys.begin(), keys.end());
  call.insert(call.end(), args.begin(), args.end());
  // A decision is safe to send again: if the first did reach Redis, the second finds the reply.
  bool bSent = Command(call, true, reply, error);
  if (!bSent && error.find("NOSCRIPT") != std::string::npos) {
    call[0] = "EVAL";  // the script cache was emptied: send it whole, which caches it again
    call[1] = script.strSource;
    bSent = Command(call, false, reply, error);
  }
  if (!bSent) return false;
  if (reply->type != REDIS_REPLY_ARRAY || reply->elements == 0) return Unexpected(reply.get(), error);
  const std::string word = Word(reply.get(), 0);
  out.nFailures = 0;
  bDone = true;
  if (word == "toomany") out.state = Decision::State::TooMany;
  else if (word == "replayed") Decided(out, Decision::State::Replayed, request.replayed);
  else bDone = false;
  return true;
}

std::string RedisStore::Key(uint32_t dwUin, const std::string& strWhat) const {
  // The braces keep every key of a UIN in one slot, should the Redis be a cluster.
  return "authsrv:{" + std::to_string(dwUin) + "}:" + strWhat;
}

bool RedisStore::Decide(const Request308& request, Decision& out, std::string& error) {
  const std::string binding = BindingOfNonce(request.nonce.data(), request.nonce.size());
  std::vector<std::string> args = {request.bMayOpen ? "1" : "0",          Ms(limits.nSessionLifeS),
                                   Ms(limits.nSessionIdMemoryS),           std::to_string(limits.nSessionsPerAccount),
                                   std::to_string(limits.nVerifyLimit),    Ms(limits.nVerifyPeriodS)};
  for (uint16_t id : request.candidates) {
    ReplyRecord opened = request.opened;
    opened.ushSourceId = id;
    args.push_back(std::to_string(id));
    args.push_back(SealRecord(signer, request.dwUin, binding, opened));
  }
  ReplyPtr reply;
  bool bDone = false;
  if (!Run(verify, request,
           {Key(request.dwUin, "open"), Key(request.dwUin, "ids"), Key(request.dwUin, "verify")}, std::move(args),
           reply, out, bDone, error))
    return false;
  if (bDone) return true;
  using S = Decision::State;
  const std::string word = Word(reply.get(), 0);
  uint64_t id = 0;
  if (word == "seen") return FromStore(request, binding, Word(reply.get(), 1), S::Seen, out);
  if (word == "refused") return Decided(out, S::Refused, request.refused);
  if (word == "throttled") return Decided(out, S::Throttled, request.throttled);
  if (word == "nofree") return Decided(out, S::NoFreeId, request.throttled);
  if (word != "opened" || !ParseDecimal(Word(reply.get(), 1), 0xFFFF, id)) return Unexpected(reply.get(), error);
  Decided(out, S::Opened, request.opened);
  out.reply.ushSourceId = uint16_t(id);
  return true;
}

bool RedisStore::Decide(const Request310& request, Decision& out, std::string& error) {
  const Mac answers = AnswersDigest(signer, request.dwUin, request.ushId, request.Answers);
  const std::string binding = BindingOfAnswers(answers);
  const std::string id = std::to_string(request.ushId);
  ReplyPtr reply;
  bool bDone = false;
  if (!Run(answer, request, {Key(request.dwUin, "open"), Key(request.dwUin, "fail"), Key(request.dwUin, "d:" + id)},
           {request.bMayUse ? "1" : "0", id, request.bRight ? "1" : "0", std::to_string(limits.nFailureLimit),
            Ms(limits.nFailurePeriodS), HexDigits(answers.data(), answers.size()), Ms(limits.nSessionLifeS),
            SealRecord(signer, request.dwUin, binding, request.bRight ? request.verified : request.refused)},
           reply, out, bDone, error))
    return false;
  if (bDone) return true;
  using S = Decision::State;
  const std::string word = Word(reply.get(), 0);
  if (word == "seen" || word == "repeated")
    return FromStore(request, binding, Word(reply.get(), 1), word == "seen" ? S::Seen : S::Repeated, out);
  if (word == "refused") return Decided(out, S::Refused, request.refused);
  // The outcomes that report the wrong answers counted.
  uint64_t nFailures = 0;
  if (!ParseDecimal(Word(reply.get(), 1), 0xFFFFFFFF, nFailures)) return Unexpected(reply.get(), error);
  out.nFailures = uint32_t(nFailures);
  if (word == "locked") return Decided(out, S::Locked, request.locked);
  if (word == "notopen") return Decided(out, S::NotOpen, request.refused);
  if (word == "right") return Decided(out, S::Right, request.verified);
  if (word == "wrong") return Decided(out, S::Wrong, request.refused);
  return Unexpected(reply.get(), error);
}

}  // namespace authsrv
