#include "server/RedisStore.h"

#include <errno.h>
#include <sys/time.h>

#include <hiredis/hiredis.h>

#include <algorithm>
#include <sstream>

#include "server/TextUtil.h"

namespace authsrv {
namespace {

enum : uint64_t { kPauseAfterTimeoutMs = 1000 };

// The admission both scripts begin with. KEYS: the nonce, the newest timestamp. ARGV: the
// timestamp, the replay window (s), the nonce memory (ms), the reply to a replay. keep() keeps a
// reply with the nonce and returns the outcome.
const char kAdmission[] = R"lua(
local seen = redis.call('GET', KEYS[1])
if seen then return {'seen', seen, 0} end
local function keep(state, record, failures)
  redis.call('SET', KEYS[1], record, 'PX', ARGV[3])
  return {state, record, failures or 0}
end
local ts = tonumber(ARGV[1])
local newest = tonumber(redis.call('GET', KEYS[2]) or '-1')
if newest > ts and newest - ts > tonumber(ARGV[2]) then return keep('replayed', ARGV[4]) end
if ts > newest then newest = ts end
redis.call('SET', KEYS[2], newest, 'PX', ARGV[3])
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
)lua";

// A request 308. KEYS 3 to 5: open sessions (score: the end of each one's life), IDs given
// (score: when each is free again), count of requests 308. ARGV 5 on: 1 when it may open a
// session, the replies refused, throttled and opened (its source ID the word SESSION), session
// life (ms), ID memory (ms), sessions per account, verify limit, verify period (ms), then the
// candidate IDs.
const char kVerify[] = R"lua(
if ARGV[5] ~= '1' then return keep('refused', ARGV[6]) end
local n = tonumber(redis.call('GET', KEYS[5]) or '0')
if n >= tonumber(ARGV[12]) then return keep('throttled', ARGV[7]) end
if n == 0 then redis.call('SET', KEYS[5], 1, 'PX', ARGV[13]) else redis.call('INCR', KEYS[5]) end
redis.call('ZREMRANGEBYSCORE', KEYS[3], '-inf', now)
redis.call('ZREMRANGEBYSCORE', KEYS[4], '-inf', now)
for i = 14, #ARGV do
  local id = ARGV[i]
  if not redis.call('ZSCORE', KEYS[4], id) then
    local extra = redis.call('ZCARD', KEYS[3]) - tonumber(ARGV[11]) + 1
    if extra > 0 then redis.call('ZPOPMIN', KEYS[3], extra) end
    redis.call('ZADD', KEYS[3], now + tonumber(ARGV[9]), id)
    redis.call('ZADD', KEYS[4], now + tonumber(ARGV[10]), id)
    redis.call('PEXPIRE', KEYS[3], ARGV[9])
    redis.call('PEXPIRE', KEYS[4], ARGV[10])
    return keep('opened', (string.gsub(ARGV[8], 'SESSION', id)))
  end
end
return keep('nofree', ARGV[7])
)lua";

// A request 310. KEYS 3 and 4: open sessions, wrong answers. ARGV 5 on: 1 when it may use a
// session, the replies refused, locked and verified, the session ID, 1 for right answers, the
// failure limit, the failure period (ms).
const char kAnswer[] = R"lua(
if ARGV[5] ~= '1' then return keep('refused', ARGV[6]) end
local ends = redis.call('ZSCORE', KEYS[3], ARGV[9])
local open = ends and tonumber(ends) > now
if ends then redis.call('ZREM', KEYS[3], ARGV[9]) end
local f = tonumber(redis.call('GET', KEYS[4]) or '0')
if f >= tonumber(ARGV[11]) then return keep('locked', ARGV[7], f) end
if not open then return keep('notopen', ARGV[6], f) end
if ARGV[10] == '1' then
  redis.call('DEL', KEYS[4])
  return keep('right', ARGV[8], 0)
end
if f == 0 then redis.call('SET', KEYS[4], 1, 'PX', ARGV[12]) else redis.call('INCR', KEYS[4]) end
return keep('wrong', ARGV[6], f + 1)
)lua";

std::string Ms(uint32_t nSeconds) { return std::to_string(uint64_t(nSeconds) * 1000); }

std::string Hex(const Nonce& nonce) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : nonce) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// Six numbers; the source ID may be given as a word for the script to fill in.
std::string EncodeRecord(const ReplyRecord& r, const std::string& strSource = std::string()) {
  return std::to_string(r.ushCommand) + " " + std::to_string(int(r.verdict)) + " " + std::to_string(r.ulResult) +
         " " + (strSource.empty() ? std::to_string(r.ushSourceId) : strSource) + " " +
         std::to_string(r.ushDestinationId) + " " + std::to_string(r.dwTimestamp);
}

bool DecodeRecord(const std::string& text, ReplyRecord& r) {
  std::istringstream in(text);
  std::string fields[6];
  uint64_t v[6] = {};
  const uint64_t kMax[6] = {0xFFFF, uint64_t(Verdict::Replayed), 0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF};
  for (int i = 0; i < 6; ++i)
    if (!(in >> fields[i]) || !ParseDecimal(fields[i], kMax[i], v[i])) return false;
  if (in >> fields[0]) return false;
  r.ushCommand = uint16_t(v[0]);
  r.verdict = Verdict(v[1]);
  r.ulResult = uint32_t(v[2]);
  r.ushSourceId = uint16_t(v[3]);
  r.ushDestinationId = uint16_t(v[4]);
  r.dwTimestamp = uint32_t(v[5]);
  return true;
}

// The reply of a script: an array whose first element names the outcome.
std::string Word(const redisReply* r, size_t i) {
  if (!r || r->type != REDIS_REPLY_ARRAY || i >= r->elements) return std::string();
  const redisReply* e = r->element[i];
  if (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS) return std::string(e->str, e->len);
  if (e->type == REDIS_REPLY_INTEGER) return std::to_string(e->integer);
  return std::string();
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

}  // namespace

bool ParseRedisUrl(const std::string& strUrl, std::string& strHost, uint16_t& ushPort, std::string& error) {
  error = "expected redis://HOST:PORT, not " + strUrl;
  const std::string scheme = "redis://";
  if (strUrl.compare(0, scheme.size(), scheme) != 0) return false;
  const std::string rest = strUrl.substr(scheme.size());
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = rest.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  uint64_t port = 0;
  if (host.empty() || !ParseDecimal(rest.substr(colon + 1), 65535, port) || port == 0) return false;
  strHost = host;
  ushPort = uint16_t(port);
  error.clear();
  return true;
}

void RedisStore::ReplyCloser::operator()(redisReply* r) const { freeReplyObject(r); }

RedisStore::RedisStore(std::string strHost, uint16_t ushPort, const AccountLimits& limits, Clock& clock,
                       uint32_t nTimeoutMs)
    : strHost(std::move(strHost)), ushPort(ushPort), limits(limits), clock(clock), nTimeoutMs(nTimeoutMs),
      verify{std::string(kAdmission) + kVerify, {}}, answer{std::string(kAdmission) + kAnswer, {}} {}

RedisStore::~RedisStore() {
  if (pContext) redisFree(pContext);
}

void RedisStore::Drop(bool bTimedOut) {
  if (pContext) redisFree(pContext);
  pContext = nullptr;
  if (bTimedOut) nRetryAtMs = clock.SteadyMs() + kPauseAfterTimeoutMs;
}

bool RedisStore::Connect(std::string& error) {
  Drop(false);
  const std::string where = "Redis at " + strHost + ":" + std::to_string(ushPort);
  redisContext* c = redisConnectWithTimeout(strHost.c_str(), ushPort, Timeval(nTimeoutMs));
  const int nErrno = errno;
  if (!c || c->err) {
    error = where + ": " + (c ? std::string(c->errstr) : std::string("out of memory"));
    if (c) redisFree(c);
    Drop(nErrno == ETIMEDOUT || nErrno == EINPROGRESS);
    return false;
  }
  redisSetTimeout(c, Timeval(nTimeoutMs));
  pContext = c;
  // The scripts by their digests from now on; a Redis that lost them (restarted) gets them again.
  for (Script* s : {&verify, &answer}) {
    ReplyPtr reply;
    if (!Command({"SCRIPT", "LOAD", s->strSource}, false, reply, error)) {
      error = where + ": " + error;
      return false;
    }
    s->strSha.assign(reply->str, reply->len);
  }
  return true;
}

bool RedisStore::Reconnect(std::string& error) {
  if (clock.SteadyMs() < nRetryAtMs) {
    error = "Redis at " + strHost + ":" + std::to_string(ushPort) + " did not answer a moment ago";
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

bool RedisStore::Run(Script& script, const Admission& request, std::vector<std::string> keys,
                     std::vector<std::string> args, Decision& out, std::string& error) {
  if (!pContext && !Reconnect(error)) return false;  // which loads the scripts
  keys.insert(keys.begin(), {Key(request.dwUin, ("n:" + Hex(request.nonce)).c_str()), Key(request.dwUin, "ts")});
  args.insert(args.begin(), {std::to_string(request.dwTimestamp), std::to_string(limits.nReplayWindowS),
                             Ms(limits.nNonceMemoryS), EncodeRecord(request.replayed)});
  std::vector<std::string> call = {"EVALSHA", script.strSha, std::to_string(keys.size())};
  call.insert(call.end(), keys.begin(), keys.end());
  call.insert(call.end(), args.begin(), args.end());
  // A decision is safe to send again: if the first did reach Redis, the second finds the reply.
  ReplyPtr reply;
  bool bDone = Command(call, true, reply, error);
  if (!bDone && error.find("NOSCRIPT") != std::string::npos) {
    call[0] = "EVAL";  // the script cache was emptied: send it whole, which caches it again
    call[1] = script.strSource;
    bDone = Command(call, false, reply, error);
  }
  if (!bDone) return false;
  static const std::pair<const char*, Decision::State> kStates[] = {
      {"seen", Decision::State::Seen},         {"replayed", Decision::State::Replayed},
      {"refused", Decision::State::Refused},   {"throttled", Decision::State::Throttled},
      {"nofree", Decision::State::NoFreeId},   {"opened", Decision::State::Opened},
      {"locked", Decision::State::Locked},     {"notopen", Decision::State::NotOpen},
      {"right", Decision::State::Right},       {"wrong", Decision::State::Wrong},
  };
  const std::string word = Word(reply.get(), 0);
  const auto* state = std::find_if(std::begin(kStates), std::end(kStates), [&](const auto& s) { return word == s.first; });
  uint64_t nFailures = 0;
  if (state == std::end(kStates) || !DecodeRecord(Word(reply.get(), 1), out.reply) ||
      !ParseDecimal(Word(reply.get(), 2), 0xFFFFFFFF, nFailures))
    return Unexpected(reply.get(), error);
  out.state = state->second;
  out.nFailures = uint32_t(nFailures);
  return true;
}

std::string RedisStore::Key(uint32_t dwUin, const char* pszWhat) const {
  // The braces keep every key of a UIN in one slot, should the Redis be a cluster.
  return "authsrv:{" + std::to_string(dwUin) + "}:" + pszWhat;
}

bool RedisStore::Decide(const Request308& request, Decision& out, std::string& error) {
  std::vector<std::string> args = {request.bMayOpen ? "1" : "0",
                                   EncodeRecord(request.refused),
                                   EncodeRecord(request.throttled),
                                   EncodeRecord(request.opened, "SESSION"),
                                   Ms(limits.nSessionLifeS),
                                   Ms(limits.nSessionIdMemoryS),
                                   std::to_string(limits.nSessionsPerAccount),
                                   std::to_string(limits.nVerifyLimit),
                                   Ms(limits.nVerifyPeriodS)};
  for (uint16_t id : request.candidates) args.push_back(std::to_string(id));
  return Run(verify, request, {Key(request.dwUin, "open"), Key(request.dwUin, "ids"), Key(request.dwUin, "verify")},
             std::move(args), out, error);
}

bool RedisStore::Decide(const Request310& request, Decision& out, std::string& error) {
  return Run(answer, request, {Key(request.dwUin, "open"), Key(request.dwUin, "fail")},
             {request.bMayUse ? "1" : "0", EncodeRecord(request.refused), EncodeRecord(request.locked),
              EncodeRecord(request.verified), std::to_string(request.ushId), request.bRight ? "1" : "0",
              std::to_string(limits.nFailureLimit), Ms(limits.nFailurePeriodS)},
             out, error);
}

}  // namespace authsrv
