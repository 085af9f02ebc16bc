#include "server/store/RedisScripts.h"

#include <hiredis/hiredis.h>

#include <algorithm>

#include "server/codec/TextUtil.h"
#include "server/store/StoreRecord.h"

namespace authsrv {
namespace {

// What both scripts run after reading their keys: Redis's time, the UIN's state in locals, and
// Save, which writes it back. Every string a script writes is made by one string.format: Lua's
// own number-to-text conversion and each string in between cost Redis more than the commands.
const char kNow[] = R"lua(
local t = redis.call('TIME')
local now = t[1] * 1000 + math.floor(t[2] / 1000)
)lua";

const char kState[] = R"lua(
-- The state of KEYS[2] (RedisScripts.h), the parts whose time has come dropped. A line the
-- servers did not write counts as none, as if it had been deleted.
local newest, newestUntil, verifies, verifyUntil, failures, failuresUntil, idsUntil, open, ids = -1, 0, 0, 0, 0, 0, 0, '', ''
if text then
  local a, b, c, d, e, f, g, o, i = string.match(text, '^(%d+) (%d+) (%d+) (%d+) (%d+) (%d+) (%d+)|([^|]*)|(.*)$')
  if a then
    b, d, f, idsUntil, open, ids = tonumber(b), tonumber(d), tonumber(f), tonumber(g), o, i
    if b > now then newest, newestUntil = tonumber(a), b end
    if d > now then verifies, verifyUntil = tonumber(c), d end
    if f > now then failures, failuresUntil = tonumber(e), f end
  end
end
-- Every part lapses by the time the key does.
local function Save()
  redis.call('SET', KEYS[2], string.format('%d %d %d %d %d %d %d|%s|%s', newest, newestUntil, verifies, verifyUntil,
    failures, failuresUntil, idsUntil, open, ids), 'PX',
    string.format('%d', math.max(newestUntil, verifyUntil, failuresUntil, idsUntil) - now))
end
-- A timestamp more than the replay window older than the newest is a replay; any other raises
-- the newest and keeps it for the nonce memory.
local ts = tonumber(ARGV[%TS%])
if newest > ts and newest - ts > kReplayWindow then return {'replayed'} end
if ts > newest then newest = ts end
newestUntil = now + kNonceMs
)lua";

// A request 308. KEYS: its nonce's kept reply ("N REPLY", N the times it was answered), the
// state. ARGV: the timestamp, 1 when it may open a session, the sealed reply that opens one up
// to its session ID and after it up to its MAC, the candidate IDs (",ID:" each, as the lists
// name them) and the MACs of that reply with each of them, one after another: one argument
// each, since every argument costs Redis a string of its own.
const char kVerifyHead[] = R"lua(
local kept, text = unpack(redis.call('MGET', KEYS[1], KEYS[2]))
if kept then
  local n = tonumber(string.sub(kept, 1, 1))
  if n >= kMaxAnswers then return {'toomany'} end
  redis.call('SET', KEYS[1], (n + 1) .. string.sub(kept, 2), 'KEEPTTL')
  return {'seen', string.sub(kept, 3)}
end
)lua";

const char kVerify[] = R"lua(
-- A list of ",ID:UNTIL" without the parts whose time has come: they lapse in the order they
-- were added, so those are the first.
local function Unlapsed(list)
  local from = 1
  while true do
    local _, last, u = string.find(list, '^,%d+:(%d+)', from)
    if not last or tonumber(u) > now then break end
    from = last + 1
  end
  if from > 1 then return string.sub(list, from) end
  return list
end
if ARGV[2] ~= '1' then Save() return {'refused'} end
if verifies >= kVerifyLimit then Save() return {'throttled'} end
if verifies == 0 then verifyUntil = now + kVerifyMs end
verifies = verifies + 1
ids = Unlapsed(ids)
local k = 0
for entry in string.gmatch(ARGV[5], ',%d+:') do
  k = k + 1
  if not string.find(ids, entry, 1, true) then
    local id = string.sub(entry, 2, -2)
    -- The sessions still alive, the oldest giving way to this one at the bound.
    open = Unlapsed(open)
    -- n: one more than the sessions
    local n, at = 0, 0
    repeat n, at = n + 1, string.find(open, ',', at + 1, true) until not at
    for _ = kPerAccount, n - 1 do open = string.sub(open, string.find(open, ',', 2, true) or #open + 1) end
    idsUntil = now + kIdMs
    open = string.format('%s%s%d', open, entry, now + kLifeMs)
    ids = string.format('%s%s%d', ids, entry, idsUntil)
    Save()
    local mac = string.sub(ARGV[6], (k - 1) * kMacDigits + 1, k * kMacDigits)
    redis.call('SET', KEYS[1], '1 ' .. ARGV[3] .. id .. ARGV[4] .. mac, 'PX', kNonceText)
    return {'opened', id}
  end
end
Save()
return {'nofree'}
)lua";

// A request 310. KEYS: its session's decision ("N WHEN NONCE DIGEST REPLY", N the times that
// request was answered), the state. ARGV: the nonce, the timestamp, 1 when it may use a session,
// the session ID, 1 for right answers, the answers' digest, the sealed reply to keep.
const char kAnswerHead[] = R"lua(
local decided, text = unpack(redis.call('MGET', KEYS[1], KEYS[2]))
)lua";

const char kAnswer[] = R"lua(
local n, at, nonce, digest, reply
if decided then n, at, nonce, digest, reply = string.match(decided, '^(%d) (%d+) (%x+) (%x+) (.+)$') end
if nonce == ARGV[1] and tonumber(at) + kNonceMs > now then
  if tonumber(n) >= kMaxAnswers then return {'toomany'} end
  redis.call('SET', KEYS[1], (n + 1) .. string.sub(decided, 2), 'KEEPTTL')
  return {'seen', reply}
end
)lua";

const char kAnswerRest[] = R"lua(
if ARGV[3] ~= '1' then Save() return {'refused'} end
-- The session named, if still alive, taken out of the open ones.
local found = false
local from, last = string.find(open, ',' .. ARGV[4] .. ':', 1, true)
if from then
  local till = string.find(open, ',', last, true) or #open + 1
  found = (tonumber(string.sub(open, last + 1, till - 1)) or 0) > now
  open = string.sub(open, 1, from - 1) .. string.sub(open, till)
end
if not found and digest == ARGV[6] and tonumber(at) + kLifeMs > now then Save() return {'repeated', reply} end
local f = failures
if f >= kFailureLimit then Save() return {'locked', f} end
if not found then Save() return {'notopen', f} end
local state = 'right'
if ARGV[5] == '1' then
  failures, failuresUntil = 0, 0
else
  if f == 0 then failuresUntil = now + kFailureMs end
  failures = f + 1
  state = 'wrong'
end
Save()
redis.call('SET', KEYS[1], string.format('1 %d %s %s %s', now, ARGV[1], ARGV[6], ARGV[7]), 'PX', kDecidedText)
return {state, failures}
)lua";

uint64_t Ms(uint32_t nSeconds) { return uint64_t(nSeconds) * 1000; }

std::string Limits(const AccountLimits& l) {
  // A decision serves a resend of its request for the nonce memory and of its answers for a
  // session life. A session ID stays given at least until its decision has lapsed, so that a
  // session under the same number never overwrites one still kept.
  const uint64_t nDecidedMs = std::max(Ms(l.nNonceMemoryS), Ms(l.nSessionLifeS));
  const uint64_t nIdMs = std::max(Ms(l.nSessionIdMemoryS), Ms(l.nSessionLifeS) + nDecidedMs);
  const auto n = [](uint64_t v) { return std::to_string(v); };
  // The expiries a script passes to SET as text, which Redis takes without converting a number.
  return "local kMaxAnswers, kReplayWindow, kNonceMs, kLifeMs, kIdMs, kPerAccount = " + n(kMaxAnswers) +
         ", " + n(l.nReplayWindowS) + ", " + n(Ms(l.nNonceMemoryS)) + ", " + n(Ms(l.nSessionLifeS)) + ", " +
         n(nIdMs) + ", " + n(l.nSessionsPerAccount) +
         "\nlocal kFailureLimit, kFailureMs, kVerifyLimit, kVerifyMs = " + n(l.nFailureLimit) + ", " +
         n(Ms(l.nFailurePeriodS)) + ", " + n(l.nVerifyLimit) + ", " + n(Ms(l.nVerifyPeriodS)) +
         "\nlocal kNonceText, kDecidedText = '" + n(Ms(l.nNonceMemoryS)) + "', '" + n(nDecidedMs) +
         "'\nlocal kMacDigits = " + n(2 * std::tuple_size<Mac>::value) + "\n";
}

std::string Key(uint32_t dwUin, const std::string& strWhat) {
  return "authsrv:{" + std::to_string(dwUin) + "}:" + strWhat;
}

// A call with the two words the sender writes (the command and the script) left empty.
std::vector<std::string> Call(std::initializer_list<std::string> keys) {
  std::vector<std::string> args = {std::string(), std::string(), std::to_string(keys.size())};
  args.insert(args.end(), keys.begin(), keys.end());
  return args;
}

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
  error = r && r->type == REDIS_REPLY_ERROR ? "Redis: " + std::string(r->str, r->len)
                                            : "unexpected reply from Redis (" + Word(r, 0) + ")";
  return false;
}

// The state's part with the place of the timestamp among the arguments.
std::string State(const char* pszTimestamp) {
  std::string state = kState;
  state.replace(state.find("%TS%"), 4, pszTimestamp);
  return state;
}

}  // namespace

std::vector<std::string> RedisScripts(const AccountLimits& limits) {
  const std::string head = Limits(limits);
  // A 310's decision is read before the state, since the times in it are Redis's.
  return {head + kVerifyHead + kNow + State("1") + kVerify,
          head + kAnswerHead + kNow + kAnswer + State("2") + kAnswerRest};
}

ScriptCall CallOf(Signer& signer, const Request308& request) {
  ScriptCall c;
  c.nScript = 0;
  c.dwUin = request.dwUin;
  c.strBinding = BindingOfNonce(request.nonce.data(), request.nonce.size());
  c.lstArgs = Call({Key(request.dwUin, "n:" + HexDigits(request.nonce.data(), request.nonce.size())),
                    Key(request.dwUin, "s")});
  c.lstArgs.push_back(std::to_string(request.dwTimestamp));
  c.lstArgs.emplace_back(request.bMayOpen ? "1" : "0");
  const RecordText opened = TextAroundSource(request.opened);
  c.lstArgs.push_back(opened.strHead);
  c.lstArgs.push_back(opened.strTail);
  std::string strIds, strMacs;
  for (uint16_t id : request.candidates) {
    const std::string strId = std::to_string(id);
    const std::string text = opened.strHead + strId + opened.strTail;
    strIds += "," + strId + ":";
    strMacs += MacHex(signer, request.dwUin, c.strBinding, text.substr(0, text.size() - 1));
  }
  c.lstArgs.push_back(std::move(strIds));
  c.lstArgs.push_back(std::move(strMacs));
  c.replayed = request.replayed;
  c.refused = request.refused;
  c.limited = request.throttled;
  c.granted = request.opened;
  return c;
}

ScriptCall CallOf(Signer& signer, const Request310& request) {
  const Mac answers = AnswersDigest(signer, request.dwUin, request.ushId, request.Answers);
  ScriptCall c;
  c.nScript = 1;
  c.dwUin = request.dwUin;
  c.strBinding = BindingOfAnswers(answers);
  c.lstArgs = Call({Key(request.dwUin, "d:" + std::to_string(request.ushId)), Key(request.dwUin, "s")});
  for (std::string arg :
       {HexDigits(request.nonce.data(), request.nonce.size()), std::to_string(request.dwTimestamp),
        std::string(request.bMayUse ? "1" : "0"), std::to_string(request.ushId),
        std::string(request.bRight ? "1" : "0"), HexDigits(answers.data(), answers.size()),
        SealRecord(signer, request.dwUin, c.strBinding, request.bRight ? request.verified : request.refused)})
    c.lstArgs.push_back(std::move(arg));
  c.replayed = request.replayed;
  c.refused = request.refused;
  c.limited = request.locked;
  c.granted = request.verified;
  return c;
}

bool ReadDecision(Signer& signer, const ScriptCall& call, const redisReply* r, Decision& out,
                  std::string& error) {
  if (!r || r->type != REDIS_REPLY_ARRAY || r->elements == 0) return Unexpected(r, error);
  using S = Decision::State;
  const std::string word = Word(r, 0);
  out.nFailures = 0;
  if (word == "toomany") {
    out.state = S::TooMany;
    return true;
  }
  if (word == "seen" || word == "repeated") {
    // A kept reply is answered from only when its MAC holds for this request.
    const bool bOpens = OpenRecord(signer, call.dwUin, call.strBinding, Word(r, 1), out.reply);
    out.state = !bOpens ? S::Forged : word == "seen" ? S::Seen : S::Repeated;
    return true;
  }
  if (word == "replayed") return Decided(out, S::Replayed, call.replayed);
  if (word == "refused") return Decided(out, S::Refused, call.refused);
  if (call.nScript == 0) {
    uint64_t id = 0;
    if (word == "throttled") return Decided(out, S::Throttled, call.limited);
    if (word == "nofree") return Decided(out, S::NoFreeId, call.limited);
    if (word != "opened" || !ParseDecimal(Word(r, 1), 0xFFFF, id)) return Unexpected(r, error);
    Decided(out, S::Opened, call.granted);
    out.reply.ushSourceId = uint16_t(id);
    return true;
  }
  // The outcomes that report the wrong answers counted.
  uint64_t nFailures = 0;
  if (!ParseDecimal(Word(r, 1), 0xFFFFFFFF, nFailures)) return Unexpected(r, error);
  out.nFailures = uint32_t(nFailures);
  if (word == "locked") return Decided(out, S::Locked, call.limited);
  if (word == "notopen") return Decided(out, S::NotOpen, call.refused);
  if (word == "right") return Decided(out, S::Right, call.granted);
  if (word == "wrong") return Decided(out, S::Wrong, call.refused);
  return Unexpected(r, error);
}

}  // namespace authsrv
