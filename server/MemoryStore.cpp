/*
 * Decides requests 308 and 310 from state kept per UIN. Each Decide fetches the state through
 * State, lets Admit settle resends and replays, then runs its checks in order until one of them
 * calls Keep, which stores the reply under the nonce. State must come first because it prunes: a
 * lookup in the maps does not check whether an entry has lapsed.
 */
#include "server/MemoryStore.h"

namespace authsrv {
namespace {

enum { kSweepPerCall = 4 };

}  // namespace

void MemoryStore::UinState::Prune(uint64_t nNow) {
  seen.Prune(nNow);
  open.Prune(nNow);
  issued.Prune(nNow);
}

bool MemoryStore::UinState::Empty(uint64_t nNow) const {
  return seen.Empty() && open.Empty() && issued.Empty() && nNow >= nNewestUntil &&
         failures.Live(nNow) == 0 && verifies.Live(nNow) == 0;
}

void MemoryStore::SweepSome(uint64_t nNow) {
  // Resumes at the first UIN not below the saved one, so it does not matter if that UIN is gone by
  // now.
  auto it = mapUins.lower_bound(dwSweepFrom);
  for (int i = 0; i < kSweepPerCall && !mapUins.empty(); ++i) {
    if (it == mapUins.end()) it = mapUins.begin();
    it->second.Prune(nNow);
    it = it->second.Empty(nNow) ? mapUins.erase(it) : std::next(it);
  }
  dwSweepFrom = it == mapUins.end() ? 0 : it->first;
}

MemoryStore::UinState& MemoryStore::State(uint32_t dwUin, uint64_t nNow) {
  // The sweep comes before the reference is taken: a state just created is empty, and a later
  // sweep could erase it under the caller.
  SweepSome(nNow);
  UinState& s = mapUins[dwUin];
  s.Prune(nNow);
  return s;
}

bool MemoryStore::Admit(UinState& s, const Admission& request, uint64_t nNow, Decision& out) {
  // Looked up before the timestamp is judged, so a resend gets its first reply even when its
  // timestamp has since become too old.
  if (const ReplyRecord* seen = s.seen.Find(request.nonce)) {
    out.state = Decision::State::Seen;
    out.reply = *seen;
    out.nFailures = 0;
    return true;
  }
  const bool bHaveNewest = nNow < s.nNewestUntil;
  // The first comparison keeps the unsigned subtraction from wrapping. With a newest of 1000 and a
  // window of 300, 700 passes and 699 is Replayed.
  if (bHaveNewest && s.dwNewest > request.dwTimestamp && s.dwNewest - request.dwTimestamp > limits.nReplayWindowS) {
    Keep(s, request, nNow, Decision::State::Replayed, request.replayed, out);
    return true;
  }
  if (!bHaveNewest || request.dwTimestamp > s.dwNewest) s.dwNewest = request.dwTimestamp;
  s.nNewestUntil = nNow + Ms(limits.nNonceMemoryS);
  return false;
}

void MemoryStore::Keep(UinState& s, const Admission& request, uint64_t nNow, Decision::State state,
                       const ReplyRecord& reply, Decision& out) {
  s.seen.Put(request.nonce, reply, nNow + Ms(limits.nNonceMemoryS));
  out.state = state;
  out.reply = reply;
  out.nFailures = 0;
}

bool MemoryStore::Decide(const Request308& request, Decision& out, std::string&) {
  const uint64_t nNow = clock.SteadyMs();
  UinState& s = State(request.dwUin, nNow);
  if (Admit(s, request, nNow, out)) return true;
  using S = Decision::State;
  if (!request.bMayOpen) {
    Keep(s, request, nNow, S::Refused, request.refused, out);
    return true;
  }
  if (s.verifies.Live(nNow) >= limits.nVerifyLimit) {
    Keep(s, request, nNow, S::Throttled, request.throttled, out);
    return true;
  }
  s.verifies.Count(nNow, Ms(limits.nVerifyPeriodS));
  for (uint16_t id : request.candidates) {
    // An ID outlives its session in this map, so a used one is passed over too.
    if (s.issued.Find(id)) continue;
    while (s.open.Size() >= limits.nSessionsPerAccount) s.open.Erase(*s.open.Oldest());
    s.open.Put(id, true, nNow + Ms(limits.nSessionLifeS));
    s.issued.Put(id, true, nNow + Ms(limits.nSessionIdMemoryS));
    ReplyRecord opened = request.opened;
    opened.ushSourceId = id;
    Keep(s, request, nNow, S::Opened, opened, out);
    return true;
  }
  Keep(s, request, nNow, S::NoFreeId, request.throttled, out);
  return true;
}

bool MemoryStore::Decide(const Request310& request, Decision& out, std::string&) {
  const uint64_t nNow = clock.SteadyMs();
  UinState& s = State(request.dwUin, nNow);
  if (Admit(s, request, nNow, out)) return true;
  using S = Decision::State;
  if (!request.bMayUse) {
    Keep(s, request, nNow, S::Refused, request.refused, out);
    return true;
  }
  // Erased before the verdict, so an ID serves one answer, be it right, wrong or locked out. The
  // refusal above returns earlier and leaves the session open.
  const bool bWasOpen = s.open.Erase(request.ushId);
  if (s.failures.Live(nNow) >= limits.nFailureLimit) {
    Keep(s, request, nNow, S::Locked, request.locked, out);
  } else if (!bWasOpen) {
    Keep(s, request, nNow, S::NotOpen, request.refused, out);
  } else if (request.bRight) {
    s.failures = Window{};
    Keep(s, request, nNow, S::Right, request.verified, out);
  } else {
    s.failures.Count(nNow, Ms(limits.nFailurePeriodS));
    Keep(s, request, nNow, S::Wrong, request.refused, out);
  }
  // Set after Keep, which puts the count to 0.
  out.nFailures = s.failures.Live(nNow);
  return true;
}

}  // namespace authsrv
