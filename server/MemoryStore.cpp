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
  auto it = mapUins.lower_bound(dwSweepFrom);
  for (int i = 0; i < kSweepPerCall && !mapUins.empty(); ++i) {
    if (it == mapUins.end()) it = mapUins.begin();
    it->second.Prune(nNow);
    it = it->second.Empty(nNow) ? mapUins.erase(it) : std::next(it);
  }
  dwSweepFrom = it == mapUins.end() ? 0 : it->first;
}

MemoryStore::UinState& MemoryStore::State(uint32_t dwUin, uint64_t nNow) {
  SweepSome(nNow);
  UinState& s = mapUins[dwUin];
  s.Prune(nNow);
  return s;
}

bool MemoryStore::Admit(uint32_t dwUin, const Nonce& nonce, uint32_t dwTimestamp, Admission& out,
                        std::string&) {
  const uint64_t nNow = clock.SteadyMs();
  UinState& s = State(dwUin, nNow);
  if (const SeenNonce* seen = s.seen.Find(nonce)) {
    out.state = seen->bAnswered ? Admission::State::Seen : Admission::State::Pending;
    out.reply = seen->reply;
    return true;
  }
  s.seen.Put(nonce, SeenNonce{}, nNow + Ms(limits.nNonceMemoryS));
  const bool bHaveNewest = nNow < s.nNewestUntil;
  if (bHaveNewest && s.dwNewest > dwTimestamp && s.dwNewest - dwTimestamp > limits.nReplayWindowS) {
    out.state = Admission::State::Stale;
    return true;
  }
  if (!bHaveNewest || dwTimestamp > s.dwNewest) s.dwNewest = dwTimestamp;
  s.nNewestUntil = nNow + Ms(limits.nNonceMemoryS);
  out.state = Admission::State::Fresh;
  return true;
}

bool MemoryStore::Remember(uint32_t dwUin, const Nonce& nonce, const ReplyRecord& reply, std::string&) {
  const uint64_t nNow = clock.SteadyMs();
  State(dwUin, nNow).seen.Put(nonce, SeenNonce{true, reply}, nNow + Ms(limits.nNonceMemoryS));
  return true;
}

bool MemoryStore::OpenSession(uint32_t dwUin, const std::vector<uint16_t>& candidates,
                              SessionOpening& out, std::string&) {
  const uint64_t nNow = clock.SteadyMs();
  UinState& s = State(dwUin, nNow);
  if (s.verifies.Live(nNow) >= limits.nVerifyLimit) {
    out.state = SessionOpening::State::Throttled;
    return true;
  }
  s.verifies.Count(nNow, Ms(limits.nVerifyPeriodS));
  for (uint16_t id : candidates) {
    if (s.issued.Find(id)) continue;
    while (s.open.Size() >= limits.nSessionsPerAccount) s.open.Erase(*s.open.Oldest());
    s.open.Put(id, true, nNow + Ms(limits.nSessionLifeS));
    s.issued.Put(id, true, nNow + Ms(limits.nSessionIdMemoryS));
    out.state = SessionOpening::State::Open;
    out.ushId = id;
    return true;
  }
  out.state = SessionOpening::State::NoFreeId;
  return true;
}

bool MemoryStore::UseSession(uint32_t dwUin, uint16_t ushId, bool bRight, SessionUse& out, std::string&) {
  const uint64_t nNow = clock.SteadyMs();
  UinState& s = State(dwUin, nNow);
  const bool bWasOpen = s.open.Erase(ushId);
  if (s.failures.Live(nNow) >= limits.nFailureLimit) {
    out.state = SessionUse::State::Locked;
  } else if (!bWasOpen) {
    out.state = SessionUse::State::NotOpen;
  } else {
    out.state = SessionUse::State::Counted;
    if (bRight) s.failures = Window{};
    else s.failures.Count(nNow, Ms(limits.nFailurePeriodS));
  }
  out.nFailures = s.failures.Live(nNow);
  return true;
}

}  // namespace authsrv
