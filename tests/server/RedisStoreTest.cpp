// The Redis store beyond the contract every store keeps (StoreTest.cpp): the expiry each key
// carries, several servers on one Redis at once, and a Redis that goes away and comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ManualClock.h"
#include "RedisProcess.h"

using namespace authsrv;
using namespace srvtest;

namespace {

Nonce N(uint8_t b) {
  Nonce n{};
  n.fill(b);
  return n;
}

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
  std::string error;
  Admission a;
  SessionOpening o;
  SessionUse u;
  ASSERT_TRUE(store->Admit(7, N(0xAB), 1000, a, error)) << error;
  ASSERT_TRUE(store->OpenSession(7, {42}, o, error)) << error;
  ASSERT_TRUE(store->OpenSession(7, {43}, o, error)) << error;
  ASSERT_TRUE(store->UseSession(7, 42, false, u, error)) << error;
  ReplyRecord r;
  r.ushCommand = 309;
  ASSERT_TRUE(store->Remember(7, N(0xAB), r, error)) << error;

  struct Case {
    std::string key;
    uint32_t nSeconds;
  };
  const std::string uin = "authsrv:{7}:";
  const Case cases[] = {
      {uin + "n:abababababababababababab", l.nNonceMemoryS},
      {uin + "ts", l.nNonceMemoryS},          {uin + "open", l.nSessionLifeS},
      {uin + "ids", l.nSessionIdMemoryS},     {uin + "fail", l.nFailurePeriodS},
      {uin + "verify", l.nVerifyPeriodS},
  };
  for (const Case& c : cases) {
    const long long ms = Pttl(redis, c.key);
    EXPECT_GT(ms, (c.nSeconds - 60) * 1000LL) << c.key;
    EXPECT_LE(ms, c.nSeconds * 1000LL) << c.key;
  }
  EXPECT_EQ(redis.Command({"DBSIZE"}), std::vector<std::string>{"6"}) << "no key without an expiry";
}

// Several servers on one Redis: what one records, the others see, and a session is used up once
// however many ask for it at the same time.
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
  Admission a;
  ASSERT_TRUE(first->Admit(7, N(1), 1000, a, error));
  ASSERT_TRUE(second.Admit(7, N(1), 1000, a, error));
  EXPECT_EQ(a.state, Admission::State::Pending);

  enum { kSessions = 50, kThreads = 4 };
  std::vector<uint16_t> ids;
  for (uint16_t id = 1; id <= kSessions; ++id) {
    SessionOpening o;
    ASSERT_TRUE(first->OpenSession(8, {id}, o, error)) << error;
    ASSERT_EQ(o.ushId, id);
  }
  std::atomic<int> nCounted{0}, nFailed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      RedisStore mine("127.0.0.1", redis.Port(), AccountLimits(), clock, 2000);
      std::string e;
      if (!mine.Connect(e)) {
        ++nFailed;
        return;
      }
      for (uint16_t id = 1; id <= kSessions; ++id) {
        SessionUse u;
        if (!mine.UseSession(8, id, true, u, e)) ++nFailed;
        else nCounted += u.state == SessionUse::State::Counted;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(nFailed.load(), 0);
  EXPECT_EQ(nCounted.load(), int(kSessions)) << "each session used up exactly once";
}

TEST(RedisStore, ARedisThatGoesAwayIsFoundAgain) {
  ManualClock clock;
  RedisProcess redis;
  RedisStore store("127.0.0.1", redis.Port(), AccountLimits(), clock, 300);
  std::string error;
  ASSERT_TRUE(store.Connect(error)) << error;
  Admission a;
  ASSERT_TRUE(store.Admit(7, N(1), 1000, a, error)) << error;

  redis.Stop();
  EXPECT_FALSE(store.Admit(7, N(2), 1000, a, error));
  EXPECT_NE(error.find("Redis"), std::string::npos) << error;
  EXPECT_FALSE(store.Admit(7, N(2), 1000, a, error)) << "still down";

  redis.Start();  // an empty Redis: the scripts are loaded again
  ASSERT_TRUE(store.Admit(7, N(2), 1000, a, error)) << error;
  EXPECT_EQ(a.state, Admission::State::Fresh);

  redis.Command({"SCRIPT", "FLUSH"});
  SessionOpening o;
  EXPECT_TRUE(store.OpenSession(7, {5}, o, error)) << "a script cache emptied under it: " << error;

  // Restarted between two requests: the first after it finds the connection broken, and
  // still succeeds.
  redis.Stop();
  redis.Start();
  EXPECT_TRUE(store.Admit(7, N(4), 1000, a, error)) << error;

  // A Redis that does not answer costs one time-out, then no attempt until a second has passed.
  redis.Pause();
  EXPECT_FALSE(store.Admit(7, N(3), 1000, a, error));
  EXPECT_FALSE(store.Admit(7, N(3), 1000, a, error));
  EXPECT_NE(error.find("did not answer a moment ago"), std::string::npos) << error;
  redis.Resume();
  EXPECT_FALSE(store.Admit(7, N(3), 1000, a, error)) << "within the pause";
  clock.AdvanceSeconds(1);
  ASSERT_TRUE(store.Admit(7, N(5), 1000, a, error)) << error;
  EXPECT_EQ(a.state, Admission::State::Fresh);
  // The request that timed out did reach Redis: its resend is not answered a second time.
  ASSERT_TRUE(store.Admit(7, N(3), 1000, a, error)) << error;
  EXPECT_EQ(a.state, Admission::State::Pending);
}
