#include "server/RedisStore.h"

#include <errno.h>
#include <sys/time.h>

#include <hiredis/hiredis.h>

#include <sstream>

#include "server/TextUtil.h"

namespace authsrv {
namespace {

enum : uint64_t { kPauseAfterTimeoutMs = 1000 };

const char kPending[] = "pending";

// KEYS: the nonce, the newest timestamp. ARGV: timestamp, replay window (s), nonce memory (ms).
const char kAdmitScript[] = R"lua(
local seen = redis.call('GET', KEYS[1])
if seen then return {'seen', seen} end
redis.call('SET', KEYS[1], 'pending', 'PX', ARGV[3])
local ts = tonumber(ARGV[1])
local newest = tonumber(redis.call('GET', KEYS[2]) or '-1')
if newest > ts and newest - ts > tonumber(ARGV[2]) then return {'stale'} end
if ts > newest then newest = ts end
redis.call('SET', KEYS[2], newest, 'PX', ARGV[3])
return {'fresh'}
)lua";

// KEYS: open sessions (score: the end of each one's life), IDs given (score: when each is free
// again), count of requests 308. ARGV: session life (ms), ID memory (ms), sessions per account,
// verify limit, verify period (ms), then the candidate IDs.
const char kOpenScript[] = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local n = tonumber(redis.call('GET', KEYS[3]) or '0')
if n >= tonumber(ARGV[4]) then return {'throttled'} end
if n == 0 then redis.call('SET', KEYS[3], 1, 'PX', ARGV[5]) else redis.call('INCR', KEYS[3]) end
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now)
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now)
for i = 6, #ARGV do
  local id = ARGV[i]
  if not redis.call('ZSCORE', KEYS[2], id) then
    local extra = redis.call('ZCARD', KEYS[1]) - tonumber(ARGV[3]) + 1
    if extra > 0 then redis.call('ZPOPMIN', KEYS[1], extra) end
    redis.call('ZADD', KEYS[1], now + tonumber(ARGV[1]), id)
    redis.call('ZADD', KEYS[2], now + tonumber(ARGV[2]), id)
    redis.call('PEXPIRE', KEYS[1], ARGV[1])
    redis.call('PEXPIRE', KEYS[2], ARGV[2])
    return {'open', id}
  end
end
return {'nofree'}
)lua";

// KEYS: open sessions, wrong answers. ARGV: the session ID, 1 for right answers, failure limit,
// failure period (ms).
const char kUseScript[] = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local ends = redis.call('ZSCORE', KEYS[1], ARGV[1])
local open = ends and tonumber(ends) > now
if ends then redis.call('ZREM', KEYS[1], ARGV[1]) end
local f = tonumber(redis.call('GET', KEYS[2]) or '0')
if f >= tonumber(ARGV[3]) then return {'locked', f} end
if not open then return {'notopen', f} end
if ARGV[2] == '1' then
  redis.call('DEL', KEYS[2])
  return {'counted', 0}
end
if f == 0 then redis.call('SET', KEYS[2], 1, 'PX', ARGV[4]) else redis.call('INCR', KEYS[2]) end
return {'counted', f + 1}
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

std::string EncodeRecord(const ReplyRecord& r) {
  return std::to_string(r.ushCommand) + " " + std::to_string(int(r.verdict)) + " " + std::to_string(r.ulResult) +
         " " + std::to_string(r.ushSourceId) + " " + std::to_string(r.ushDestinationId) + " " +
         std::to_string(r.dwTimestamp);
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
      admit{kAdmitScript, {}}, open{kOpenScript, {}}, use{kUseScript, {}} {}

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
  for (Script* s : {&admit, &open, &use}) {
    ReplyPtr reply;
    if (!Command({"SCRIPT", "LOAD", s->pszSource}, false, reply, error)) {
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
    // Only a connection lost while idle is worth the one new attempt: the command may not have
    // reached Redis, and a Redis that does not answer would only cost another time-out.
    if (bRetry && !bTimedOut) return Command(args, false, reply, error);
    return false;
  }
  if (reply->type == REDIS_REPLY_ERROR) {
    error = std::string("Redis: ") + std::string(reply->str, reply->len);
    return false;
  }
  return true;
}

bool RedisStore::Run(Script& script, const std::vector<std::string>& keys, const std::vector<std::string>& args,
                     bool bRetry, ReplyPtr& reply, std::string& error) {
  if (!pContext && !Reconnect(error)) return false;  // which loads the scripts
  std::vector<std::string> call = {"EVALSHA", script.strSha, std::to_string(keys.size())};
  call.insert(call.end(), keys.begin(), keys.end());
  call.insert(call.end(), args.begin(), args.end());
  if (Command(call, bRetry, reply, error)) return true;
  if (error.find("NOSCRIPT") == std::string::npos) return false;
  call[0] = "EVAL";  // the script cache was emptied: send it whole, which caches it again
  call[1] = script.pszSource;
  return Command(call, false, reply, error);
}

std::string RedisStore::Key(uint32_t dwUin, const char* pszWhat) const {
  // The braces keep every key of a UIN in one slot, should the Redis be a cluster.
  return "authsrv:{" + std::to_string(dwUin) + "}:" + pszWhat;
}

bool RedisStore::Admit(uint32_t dwUin, const Nonce& nonce, uint32_t dwTimestamp, Admission& out,
                       std::string& error) {
  ReplyPtr reply;
  // Every request starts here: a connection that broke since the last one is made again here.
  if (!Run(admit, {Key(dwUin, ("n:" + Hex(nonce)).c_str()), Key(dwUin, "ts")},
           {std::to_string(dwTimestamp), std::to_string(limits.nReplayWindowS), Ms(limits.nNonceMemoryS)}, true,
           reply, error))
    return false;
  const std::string word = Word(reply.get(), 0);
  if (word == "fresh") out.state = Admission::State::Fresh;
  else if (word == "stale") out.state = Admission::State::Stale;
  else if (word != "seen") return Unexpected(reply.get(), error);
  else if (Word(reply.get(), 1) == kPending) out.state = Admission::State::Pending;
  else if (DecodeRecord(Word(reply.get(), 1), out.reply)) out.state = Admission::State::Seen;
  else return Unexpected(reply.get(), error);
  return true;
}

bool RedisStore::Remember(uint32_t dwUin, const Nonce& nonce, const ReplyRecord& reply, std::string& error) {
  ReplyPtr r;
  return Command({"SET", Key(dwUin, ("n:" + Hex(nonce)).c_str()), EncodeRecord(reply), "PX", Ms(limits.nNonceMemoryS)},
                 true, r, error);
}

bool RedisStore::OpenSession(uint32_t dwUin, const std::vector<uint16_t>& candidates, SessionOpening& out,
                             std::string& error) {
  std::vector<std::string> args = {Ms(limits.nSessionLifeS), Ms(limits.nSessionIdMemoryS),
                                   std::to_string(limits.nSessionsPerAccount), std::to_string(limits.nVerifyLimit),
                                   Ms(limits.nVerifyPeriodS)};
  for (uint16_t id : candidates) args.push_back(std::to_string(id));
  ReplyPtr reply;
  if (!Run(open, {Key(dwUin, "open"), Key(dwUin, "ids"), Key(dwUin, "verify")}, args, false, reply, error))
    return false;
  const std::string word = Word(reply.get(), 0);
  uint64_t id = 0;
  if (word == "throttled") out.state = SessionOpening::State::Throttled;
  else if (word == "nofree") out.state = SessionOpening::State::NoFreeId;
  else if (word == "open" && ParseDecimal(Word(reply.get(), 1), 0xFFFF, id)) out.state = SessionOpening::State::Open;
  else return Unexpected(reply.get(), error);
  out.ushId = uint16_t(id);
  return true;
}

bool RedisStore::UseSession(uint32_t dwUin, uint16_t ushId, bool bRight, SessionUse& out, std::string& error) {
  ReplyPtr reply;
  if (!Run(use, {Key(dwUin, "open"), Key(dwUin, "fail")},
           {std::to_string(ushId), bRight ? "1" : "0", std::to_string(limits.nFailureLimit), Ms(limits.nFailurePeriodS)},
           false, reply, error))
    return false;
  const std::string word = Word(reply.get(), 0);
  uint64_t n = 0;
  if (!ParseDecimal(Word(reply.get(), 1), 0xFFFFFFFF, n)) return Unexpected(reply.get(), error);
  if (word == "counted") out.state = SessionUse::State::Counted;
  else if (word == "locked") out.state = SessionUse::State::Locked;
  else if (word == "notopen") out.state = SessionUse::State::NotOpen;
  else return Unexpected(reply.get(), error);
  out.nFailures = uint32_t(n);
  return true;
}

}  // namespace authsrv
