#include "bench/limit/RedisState.h"

#include <poll.h>
#include <stdio.h>
#include <string.h>

#include <array>

#include <hiredis/hiredis.h>

namespace bench::limit {
namespace {

// KEYS: the nonce, two candidate sessions. ARGV: nonce memory (ms), session life (ms), the two
// candidate IDs. The decision: the session opened, or 0. A candidate is free unless it holds 1.
const char kOpen[] = R"lua(
local r = redis.call('MGET', KEYS[1], KEYS[2], KEYS[3])
if r[1] then return tonumber(r[1]) end
local v = 0
if r[2] ~= '1' then v = tonumber(ARGV[3]); redis.call('SET', KEYS[2], 1, 'PX', ARGV[2])
elseif r[3] ~= '1' then v = tonumber(ARGV[4]); redis.call('SET', KEYS[3], 1, 'PX', ARGV[2]) end
redis.call('SET', KEYS[1], v, 'PX', ARGV[1])
return v
)lua";

// KEYS: the nonce, the session, the failure count. ARGV: nonce memory (ms), 1 for right answers,
// the failure limit, the failure period (ms). The decision: 1 verified, 2 wrong, 3 locked, 4 no
// such open session. A session used up, like a budget cleared, is written '0' with the time it
// had left.
const char kUse[] = R"lua(
local r = redis.call('MGET', KEYS[1], KEYS[2], KEYS[3])
if r[1] then return tonumber(r[1]) end
local f = tonumber(r[3] or '0')
local v
if f >= tonumber(ARGV[3]) then v = 3
elseif r[2] ~= '1' then v = 4
else
  redis.call('SET', KEYS[2], 0, 'KEEPTTL')
  if ARGV[2] == '1' then
    v = 1
    if f > 0 then redis.call('SET', KEYS[3], 0, 'KEEPTTL') end
  else
    v = 2
    if f == 0 then redis.call('SET', KEYS[3], 1, 'PX', ARGV[4]) else redis.call('SET', KEYS[3], f + 1, 'KEEPTTL') end
  end
end
redis.call('SET', KEYS[1], v, 'PX', ARGV[1])
return v
)lua";

// Keys of one UIN, "authsrv:limit:{UIN}:" and what they hold (the prefix the Redis user of
// samples/redis-users.acl may touch); the braces keep them in one slot.
using Text = RedisText;

Text NonceKey(uint32_t dwUin, const std::array<uint8_t, kGcmNonce>& nonce) {
  Text t;
  t.n = size_t(snprintf(t.sz, sizeof t.sz, "authsrv:limit:{%u}:n:", unsigned(dwUin)));
  for (uint8_t b : nonce) t.sz[t.n++] = char(b);  // the nonce's bytes as they are
  return t;
}

Text SessionKey(uint32_t dwUin, uint16_t ushId) {
  Text t;
  t.n = size_t(snprintf(t.sz, sizeof t.sz, "authsrv:limit:{%u}:s:%u", unsigned(dwUin), unsigned(ushId)));
  return t;
}

Text FailureKey(uint32_t dwUin) {
  Text t;
  t.n = size_t(snprintf(t.sz, sizeof t.sz, "authsrv:limit:{%u}:f", unsigned(dwUin)));
  return t;
}

Text Number(unsigned n) {
  Text t;
  t.n = size_t(snprintf(t.sz, sizeof t.sz, "%u", n));
  return t;
}

}  // namespace

RedisState::RedisState(DecisionSink& sink, const Lifetimes& lifetimes)
    : m_sink(sink),
      m_nonceMs(Number(lifetimes.nNonceMemoryMs)),
      m_sessionMs(Number(lifetimes.nSessionLifeMs)),
      m_failureLimit(Number(lifetimes.nFailureLimit)),
      m_failureMs(Number(lifetimes.nFailurePeriodMs)) {}

RedisState::~RedisState() {
  if (m_pContext) redisFree(m_pContext);
}

int RedisState::Fd() const { return m_pContext->fd; }

bool RedisState::Flush() {
  for (int bDone = 0;;) {
    if (redisBufferWrite(m_pContext, &bDone) != REDIS_OK) return false;
    if (bDone) return true;
    pollfd p = {m_pContext->fd, POLLOUT, 0};  // Redis reads on: this only waits for room
    if (poll(&p, 1, 5000) != 1) return false;
  }
}

void* RedisState::Await() {
  void* pReply = nullptr;
  while (Flush() && redisGetReplyFromReader(m_pContext, &pReply) == REDIS_OK && !pReply) {
    pollfd p = {m_pContext->fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1 || redisBufferRead(m_pContext) != REDIS_OK) return nullptr;
  }
  return pReply;
}

// The limit talks to one Redis of its own: a sentinel URL is not followed.
bool RedisState::Connect(const authsrv::RedisTarget& target, std::string& error) {
  if (target.ViaSentinels() || target.lstNodes.size() != 1) {
    error = "the limit needs the URL of one Redis";
    return false;
  }
  const authsrv::RedisNode& node = target.lstNodes.front();
  m_pContext = redisConnectNonBlock(node.strHost.c_str(), node.ushPort);
  if (!m_pContext || m_pContext->err) {
    error = "cannot reach Redis at " + target.HostPort();
    return false;
  }
  int nReplies = 0;
  if (!target.strPassword.empty()) {
    std::vector<const char*> argv = {"AUTH"};
    if (!target.strUser.empty()) argv.push_back(target.strUser.c_str());
    argv.push_back(target.strPassword.c_str());
    redisAppendCommandArgv(m_pContext, int(argv.size()), argv.data(), nullptr);
    ++nReplies;
  }
  redisAppendCommand(m_pContext, "SCRIPT LOAD %s", kOpen);
  redisAppendCommand(m_pContext, "SCRIPT LOAD %s", kUse);
  std::string* const lstShas[] = {&m_strOpen, &m_strUse};
  for (int i = 0; i < nReplies + 2; ++i) {
    auto* pReply = static_cast<redisReply*>(Await());
    const bool bGood = pReply && pReply->type != REDIS_REPLY_ERROR;
    if (bGood && i >= nReplies) lstShas[i - nReplies]->assign(pReply->str, pReply->len);
    if (!bGood)  // never the password: Redis's refusal names the user at most
      error = "Redis at " + target.HostPort() + ": " +
              (pReply ? std::string(pReply->str, pReply->len) : "no answer");
    if (pReply) freeReplyObject(pReply);
    if (!bGood) return false;
  }
  return true;
}

void RedisState::Decide(const Ask& ask) {
  const Text nonce = NonceKey(ask.dwUin, ask.nonce), session = SessionKey(ask.dwUin, ask.ushIds[0]);
  const Text third = ask.bAnswer ? FailureKey(ask.dwUin) : SessionKey(ask.dwUin, ask.ushIds[1]);
  const std::string& sha = ask.bAnswer ? m_strUse : m_strOpen;
  Text args[3];
  if (ask.bAnswer) args[0] = Number(ask.bRight), args[1] = m_failureLimit, args[2] = m_failureMs;
  else args[0] = m_sessionMs, args[1] = Number(ask.ushIds[0]), args[2] = Number(ask.ushIds[1]);
  const char* argv[] = {"EVALSHA", sha.c_str(),  "3",        nonce.sz,   session.sz,
                        third.sz,  m_nonceMs.sz, args[0].sz, args[1].sz, args[2].sz};
  const size_t lengths[] = {7,       sha.size(),  1,         nonce.n,   session.n,
                            third.n, m_nonceMs.n, args[0].n, args[1].n, args[2].n};
  redisAppendCommandArgv(m_pContext, 10, argv, lengths);
}

bool RedisState::OnReadable() {
  if (redisBufferRead(m_pContext) != REDIS_OK) return false;
  for (void* pReply = nullptr; redisGetReplyFromReader(m_pContext, &pReply) == REDIS_OK && pReply;
       pReply = nullptr) {
    auto* r = static_cast<redisReply*>(pReply);
    m_sink.OnDecided(r->type == REDIS_REPLY_INTEGER ? int32_t(r->integer) : kDecidedFailed);
    freeReplyObject(r);
  }
  return m_pContext->err == 0;
}

}  // namespace bench::limit
