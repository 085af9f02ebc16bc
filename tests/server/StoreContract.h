// The contract every store kind must keep (StoreTest.cpp): each kind is made fresh for each
// test on a hand-set clock, with a measure of the bytes its state takes. The kinds are
// instantiated where their build has them: the in-process store in StoreTest.cpp, the Redis
// store in RedisStoreContract.cpp (Linux).
#pragma once

#include <gtest/gtest.h>
#include <stddef.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <asio/io_context.hpp>

#include "ManualClock.h"
#include "StoreRequests.h"
#include "server/store/Delayer.h"
#include "server/store/Limits.h"
#include "server/store/Store.h"

namespace srvtest {

// Small bounds, so that a test reaches each of them in a few requests.
inline authsrv::AccountLimits SmallLimits() {
  authsrv::AccountLimits l;
  l.nReplayWindowS = 300;
  l.nNonceMemoryS = 600;
  l.nSessionLifeS = 600;
  l.nSessionIdMemoryS = 3600;
  l.nSessionsPerAccount = 3;
  l.nFailureLimit = 3;
  l.nFailurePeriodS = 900;
  l.nVerifyLimit = 4;
  l.nVerifyPeriodS = 60;
  return l;
}

struct StoreKind {
  const char* pszName;
  // A store on the clock, working on the I/O context (and timing out with the delayer) when it
  // decides later.
  std::function<std::unique_ptr<authsrv::Store>(const authsrv::AccountLimits&, authsrv::Clock&,
                                                asio::io_context&, authsrv::Delayer&)>
      make;
  std::function<size_t()> used;
};
inline std::ostream& operator<<(std::ostream& out, const StoreKind& k) { return out << k.pszName; }
inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param.pszName;
}

class StoreContract : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { Remake(SmallLimits()); }
  void Remake(const authsrv::AccountLimits& limits) {
    m_pDecider.reset();
    m_pStore = GetParam().make(limits, m_clock, m_io, m_delayer);
    m_pDecider = std::make_unique<Decider>(*m_pStore, &m_io);
  }
  Decider& D() { return *m_pDecider; }

  asio::io_context m_io;
  authsrv::TimerDelayer m_delayer{m_io};
  ManualClock m_clock;
  std::unique_ptr<authsrv::Store> m_pStore;
  std::unique_ptr<Decider> m_pDecider;
};

}  // namespace srvtest
