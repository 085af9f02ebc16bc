// The Redis store beyond the contract every store keeps (StoreTest.cpp): the expiry each key
// carries, several servers on one Redis at once, and a Redis that goes away and comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ManualClock.h"
#include "RedisProcess.h"
#include "StoreRequests.h"

using namespace authsrv;
using namespace srvtest;

namespace {

using S = Decision::State;

long long Pttl(RedisProcess& redis, const std::string& key) {
  const std::vector<std::string> r = redis.Command({"PTTL", key});
  return r.empty() ? -3 : std::stoll(r[0]);
}

}  // namespace

TEST(RedisUrl, HostAndPort) {
  struct Case {
    const char* pszUrl;
    const char* pszHost;  // null: refused
    uint16_t ushPort;
  };
  const Case cases[] = {
      {"redis://127.0.0.1:6379", "127.0.0.1", 6379}, {"redis://cache.example.net:7000", "cache.example.net", 7000},
      {"redis://[::1]:6380", "::1", 6380},          {"redis://127.0.0.1", nullptr, 0},
      {"redis://:6379", nullptr, 0},                {"redis://h:0", nullptr, 0},
      {"redis://h:65536", nullptr, 0},              {"http://h:6379", nullptr, 0},
      {"memory", nullptr, 0},
  };
  for (const Case& c : cases) {
    std::string host, error;
    uint16_t port = 0;
    EXPECT_EQ(ParseRedisUrl(c.pszUrl, host, port, error), c.pszHost != nullptr) << c.pszUrl;
    if (c.pszHost) {
      EXPECT_EQ(host, c.pszHost);
      EXPECT_EQ(port, c.ushPort);
    } else {
      EXPECT_NE(error.find("expected redis://HOST:PORT"), std::string::npos) << error;
    }
  }
}

TEST(RedisStore, EveryKeyCarriesItsOwnExpiry) {
  ManualClock clock;
  AccountLimits l;
  l.nNonceMemoryS = 700;
  l.nSessionLifeS = 500;
  l.nSessionIdMemoryS = 3000;
  l.nFailurePeriodS = 800;
  l.nVerifyPeriodS = 90;
  RedisProcess& redis = SharedRedis();
  auto store = ConnectedRedisStore(redis, l, clock);
  Decider d(*store);
  ASSERT_EQ(d.Decide(Ask(7, 0xAB, 1000, {42})).state, S::Opened);
  ASSERT_EQ(d.Open(7, {43}), 43);
  ASSERT_EQ(d.Use(7, 42, false).state, S::Wrong);

  struct Case {
    std::string key;
    uint32_t nSeconds;
  };
  const std::string uin = "authsrv:{7}:";
  const Case cases[] = {
      {uin + "n:ab0000000000000000000000", l.nNonceMemoryS}, {uin + "ts", l.nNonceMemoryS},
      {uin + "open", l.nSessionLifeS},                       {uin + "ids", l.nSessionIdMemoryS},
      {uin + "fail", l.nFailurePeriodS},                     {uin + "verify", l.nVerifyPeriodS},
  };
  for (const Case& c : cases) {
    const long long ms = Pttl(redis, c.key);
    EXPECT_GT(ms, (c.nSeconds - 60) * 1000LL) << c.key;
    EXPECT_LE(ms, c.nSeconds * 1000LL) << c.key;
  }
  // The nonces of the three requests, and the five keys of the account: nothing else, and
  // nothing without an expiry.
  EXPECT_EQ(redis.Command({"DBSIZE"}), std::vector<std::string>{"8"});
}

// Several servers on one Redis: what one decides, the others see, and a session is used up
// once however many ask for it at the same time.
TEST(RedisStore, ServersOnOneRedisShareEveryRecord) {
  ManualClock clock;
  RedisProcess& redis = SharedRedis();
  AccountLimits many;  // room for the sessions opened below
  many.nVerifyLimit = 1000;
  many.nSessionsPerAccount = 1000;
  auto first = ConnectedRedisStore(redis, many, clock);
  RedisStore second("127.0.0.1", redis.Port(), AccountLimits(), clock, 2000);
  std::string error;
  ASSERT_TRUE(second.Connect(error)) << error;
  Decider one(*first), two(second);
  const Decision opened = one.Decide(Ask(7, 1, 1000, {9}));
  const Decision seen = two.Decide(Ask(7, 1, 1000, {10}));
  EXPECT_EQ(seen.state, S::Seen);
  EXPECT_EQ(seen.reply, opened.reply);

  enum { kSessions = 50, kThreads = 4 };
  for (uint16_t id = 1; id <= kSessions; ++id) ASSERT_EQ(one.Open(8, {id}), id);
  std::atomic<int> nRight{0}, nFailed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      RedisStore mine("127.0.0.1", redis.Port(), AccountLimits(), clock, 2000);
      std::string e;
      if (!mine.Connect(e)) {
        ++nFailed;
        return;
      }
      for (uint16_t id = 1; id <= kSessions; ++id) {
        Decision d;
        if (!mine.Decide(Answer(8, uint32_t(100000 * (t + 1) + id), 1000, id, true), d, e)) ++nFailed;
        else nRight += d.state == S::Right;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(nFailed.load(), 0);
  EXPECT_EQ(nRight.load(), int(kSessions)) << "each session used up exactly once";
}

TEST(RedisStore, ARedisThatGoesAwayIsFoundAgain) {
  ManualClock clock;
  RedisProcess redis;
  RedisStore store("127.0.0.1", redis.Port(), AccountLimits(), clock, 300);
  std::string error;
  ASSERT_TRUE(store.Connect(error)) << error;
  Decision d;
  auto decide = [&](uint32_t nNonce) { return store.Decide(Ask(7, nNonce, 1000, {1}, false), d, error); };
  ASSERT_TRUE(decide(1)) << error;

  redis.Stop();
  EXPECT_FALSE(decide(2));
  EXPECT_NE(error.find("Redis"), std::string::npos) << error;
  EXPECT_FALSE(decide(2)) << "still down";

  redis.Start();  // an empty Redis: the scripts are loaded again
  ASSERT_TRUE(decide(2)) << error;
  EXPECT_EQ(d.state, S::Refused);

  redis.Command({"SCRIPT", "FLUSH"});
  EXPECT_TRUE(decide(3)) << "a script cache emptied under it: " << error;

  // Restarted between two requests: the first after it finds the connection broken, and
  // still succeeds.
  redis.Stop();
  redis.Start();
  EXPECT_TRUE(decide(4)) << error;

  // A Redis that does not answer costs one time-out, then no attempt until a second has passed.
  redis.Pause();
  EXPECT_FALSE(decide(5));
  EXPECT_FALSE(decide(6));
  EXPECT_NE(error.find("did not answer a moment ago"), std::string::npos) << error;
  redis.Resume();
  EXPECT_FALSE(decide(6)) << "within the pause";
  clock.AdvanceSeconds(1);
  ASSERT_TRUE(decide(6)) << error;
  EXPECT_EQ(d.state, S::Refused);
  // The request that timed out did reach Redis: a resend of it gets the reply it was given.
  ASSERT_TRUE(decide(5)) << error;
  EXPECT_EQ(d.state, S::Seen);
}
