/*
 * Decides requests 308 and 310 from maps held per UIN and tells the sink before Decide returns.
 * Both paths fetch the UIN's pruned state and let Admit settle repeated nonces and old timestamps
 * first. Only a fresh request reaches the session rules, where 308 opens an ID and 310 uses it up.
 * Replies that opened or judged a session are kept under their nonce; refusals are not, so the
 * same request sent again is decided afresh.
 */
#include "server/store/MemoryStore.h"

#include "server/store/StoreRecord.h"

namespace authsrv {
namespace {

enum { kSweepPerCall = 4 };

}  // namespace

void MemoryStore::UinState::Prune(uint64_t nNow) {
  seen.Prune(nNow);
  open.Prune(nNow);
  decided.Prune(nNow);
  issued.Prune(nNow);
}

// Needs Prune just before: the maps are judged by size alone, while the timestamp and the windows
// are compared with nNow here.
bool MemoryStore::UinState::Empty(uint64_t nNow) const {
  return seen.Empty() && open.Empty() && decided.Empty() && issued.Empty() && nNow >= nNewestUntil &&
         failures.Live(nNow) == 0 && verifies.Live(nNow) == 0;
}

void MemoryStore::SweepSome(uint64_t nNow) {
  auto it = m_mapUins.lower_bound(m_dwSweepFrom);
  for (int i = 0; i < kSweepPerCall && !m_mapUins.empty(); ++i) {
    // The map is walked as a ring: from UIN 20 among 10, 20 and 30, with none erased, the four
    // steps visit 20, 30, 10 and 20.
    if (it == m_mapUins.end()) it = m_mapUins.begin();
    it->second.Prune(nNow);
    it = it->second.Empty(nNow) ? m_mapUins.erase(it) : std::next(it);
  }
  m_dwSweepFrom = it == m_mapUins.end() ? 0 : it->first;
}

MemoryStore::UinState& MemoryStore::State(uint32_t dwUin, uint64_t nNow) {
  // Sweeps before the reference is taken: the sweep may erase this very UIN's entry, which would
  // leave s dangling.
  SweepSome(nNow);
  UinState& s = m_mapUins[dwUin];
  s.Prune(nNow);
  return s;
}

bool MemoryStore::Admit(UinState& s, const Admission& request, uint64_t nNow, Decision& out) {
  out.nFailures = 0;
  // Looked up before the timestamp, so a resend gets its first reply even after the UIN's newest
  // timestamp has moved on.
  if (Kept* seen = s.seen.Find(request.nonce)) {
    if (seen->nAnswers >= kMaxAnswers) {
      out.state = Decision::State::TooMany;
      return true;
    }
    ++seen->nAnswers;
    out.state = Decision::State::Seen;
    out.reply = seen->reply;
    return true;
  }
  const bool bHaveNewest = nNow < s.nNewestUntil;
  // The first comparison keeps the unsigned subtraction from wrapping; with newest 1000 and a
  // window of 300, 700 passes and 699 is a replay.
  if (bHaveNewest && s.dwNewest > request.dwTimestamp &&
      s.dwNewest - request.dwTimestamp > m_limits.nReplayWindowS) {
    out.state = Decision::State::Replayed;
    out.reply = request.replayed;
    return true;
  }
  if (!bHaveNewest || request.dwTimestamp > s.dwNewest) s.dwNewest = request.dwTimestamp;
  s.nNewestUntil = nNow + Ms(m_limits.nNonceMemoryS);
  return false;
}

void MemoryStore::Keep(UinState& s, const Admission& request, uint64_t nNow, const ReplyRecord& reply) {
  s.seen.Put(request.nonce, Kept{reply}, nNow + Ms(m_limits.nNonceMemoryS));
}

template <class Q>
void MemoryStore::Tell(const Q& request, DecisionSink& sink) {
  StoreResult result;
  result.bDecided = true;
  Of(request, result.decision);
  sink.Decided(result);
}

void MemoryStore::Decide(const Request308& request, std::shared_ptr<DecisionSink> sink) {
  Tell(request, *sink);
}
void MemoryStore::Decide(const Request310& request, std::shared_ptr<DecisionSink> sink) {
  Tell(request, *sink);
}

void MemoryStore::Of(const Request308& request, Decision& out) {
  const uint64_t nNow = m_clock.SteadyMs();
  UinState& s = State(request.dwUin, nNow);
  if (Admit(s, request, nNow, out)) return;
  using S = Decision::State;
  const auto refuse = [&](S state, const ReplyRecord& reply) {
    out.state = state;
    out.reply = reply;
  };
  if (!request.bMayOpen) return refuse(S::Refused, request.refused);
  // Checked before counting, so throttled requests add nothing: with a limit of 30, the 31st in a
  // period is refused.
  if (s.verifies.Live(nNow) >= m_limits.nVerifyLimit) return refuse(S::Throttled, request.throttled);
  s.verifies.Count(nNow, Ms(m_limits.nVerifyPeriodS));
  for (uint16_t id : request.candidates) {
    if (s.issued.Find(id)) continue;
    while (s.open.Size() >= m_limits.nSessionsPerAccount) s.open.Erase(*s.open.Oldest());
    s.open.Put(id, true, nNow + Ms(m_limits.nSessionLifeS));
    s.issued.Put(id, true, nNow + Ms(m_limits.nSessionIdMemoryS));
    out.state = S::Opened;
    out.reply = request.opened;
    out.reply.ushSourceId = id;
    Keep(s, request, nNow, out.reply);
    return;
  }
  refuse(S::NoFreeId, request.throttled);
}

void MemoryStore::Of(const Request310& request, Decision& out) {
  const uint64_t nNow = m_clock.SteadyMs();
  UinState& s = State(request.dwUin, nNow);
  if (Admit(s, request, nNow, out)) return;
  using S = Decision::State;
  out.state = S::Refused;
  out.reply = request.refused;
  if (!request.bMayUse) return;
  const Mac answers = AnswersDigest(m_signer, request.dwUin, request.ushId, request.Answers);
  // Erased before the budget is checked, so a locked request uses up its session too.
  const bool bWasOpen = s.open.Erase(request.ushId);
  const Decided* decided = bWasOpen ? nullptr : s.decided.Find(request.ushId);
  // The same answers under a new nonce get the first reply back, uncounted and even while locked;
  // other answers fall through.
  if (decided && decided->answers == answers) {
    out.state = S::Repeated;
    out.reply = decided->reply;
    return;
  }
  out.nFailures = s.failures.Live(nNow);
  if (out.nFailures >= m_limits.nFailureLimit) {
    out.state = S::Locked;
    out.reply = request.locked;
    return;
  }
  if (!bWasOpen) {
    out.state = S::NotOpen;
    return;
  }
  if (request.bRight) {
    s.failures = Window{};
    out.state = S::Right;
    out.reply = request.verified;
  } else {
    // The reply is still request.refused from above. With a limit of 5, the fifth wrong answer is
    // judged and the next request is locked.
    s.failures.Count(nNow, Ms(m_limits.nFailurePeriodS));
    out.state = S::Wrong;
  }
  out.nFailures = s.failures.Live(nNow);
  Keep(s, request, nNow, out.reply);
  s.decided.Put(request.ushId, Decided{out.reply, answers}, nNow + Ms(m_limits.nSessionLifeS));
}

}  // namespace authsrv
