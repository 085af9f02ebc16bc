// The store's contract, decision by decision: what every store must do (StoreContract.h; the
// Redis store's run in RedisStoreContract.cpp), and how the in-process store lets each record
// lapse on the clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "AllocatedBytes.h"
#include "ManualClock.h"
#include "StoreContract.h"
#include "StoreRequests.h"
#include "server/store/MemoryStore.h"

using namespace authsrv;
using namespace srvtest;

namespace {

using S = Decision::State;

}  // namespace

TEST_P(StoreContract, ARequestThatChangedSomethingGetsItsReplyAgainThreeTimesInAll) {
  const Decision opened = D().Decide(Ask(7, 1, 1000, {40}));
  ASSERT_EQ(opened.state, S::Opened);
  EXPECT_EQ(opened.reply.ulResult, kOpened);
  EXPECT_EQ(opened.reply.ushSourceId, 40) << "the new session's ID";
  EXPECT_EQ(opened.reply.ushDestinationId, 1);
  // Again, whatever else it says now: the reply of the first time, and no second session.
  const Decision again = D().Decide(Ask(7, 1, 1000, {41}));
  EXPECT_EQ(again.state, S::Seen);
  EXPECT_EQ(again.reply, opened.reply);
  // This also opens session 41, which the wrong answer below needs. Decider numbers its own nonces
  // from 1001, so they don't meet the hand-given 1, 2 and 3.
  EXPECT_EQ(D().Open(7, {41}), 41) << "41 was not taken by the resend";
  EXPECT_EQ(D().Decide(Ask(8, 1, 1000, {40})).state, S::Opened) << "nonces are kept per UIN";

  // The right answer goes first: a right one clears the failures, so in the other order the count
  // checked at the end would be 1, not 2.
  const Decision right = D().Decide(Answer(7, 2, 1000, 40, true));
  const Decision wrong = D().Decide(Answer(7, 3, 1000, 41, false));
  ASSERT_EQ(right.state, S::Right);
  ASSERT_EQ(wrong.state, S::Wrong);
  struct Case {
    const char* pszName;
    std::function<Decision()> resend;
    Decision first;
    // How often the reply has been given by the time the loop starts. The request 308 was already
    // sent twice above, so it has one answer left where the other two have two, taking kMaxAnswers
    // as the three of the test's name.
    uint32_t nAnswered;
  };
  const Case cases[] = {
      {"opened", [&] { return D().Decide(Ask(7, 1, 1000, {42})); }, opened, 2},
      {"verified", [&] { return D().Decide(Answer(7, 2, 1000, 40, true)); }, right, 1},
      {"wrong", [&] { return D().Decide(Answer(7, 3, 1000, 41, false)); }, wrong, 1},
  };
  for (const Case& c : cases) {
    for (uint32_t n = c.nAnswered; n < kMaxAnswers; ++n) {
      const Decision d = c.resend();
      EXPECT_EQ(d.state, S::Seen) << c.pszName << " " << n;
      EXPECT_EQ(d.reply, c.first.reply) << c.pszName << " " << n;
    }
    EXPECT_EQ(c.resend().state, S::TooMany) << c.pszName;
    EXPECT_EQ(c.resend().state, S::TooMany) << c.pszName << ", for good";
  }
  ASSERT_EQ(D().Open(7, {43}), 43);
  EXPECT_EQ(D().Use(7, 43, false).nFailures, 2u) << "the resent wrong answer counted once";
}

TEST_P(StoreContract, RefusalsAreDecidedAgainAndKeepNothing) {
  AccountLimits limits = SmallLimits();
  // UIN 7 spends four requests 308 on the setup and the no-free-ID case sends two more, which
  // count too; a limit of four would answer Throttled instead of NoFreeId.
  limits.nVerifyLimit = 10;
  Remake(limits);
  // A spent budget, a full verify count and every ID of a candidate list given, for the cases.
  for (uint16_t id = 1; id <= 3; ++id) {
    ASSERT_EQ(D().Open(7, {id}), id);
    ASSERT_EQ(D().Use(7, id, false).state, S::Wrong);
  }
  ASSERT_EQ(D().Open(7, {4}), 4);
  for (uint32_t n = 1; n <= limits.nVerifyLimit; ++n) {
    const auto id = static_cast<uint16_t>(n);
    ASSERT_EQ(D().Open(8, {id}), id);
  }
  struct Case {
    const char* pszName;
    std::function<Decision()> request;
    S want;
  };
  const Case cases[] = {
      {"308 refused beforehand", [&] { return D().Decide(Ask(9, 100, 1000, {1}, false)); }, S::Refused},
      {"310 refused beforehand", [&] { return D().Decide(Answer(9, 101, 1000, 1, true, false)); },
       S::Refused},
      {"replayed 308", [&] { return D().Decide(Ask(7, 102, 5, {11})); }, S::Replayed},
      {"replayed 310", [&] { return D().Decide(Answer(7, 103, 5, 4, true)); }, S::Replayed},
      {"throttled", [&] { return D().Decide(Ask(8, 104, 1000, {11})); }, S::Throttled},
      {"no free ID",
       [&] {
         return D().Decide(Ask(7, 105, 1000, {1, 2, 3}));
       },
       S::NoFreeId},
      {"locked", [&] { return D().Decide(Answer(7, 106, 1000, 4, true)); }, S::Locked},
      {"no such session", [&] { return D().Decide(Answer(9, 107, 1000, 4, true)); }, S::NotOpen},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.request().state, c.want) << c.pszName;
    // The same nonce goes in twice. Had the refusal been kept under it, the second answer would be
    // Seen.
    EXPECT_EQ(c.request().state, c.want) << c.pszName << ", resent: decided again";
  }
}

TEST_P(StoreContract, AResentAnswerGetsTheDecisionOfItsSession) {
  // The client encodes its request 310 again for another attempt (a new nonce), maybe for
  // another instance, after the first was decided.
  AccountLimits limits = SmallLimits();
  limits.nVerifyLimit = 10;
  // All five sessions have to stay open together; with the small bound of three the first two
  // would give way.
  limits.nSessionsPerAccount = 10;
  Remake(limits);
  for (uint16_t id = 1; id <= 5; ++id) ASSERT_EQ(D().Open(7, {id}), id);
  const Decision wrong = D().Use(7, 1, false, "A");
  ASSERT_EQ(wrong.nFailures, 1u);
  // Decider gives this one a fresh nonce, so the store can't know it by nonce; it must match UIN,
  // session ID and answers with the decision it kept for the session.
  const Decision again = D().Use(7, 1, false, "A");
  EXPECT_EQ(again.state, S::Repeated);
  EXPECT_EQ(again.reply, wrong.reply);
  EXPECT_EQ(D().Use(7, 1, true, "B").state, S::NotOpen) << "other answers for a used-up session";
  EXPECT_EQ(D().Use(8, 1, false, "A").state, S::NotOpen) << "another UIN's session of the same number";

  // The right answer takes the count from 1 back to 0, so the three wrong ones that follow spend
  // the budget exactly.
  const Decision right = D().Use(7, 2, true, "R");
  ASSERT_EQ(right.state, S::Right);
  const Decision rightAgain = D().Use(7, 2, true, "R");
  EXPECT_EQ(rightAgain.state, S::Repeated);
  EXPECT_EQ(rightAgain.reply, right.reply);
  EXPECT_EQ(rightAgain.reply.ulResult, kVerified);

  // The decision that spent the budget is given again as it was, with no failure counted.
  for (uint16_t id = 3; id <= 5; ++id) ASSERT_EQ(D().Use(7, id, false, "W").state, S::Wrong) << id;
  // The budget is spent by now, yet the answer is Repeated and not Locked: a kept decision has to
  // be looked up before the budget.
  const Decision spent = D().Use(7, 5, false, "W");
  EXPECT_EQ(spent.state, S::Repeated);
  EXPECT_EQ(spent.reply.ulResult, kRefused);
  ASSERT_EQ(D().Open(7, {6}), 6);
  const Decision locked = D().Use(7, 6, true, "R");
  EXPECT_EQ(locked.state, S::Locked);
  EXPECT_EQ(locked.nFailures, 3u) << "the repeated decisions counted nothing";
}

TEST_P(StoreContract, OneAccountsFloodOfRefusedRequestsLeavesTheStoreAsItWas) {
  // A player with his own login key sends fresh requests 308 past his limit without end.
  for (uint16_t id = 1; id <= SmallLimits().nVerifyLimit; ++id) ASSERT_EQ(D().Open(7, {id}), id);
  const size_t nBefore = GetParam().used();
  for (int i = 0; i < 40000; ++i) {
    // Each request has a new nonce, so none can be answered as Seen, and a store that remembered
    // refused nonces would grow with every one.
    const Decision d = D().Decide(Ask(7, uint32_t(100000 + i), 1000, {uint16_t(100 + i % 1000)}));
    if (d.state != S::Throttled) {
      ADD_FAILURE() << "request " << i << " was not throttled";
      break;
    }
  }
  const size_t nAfter = GetParam().used();
  // 1 MiB over 40000 requests is about 26 bytes each, so anything larger kept per refused request
  // breaks the bound, while a little noise in the measure does not.
  EXPECT_LT(nAfter, nBefore + (1u << 20)) << "from " << nBefore << " to " << nAfter << " bytes";
}

TEST_P(StoreContract, TimestampsOlderThanTheWindowBelowTheNewestAreReplays) {
  struct Case {
    uint32_t dwTimestamp;
    S want;
  };
  // The newest is 10000 after the first request; each case has a nonce of its own.
  const Case cases[] = {
      {10000, S::Refused},  {9700, S::Refused},   // exactly the window below the newest
      {9699, S::Replayed},  {20000, S::Refused},  // a later clock raises the newest
      {19699, S::Replayed}, {19700, S::Refused}, {5, S::Replayed},
  };
  uint32_t n = 1;
  for (const Case& c : cases) {
    // bMayOpen is false, so no case runs into the verify limit. These refused requests raise the
    // newest timestamp all the same: after 10000 the floor is 9700, and after 20000 it is 19700.
    const Decision d = D().Decide(Ask(7, n++, c.dwTimestamp, {}, false));
    EXPECT_EQ(d.state, c.want) << c.dwTimestamp;
    EXPECT_EQ(d.reply.ulResult, c.want == S::Replayed ? kReplayed : kRefused) << c.dwTimestamp;
  }
  EXPECT_EQ(D().Decide(Answer(8, n++, 5, 1, true, false)).state, S::Refused) << "the newest is per UIN";
  const Decision old310 = D().Decide(Answer(7, n++, 5, 1, true));
  EXPECT_EQ(old310.state, S::Replayed);
  EXPECT_EQ(old310.reply.ushSourceId, 0x1234) << "the reply of a 310 keeps its IDs";
}

TEST_P(StoreContract, SessionsOpenUnderTheFirstIdNotGivenBefore) {
  EXPECT_EQ(D().Open(7, {5, 6}), 5);
  EXPECT_EQ(D().Open(7, {5, 6}), 6) << "5 was given to this UIN";
  const Decision none = D().Decide(Ask(7, 1, 1000, {5, 6}));
  EXPECT_EQ(none.state, S::NoFreeId);
  EXPECT_EQ(none.reply.ulResult, kThrottled);
  EXPECT_EQ(D().Open(8, {5}), 5) << "IDs are per UIN";

  EXPECT_EQ(D().Use(7, 5, true).state, S::Right);
  // Different answers are needed here, as the same ones would come back as Repeated.
  const Decision usedUp = D().Use(7, 5, true, "other answers");
  EXPECT_EQ(usedUp.state, S::NotOpen);
  EXPECT_EQ(usedUp.reply.ulResult, kRefused);
  EXPECT_EQ(D().Use(7, 9, true).state, S::NotOpen) << "never given";
  EXPECT_EQ(D().Use(9, 6, true).state, S::NotOpen) << "another UIN's session";
  EXPECT_EQ(D().Decide(Answer(7, 2, 1000, 6, true, false)).state, S::Refused);
  EXPECT_EQ(D().Use(7, 6, true).state, S::Right) << "a 310 refused beforehand leaves the session";

  // The four are the openings of 5 and 6, the one that found no free ID, and this; so a request
  // without a free ID has to be counted.
  EXPECT_EQ(D().Open(7, {7}), 7) << "the fourth request 308 of the period";
  const Decision throttled = D().Decide(Ask(7, 3, 1000, {8}));
  EXPECT_EQ(throttled.state, S::Throttled) << "the fifth is past the verify limit";
  EXPECT_EQ(throttled.reply.ulResult, kThrottled);
  EXPECT_EQ(D().Decide(Ask(7, 4, 1000, {8}, false)).state, S::Refused) << "a refused one is not counted";
}

TEST_P(StoreContract, AtTheBoundTheAccountsOldestSessionGivesWay) {
  for (uint16_t id = 1; id <= 4; ++id) EXPECT_EQ(D().Open(7, {id}), id);
  EXPECT_EQ(D().Open(8, {1}), 1);
  EXPECT_EQ(D().Use(7, 1, true).state, S::NotOpen) << "the oldest of three gave way to the fourth";
  for (uint16_t id = 2; id <= 4; ++id) EXPECT_EQ(D().Use(7, id, true).state, S::Right) << id;
  EXPECT_EQ(D().Use(8, 1, true).state, S::Right) << "other accounts keep theirs";
}

TEST_P(StoreContract, WrongAnswersSpendTheBudgetAndARightOneClearsIt) {
  AccountLimits limits = SmallLimits();
  limits.nVerifyLimit = 10;  // room for every request 308 of the test
  Remake(limits);
  auto use = [&](uint16_t id, bool bRight) {
    // EXPECT_EQ and not ASSERT_EQ, because a lambda that returns a value can't hold googletest's
    // fatal assertions, which return void.
    EXPECT_EQ(D().Open(7, {id}), id);
    return D().Use(7, id, bRight);
  };
  EXPECT_EQ(use(1, false).nFailures, 1u);
  const Decision wrong = use(2, false);
  EXPECT_EQ(wrong.state, S::Wrong);
  EXPECT_EQ(wrong.nFailures, 2u);
  EXPECT_EQ(wrong.reply.ulResult, kRefused);
  // Had the two failures stayed, 4 would make the third and 5 would come back Locked; the loop
  // below gets Wrong three times only from a count of 0.
  const Decision right = use(3, true);
  EXPECT_EQ(right.nFailures, 0u) << "a success clears the budget";
  EXPECT_EQ(right.reply.ulResult, kVerified);
  for (uint16_t id = 4; id <= 6; ++id) EXPECT_EQ(use(id, false).state, S::Wrong);
  const Decision locked = use(7, true);
  EXPECT_EQ(locked.state, S::Locked) << "even a right answer, once the budget is spent";
  EXPECT_EQ(locked.reply.ulResult, kLocked);
  EXPECT_EQ(locked.nFailures, 3u);
  EXPECT_EQ(D().Use(7, 7, true).state, S::Locked) << "the session was used up all the same";
  EXPECT_EQ(D().Open(8, {1}), 1);
  EXPECT_EQ(D().Use(8, 1, true).state, S::Right) << "the budget is per account";
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract,
                         ::testing::Values(StoreKind{
                             "memory",
                             [](const AccountLimits& l, Clock& c, asio::io_context&, Delayer&) {
                               // MemoryStore is given neither the I/O context nor the Delayer.
                               // AllocatedBytes becomes the used() that the flood test measures
                               // by.
                               return std::make_unique<MemoryStore>(l, c);
                             },
                             AllocatedBytes}),
                         StoreKindName);

// Each record lapses after its own time; once every period has run out nothing is left.
TEST(MemoryStore, EachRecordLapsesOnItsOwnClock) {
  ManualClock clock;
  const AccountLimits l = SmallLimits();
  MemoryStore store(l, clock);
  Decider d(store);

  // A nonce is remembered for the nonce memory, and so is the newest timestamp.
  ASSERT_EQ(d.Decide(Ask(7, 1, 5000, {90})).state, S::Opened);
  clock.AdvanceSeconds(l.nNonceMemoryS - 1);
  EXPECT_EQ(d.Decide(Ask(7, 1, 5000, {91})).state, S::Seen);
  EXPECT_EQ(d.Decide(Ask(7, 2, 4000, {}, false)).state, S::Replayed);
  clock.AdvanceSeconds(1);
  EXPECT_EQ(d.Decide(Ask(7, 1, 5000, {}, false)).state, S::Refused) << "forgotten after the nonce memory";
  // The request just decided carries 5000 again and may have set the newest anew, so a whole nonce
  // memory has to pass before 4000 is acceptable.
  clock.AdvanceSeconds(l.nNonceMemoryS);
  EXPECT_EQ(d.Decide(Ask(7, 3, 4000, {}, false)).state, S::Refused) << "the newest is forgotten too";
  // Open sends timestamp 1000, more than the window below the 4000 just sent, so the openings
  // below would be Replayed if the newest had not lapsed by now.
  clock.AdvanceSeconds(l.nSessionIdMemoryS);

  // A session lives its life; its ID is not given again within the ID memory.
  ASSERT_EQ(d.Open(7, {1}), 1);
  clock.AdvanceSeconds(l.nSessionLifeS - 1);
  // Session 2 opens one second before session 1 reaches its life, so the step after shows each
  // life counted from its own opening.
  ASSERT_EQ(d.Open(7, {2}), 2);
  EXPECT_EQ(d.Use(7, 1, true).state, S::Right);
  clock.AdvanceSeconds(1);
  EXPECT_EQ(d.Use(7, 2, true).state, S::Right) << "opened later, still alive";
  ASSERT_EQ(d.Open(7, {3}), 3);
  clock.AdvanceSeconds(l.nSessionLifeS);
  EXPECT_EQ(d.Use(7, 3, true).state, S::NotOpen) << "lapsed";
  // Sessions 1, 2 and 3 and this make four requests, which the verify limit still allows, so the 0
  // stems from the ID and not from throttling.
  EXPECT_EQ(d.Open(7, {1}), 0) << "given within the ID memory";
  clock.AdvanceSeconds(l.nSessionIdMemoryS);
  EXPECT_EQ(d.Open(7, {1}), 1) << "free again after the ID memory";

  // The verify count and the failure budget start again after their periods.
  for (uint16_t id = 10; id < 13; ++id) d.Open(7, {id});
  EXPECT_EQ(d.Open(7, {20}), 0) << "fifth within the verify period";
  clock.AdvanceSeconds(l.nVerifyPeriodS);
  for (uint16_t id = 20; id < 23; ++id) {
    ASSERT_EQ(d.Open(7, {id}), id);
    d.Use(7, id, false);
  }
  // Three wrong answers spent the budget. This Locked and the next must not prolong the period, or
  // session 30 below would not be answered as Right.
  EXPECT_EQ(d.Use(7, 1, true).state, S::Locked);
  clock.AdvanceSeconds(l.nFailurePeriodS - 1);
  EXPECT_EQ(d.Use(7, 1, true).state, S::Locked) << "for the rest of the period";
  clock.AdvanceSeconds(1);
  ASSERT_EQ(d.Open(7, {30}), 30);
  EXPECT_EQ(d.Use(7, 30, true).state, S::Right) << "the period ran out";

  EXPECT_EQ(store.Uins(), 1u);
  clock.AdvanceSeconds(l.nSessionIdMemoryS);
  // Lapsed records go when a request comes in, not by the clock alone, so UIN 8 sends one and is
  // then the one UIN left.
  d.Decide(Ask(8, 1, 1, {}, false));
  EXPECT_EQ(store.Uins(), 1u) << "a UIN that went quiet leaves nothing behind";
}

// A store that sweeps only the UINs it touches would keep every quiet UIN for ever.
TEST(MemoryStore, QuietUinsAreSweptWhileOthersAreServed) {
  ManualClock clock;
  MemoryStore store(SmallLimits(), clock);
  Decider d(store);
  // Refused requests suffice to make the store keep a UIN, as each leaves its newest timestamp.
  for (uint32_t uin = 1; uin <= 200; ++uin) d.Decide(Ask(uin, 1, 1, {}, false));
  clock.AdvanceSeconds(SmallLimits().nNonceMemoryS);
  EXPECT_EQ(store.Uins(), 200u);
  // 60 requests must clear 200 UINs, so each has to sweep more than three on average: three apiece
  // would leave 20 behind.
  for (uint32_t i = 0; i < 60; ++i) d.Decide(Ask(1000, i, 1, {}, false));
  EXPECT_EQ(store.Uins(), 1u) << "the 200 went a few per operation of another UIN";
}
