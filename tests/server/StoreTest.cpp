// The store's contract, operation by operation: what every store must do, and how the
// in-process store lets each record lapse on the clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "ManualClock.h"
#include "RedisProcess.h"
#include "server/MemoryStore.h"

using namespace authsrv;
using namespace srvtest;

namespace {

AccountLimits SmallLimits() {
  AccountLimits l;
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

Nonce N(uint8_t b) {
  Nonce n{};
  n.fill(b);
  return n;
}

ReplyRecord Record(uint16_t ushCommand, Verdict verdict, uint32_t ulResult) {
  ReplyRecord r;
  r.ushCommand = ushCommand;
  r.verdict = verdict;
  r.ulResult = ulResult;
  r.ushSourceId = 0x1234;
  r.ushDestinationId = 1;
  r.dwTimestamp = 0x5F000000;
  return r;
}

// Each store kind the server offers, made fresh for each test.
struct StoreKind {
  const char* pszName;
  std::function<std::unique_ptr<Store>(const AccountLimits&, Clock&)> make;
};
std::ostream& operator<<(std::ostream& out, const StoreKind& k) { return out << k.pszName; }

class StoreContract : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { Remake(SmallLimits()); }
  void Remake(const AccountLimits& limits) { store = GetParam().make(limits, clock); }

  Admission::State Admit(uint32_t dwUin, const Nonce& nonce, uint32_t dwTimestamp) {
    Admission a;
    std::string error;
    EXPECT_TRUE(store->Admit(dwUin, nonce, dwTimestamp, a, error)) << error;
    return a.state;
  }
  SessionOpening Open(uint32_t dwUin, std::vector<uint16_t> candidates) {
    SessionOpening o;
    std::string error;
    EXPECT_TRUE(store->OpenSession(dwUin, candidates, o, error)) << error;
    return o;
  }
  SessionUse Use(uint32_t dwUin, uint16_t ushId, bool bRight) {
    SessionUse u;
    std::string error;
    EXPECT_TRUE(store->UseSession(dwUin, ushId, bRight, u, error)) << error;
    return u;
  }

  ManualClock clock;
  std::unique_ptr<Store> store;
};

using A = Admission::State;
using O = SessionOpening::State;
using U = SessionUse::State;

}  // namespace

TEST_P(StoreContract, ANonceIsClaimedOnceAndAnsweredWithWhatItGot) {
  EXPECT_EQ(Admit(7, N(1), 1000), A::Fresh);
  EXPECT_EQ(Admit(7, N(1), 1000), A::Pending) << "claimed, no reply recorded yet";
  EXPECT_EQ(Admit(8, N(1), 1000), A::Fresh) << "nonces are kept per UIN";

  const ReplyRecord r = Record(311, Verdict::Verified, 0);
  std::string error;
  ASSERT_TRUE(store->Remember(7, N(1), r, error)) << error;
  Admission a;
  ASSERT_TRUE(store->Admit(7, N(1), 1000, a, error)) << error;
  EXPECT_EQ(a.state, A::Seen);
  EXPECT_EQ(a.reply, r);
  for (Verdict v : {Verdict::Questions, Verdict::Refused, Verdict::Locked, Verdict::Throttled, Verdict::Replayed}) {
    const ReplyRecord other = Record(309, v, 0xFFFFFFF0u);
    ASSERT_TRUE(store->Remember(7, N(2), other, error)) << error;
    ASSERT_TRUE(store->Admit(7, N(2), 1000, a, error)) << error;
    EXPECT_EQ(a.reply, other) << "verdict " << int(v);
  }
}

TEST_P(StoreContract, TimestampsOlderThanTheWindowBelowTheNewestAreStale) {
  struct Case {
    uint32_t dwTimestamp;
    A want;
  };
  // The newest is 10000 after the first request; each case has a nonce of its own.
  const Case cases[] = {
      {10000, A::Fresh}, {9700, A::Fresh},   // exactly the window below the newest
      {9699, A::Stale},  {20000, A::Fresh},  // a later clock raises the newest
      {19699, A::Stale}, {19700, A::Fresh}, {5, A::Stale},
  };
  uint8_t b = 1;
  for (const Case& c : cases) EXPECT_EQ(Admit(7, N(b++), c.dwTimestamp), c.want) << c.dwTimestamp;
  EXPECT_EQ(Admit(8, N(b++), 5), A::Fresh) << "the newest is per UIN";
}

TEST_P(StoreContract, SessionsOpenUnderTheFirstIdNotGivenBefore) {
  EXPECT_EQ(Open(7, {5, 6}).ushId, 5);
  EXPECT_EQ(Open(7, {5, 6}).ushId, 6) << "5 was given to this UIN";
  EXPECT_EQ(Open(7, {5, 6}).state, O::NoFreeId);
  EXPECT_EQ(Open(8, {5}).ushId, 5) << "IDs are per UIN";

  EXPECT_EQ(Use(7, 5, true).state, U::Counted);
  EXPECT_EQ(Use(7, 5, true).state, U::NotOpen) << "used up";
  EXPECT_EQ(Use(7, 9, true).state, U::NotOpen) << "never given";
  EXPECT_EQ(Use(9, 6, true).state, U::NotOpen) << "another UIN's session";
  EXPECT_EQ(Open(7, {7}).ushId, 7) << "the fourth request 308 of the period";
  EXPECT_EQ(Open(7, {8}).state, O::Throttled) << "the fifth is past the verify limit";
  EXPECT_EQ(Use(8, 5, true).state, U::Counted);
}

TEST_P(StoreContract, AtTheBoundTheAccountsOldestSessionGivesWay) {
  for (uint16_t id = 1; id <= 4; ++id) EXPECT_EQ(Open(7, {id}).ushId, id);
  EXPECT_EQ(Open(8, {1}).ushId, 1);
  EXPECT_EQ(Use(7, 1, true).state, U::NotOpen) << "the oldest of three gave way to the fourth";
  for (uint16_t id = 2; id <= 4; ++id) EXPECT_EQ(Use(7, id, true).state, U::Counted) << id;
  EXPECT_EQ(Use(8, 1, true).state, U::Counted) << "other accounts keep theirs";
}

TEST_P(StoreContract, WrongAnswersSpendTheBudgetAndARightOneClearsIt) {
  AccountLimits limits = SmallLimits();
  limits.nVerifyLimit = 10;  // room for every request 308 of the test
  Remake(limits);
  auto use = [&](uint16_t id, bool bRight) {
    EXPECT_EQ(Open(7, {id}).ushId, id);
    return Use(7, id, bRight);
  };
  EXPECT_EQ(use(1, false).nFailures, 1u);
  EXPECT_EQ(use(2, false).nFailures, 2u);
  EXPECT_EQ(use(3, true).nFailures, 0u) << "a success clears the budget";
  for (uint16_t id = 4; id <= 6; ++id) EXPECT_EQ(use(id, false).state, U::Counted);
  const SessionUse locked = use(7, true);
  EXPECT_EQ(locked.state, U::Locked) << "even a right answer, once the budget is spent";
  EXPECT_EQ(locked.nFailures, 3u);
  EXPECT_EQ(Use(7, 7, true).state, U::Locked) << "the session was used up all the same";
  EXPECT_EQ(Open(8, {1}).ushId, 1);
  EXPECT_EQ(Use(8, 1, true).state, U::Counted) << "the budget is per account";
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract,
                         ::testing::Values(StoreKind{"memory",
                                                     [](const AccountLimits& l, Clock& c) {
                                                       return std::make_unique<MemoryStore>(l, c);
                                                     }},
                                           StoreKind{"redis",
                                                     [](const AccountLimits& l, Clock& c) -> std::unique_ptr<Store> {
                                                       return ConnectedRedisStore(SharedRedis(), l, c);
                                                     }}),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return info.param.pszName; });

// Each record lapses after its own time; once every period has run out nothing is left.
TEST(MemoryStore, EachRecordLapsesOnItsOwnClock) {
  ManualClock clock;
  const AccountLimits l = SmallLimits();
  MemoryStore store(l, clock);
  std::string error;
  Admission a;
  SessionOpening o;
  SessionUse u;
  auto admit = [&](const Nonce& n, uint32_t ts) {
    EXPECT_TRUE(store.Admit(7, n, ts, a, error));
    return a.state;
  };
  auto open = [&](uint16_t id) {
    EXPECT_TRUE(store.OpenSession(7, {id}, o, error));
    return o.state == SessionOpening::State::Open ? o.ushId : 0;
  };
  auto use = [&](uint16_t id, bool bRight) {
    EXPECT_TRUE(store.UseSession(7, id, bRight, u, error));
    return u.state;
  };

  // A nonce is remembered for the nonce memory, and so is the newest timestamp.
  ASSERT_EQ(admit(N(1), 5000), A::Fresh);
  ASSERT_TRUE(store.Remember(7, N(1), Record(309, Verdict::Questions, 1), error));
  clock.AdvanceSeconds(l.nNonceMemoryS - 1);
  EXPECT_EQ(admit(N(1), 5000), A::Seen);
  EXPECT_EQ(admit(N(2), 4000), A::Stale);
  clock.AdvanceSeconds(1);
  EXPECT_EQ(admit(N(1), 5000), A::Fresh) << "forgotten after the nonce memory";
  clock.AdvanceSeconds(l.nNonceMemoryS);
  EXPECT_EQ(admit(N(3), 4000), A::Fresh) << "the newest is forgotten too";

  // A session lives its life; its ID is not given again within the ID memory.
  ASSERT_EQ(open(1), 1);
  clock.AdvanceSeconds(l.nSessionLifeS - 1);
  ASSERT_EQ(open(2), 2);
  EXPECT_EQ(use(1, true), U::Counted);
  clock.AdvanceSeconds(1);
  EXPECT_EQ(use(2, true), U::Counted) << "opened later, still alive";
  ASSERT_EQ(open(3), 3);
  clock.AdvanceSeconds(l.nSessionLifeS);
  EXPECT_EQ(use(3, true), U::NotOpen) << "lapsed";
  EXPECT_EQ(open(1), 0) << "given within the ID memory";
  clock.AdvanceSeconds(l.nSessionIdMemoryS);
  EXPECT_EQ(open(1), 1) << "free again after the ID memory";

  // The verify count and the failure budget start again after their periods.
  for (int i = 0; i < 3; ++i) open(uint16_t(10 + i));
  EXPECT_EQ(open(20), 0) << "fourth within the verify period";
  clock.AdvanceSeconds(l.nVerifyPeriodS);
  for (uint16_t id = 20; id < 23; ++id) {
    ASSERT_EQ(open(id), id);
    use(id, false);
  }
  EXPECT_EQ(use(1, true), U::Locked);
  clock.AdvanceSeconds(l.nFailurePeriodS - 1);
  EXPECT_EQ(use(1, true), U::Locked) << "for the rest of the period";
  clock.AdvanceSeconds(1);
  ASSERT_EQ(open(30), 30);
  EXPECT_EQ(use(30, true), U::Counted) << "the period ran out";

  EXPECT_EQ(store.Uins(), 1u);
  clock.AdvanceSeconds(l.nSessionIdMemoryS);
  ASSERT_TRUE(store.Admit(8, N(1), 1, a, error));
  EXPECT_EQ(store.Uins(), 1u) << "a UIN that went quiet leaves nothing behind";
}

// A store that sweeps only the UINs it touches would keep every quiet UIN for ever.
TEST(MemoryStore, QuietUinsAreSweptWhileOthersAreServed) {
  ManualClock clock;
  MemoryStore store(SmallLimits(), clock);
  std::string error;
  Admission a;
  for (uint32_t uin = 1; uin <= 200; ++uin) ASSERT_TRUE(store.Admit(uin, N(1), 1, a, error));
  clock.AdvanceSeconds(SmallLimits().nNonceMemoryS);
  EXPECT_EQ(store.Uins(), 200u);
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(store.Admit(1000, N(uint8_t(i)), 1, a, error));
  EXPECT_EQ(store.Uins(), 1u) << "the 200 went a few per operation of another UIN";
}
