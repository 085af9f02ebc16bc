// The store inside one server process (--store memory). Its state is per UIN and only as large
// as what the UINs did within the limits' periods: refusals leave nothing, each operation drops
// what has lapsed for its UIN and sweeps a few other UINs, so the state of UINs that went quiet
// goes away too. It decides at once, on the caller's stack. Holds a reference to the clock,
// which outlives it. Not thread-safe: used from the server's one I/O thread, which makes every
// operation atomic.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>

#include "server/store/Clock.h"
#include "server/store/ExpiringMap.h"
#include "server/store/Limits.h"
#include "server/store/Store.h"
#include "server/store/StoreKey.h"

namespace authsrv {

class MemoryStore : public Store {
 public:
  MemoryStore(const AccountLimits& limits, Clock& clock) : m_limits(limits), m_clock(clock) {}

  void Decide(const Request308& request, std::shared_ptr<DecisionSink> sink) override;
  void Decide(const Request310& request, std::shared_ptr<DecisionSink> sink) override;

  // UINs whose state is held; lapsed state goes a few UINs per operation.
  size_t Uins() const { return m_mapUins.size(); }

 private:
  // A count that starts again after its period, which runs from the first count.
  struct Window {
    uint32_t n = 0;
    uint64_t nUntil = 0;
    uint32_t Live(uint64_t nNow) const { return nNow < nUntil ? n : 0; }
    void Count(uint64_t nNow, uint64_t nPeriodMs) {
      if (nNow >= nUntil) {
        n = 0;
        nUntil = nNow + nPeriodMs;
      }
      ++n;
    }
  };
  struct Kept {
    ReplyRecord reply;
    uint32_t nAnswers = 1;
  };
  // How a used-up session was decided, and with which answers (their digest).
  struct Decided {
    ReplyRecord reply;
    Mac answers{};
  };
  struct UinState {
    ExpiringMap<Nonce, Kept> seen;
    uint32_t dwNewest = 0;
    uint64_t nNewestUntil = 0;
    ExpiringMap<uint16_t, bool> open;
    ExpiringMap<uint16_t, Decided> decided;
    ExpiringMap<uint16_t, bool> issued;
    Window failures;
    Window verifies;

    void Prune(uint64_t nNow);
    bool Empty(uint64_t nNow) const;
  };

  // The decision, told at once.
  template <class Q>
  void Tell(const Q& request, DecisionSink& sink);
  void Of(const Request308& request, Decision& out);
  void Of(const Request310& request, Decision& out);
  // The UIN's state with its lapsed records dropped; a few other UINs are swept on the way.
  UinState& State(uint32_t dwUin, uint64_t nNow);
  // Seen, TooMany or Replayed (true, with out filled), or fresh: the UIN's newest timestamp raised.
  bool Admit(UinState& s, const Admission& request, uint64_t nNow, Decision& out);
  // Keeps the reply with the nonce.
  void Keep(UinState& s, const Admission& request, uint64_t nNow, const ReplyRecord& reply);
  void SweepSome(uint64_t nNow);
  uint64_t Ms(uint32_t nSeconds) const { return uint64_t(nSeconds) * 1000; }

  AccountLimits m_limits;
  Clock& m_clock;
  // Answers are kept as digests under a key of the process's own: nothing of them is held.
  Signer m_signer{StoreKey::Random()};
  std::map<uint32_t, UinState> m_mapUins;
  uint32_t m_dwSweepFrom = 0;
};

}  // namespace authsrv
