// The Redis store beyond the contract every store keeps (StoreTest.cpp): the expiry each key
// carries, several servers on one Redis at once, and a Redis that goes away and comes back.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "Loopback.h"
#include "ManualClock.h"
#include "RedisProcess.h"
#include "StoreRequests.h"
#include "server/codec/TextUtil.h"

using namespace authsrv;
using namespace srvtest;

namespace {

using S = Decision::State;

// The I/O context a store works on, with real timers (which the hand-set clock never lets
// expire).
struct Loop {
  asio::io_context io;
  TimerDelayer delayer{io};
};

// The "name:value" lines of one section of INFO.
std::map<std::string, std::string> Info(RedisProcess& redis, const char* pszSection) {
  std::map<std::string, std::string> fields;
  std::istringstream in(redis.Command({"INFO", pszSection})[0]);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return fields;
}

long long Pttl(RedisProcess& redis, const std::string& key) {
  const std::vector<std::string> r = redis.Command({"PTTL", key});
  return r.empty() ? -3 : std::stoll(r[0]);
}

}  // namespace

TEST(RedisUrl, HostPortAndLogin) {
  struct Case {
    const char* pszUrl;
    const char* pszHost;  // null: refused
    uint16_t ushPort;
    const char* pszUser;
    const char* pszPassword;
    const char* pszShown;  // what the log may say of it
  };
  const Case cases[] = {
      {"redis://127.0.0.1:6379", "127.0.0.1", 6379, "", "", "redis://127.0.0.1:6379"},
      {"redis://cache.example.net:7000", "cache.example.net", 7000, "", "", "redis://cache.example.net:7000"},
      {"redis://[::1]:6380", "::1", 6380, "", "", "redis://[::1]:6380"},
      {"redis://authsrv@10.0.0.5:6379", "10.0.0.5", 6379, "authsrv", "", "redis://authsrv@10.0.0.5:6379"},
      {"redis://authsrv:s3cret@10.0.0.5:6379", "10.0.0.5", 6379, "authsrv", "s3cret",
       "redis://authsrv@10.0.0.5:6379"},
      {"redis://:s3cret@[::1]:6379", "::1", 6379, "", "s3cret", "redis://[::1]:6379"},
      {"redis://a%40b:p%3Aw%25@h:1", "h", 1, "a@b", "p:w%", "redis://a@b@h:1"},
      {"redis://u:p@ss@h:2", "h", 2, "u", "p@ss", "redis://u@h:2"},
      {"redis://127.0.0.1", nullptr, 0, "", "", ""},
      {"redis://:6379", nullptr, 0, "", "", ""},
      {"redis://h:0", nullptr, 0, "", "", ""},
      {"redis://h:65536", nullptr, 0, "", "", ""},
      {"redis://u:@h:1", nullptr, 0, "", "", ""},
      {"redis://u:%4@h:1", nullptr, 0, "", "", ""},
      {"http://h:6379", nullptr, 0, "", "", ""},
      {"memory", nullptr, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    RedisTarget t;
    std::string error;
    EXPECT_EQ(ParseRedisUrl(c.pszUrl, t, error), c.pszHost != nullptr) << c.pszUrl;
    if (!c.pszHost) {
      EXPECT_NE(error.find("expected redis://[USER[:PASSWORD]@]HOST:PORT"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(t.lstNodes.size(), 1u) << c.pszUrl;
    EXPECT_EQ(t.lstNodes[0].strHost, c.pszHost) << c.pszUrl;
    EXPECT_EQ(t.lstNodes[0].ushPort, c.ushPort) << c.pszUrl;
    EXPECT_EQ(t.strUser, c.pszUser) << c.pszUrl;
    EXPECT_EQ(t.strPassword, c.pszPassword) << c.pszUrl;
    EXPECT_EQ(t.bPasswordInUrl, *c.pszPassword != 0) << c.pszUrl;
    EXPECT_EQ(t.Describe(), c.pszShown) << c.pszUrl;

    std::string shown = c.pszUrl;
    HideUrlPassword(&shown[0]);
    EXPECT_EQ(shown.find(c.pszPassword) == std::string::npos, *c.pszPassword != 0) << shown;
    EXPECT_EQ(shown.size(), strlen(c.pszUrl)) << "overwritten in place";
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
  Loop loop;
  auto store = ConnectedRedisStore(redis, l, clock, loop.io, loop.delayer);
  Decider d(*store, &loop.io);
  ASSERT_EQ(d.Decide(Ask(7, 0xAB, 1000, {42})).state, S::Opened);
  ASSERT_EQ(d.Open(7, {43}), 43);
  ASSERT_EQ(d.Use(7, 42, false).state, S::Wrong);

  struct Case {
    const char* pszWhat;
    long long nUntilMs;  // when it lapses, Redis's time
    uint32_t nSeconds;
  };
  const std::string uin = "authsrv:{7}:";
  const std::vector<std::string> time = redis.Command({"TIME"});
  ASSERT_EQ(time.size(), 2u);
  const long long nNowMs = std::stoll(time[0]) * 1000 + std::stoll(time[1]) / 1000;
  // The state's parts: the newest timestamp, the two counts with their periods, the open
  // session (43; 42 was used up) and the IDs given.
  long long nNewest, nNewestUntil, nVerifies, nVerifyUntil, nFailures, nFailuresUntil, nIdsUntil, nOpenUntil,
      nId42Until;
  const std::string state = redis.Command({"GET", uin + "s"})[0];
  ASSERT_EQ(sscanf(state.c_str(), "%lld %lld %lld %lld %lld %lld %lld|,43:%lld|,42:%lld,43:", &nNewest,
                   &nNewestUntil, &nVerifies, &nVerifyUntil, &nFailures, &nFailuresUntil, &nIdsUntil,
                   &nOpenUntil, &nId42Until),
            9)
      << state;
  EXPECT_EQ(nNewest, 1000);
  EXPECT_EQ(nVerifies, 2);
  EXPECT_EQ(nFailures, 1);
  const Case cases[] = {
      {"n:ab0000000000000000000000", nNowMs + Pttl(redis, uin + "n:ab0000000000000000000000"),
       l.nNonceMemoryS},
      {"d:42", nNowMs + Pttl(redis, uin + "d:42"),
       l.nNonceMemoryS},  // the longer of nonce memory and session life
      {"s", nNowMs + Pttl(redis, uin + "s"), l.nSessionIdMemoryS},  // with its longest part
      {"newest timestamp", nNewestUntil, l.nNonceMemoryS},
      {"requests 308", nVerifyUntil, l.nVerifyPeriodS},
      {"wrong answers", nFailuresUntil, l.nFailurePeriodS},
      {"open session", nOpenUntil, l.nSessionLifeS},
      {"ID given", nId42Until, l.nSessionIdMemoryS},
      {"IDs given", nIdsUntil, l.nSessionIdMemoryS},
  };
  for (const Case& c : cases) {
    EXPECT_GT(c.nUntilMs - nNowMs, (c.nSeconds - 60) * 1000LL) << c.pszWhat;
    EXPECT_LE(c.nUntilMs - nNowMs, c.nSeconds * 1000LL) << c.pszWhat;
  }
  // The kept replies of the two requests 308 that opened sessions, the account's state and the
  // decision of its used-up session: nothing else, and nothing without an expiry.
  EXPECT_EQ(redis.Command({"DBSIZE"}), std::vector<std::string>{"4"});
}

// Several servers on one Redis: what one decides, the others see, and a session is used up
// once however many ask for it at the same time.
TEST(RedisStore, ServersOnOneRedisShareEveryRecord) {
  ManualClock clock;
  RedisProcess& redis = SharedRedis();
  AccountLimits many;  // room for the sessions opened below
  many.nVerifyLimit = 1000;
  many.nSessionsPerAccount = 1000;
  Loop loop;
  auto first = ConnectedRedisStore(redis, many, clock, loop.io, loop.delayer);
  RedisStore second(loop.io, loop.delayer, redis.Target(), redis.Key(), AccountLimits(), clock, 2000);
  std::string error;
  ASSERT_TRUE(second.Connect(error)) << error;
  Decider one(*first, &loop.io), two(second, &loop.io);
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
      Loop own;
      RedisStore mine(own.io, own.delayer, redis.Target(), redis.Key(), AccountLimits(), clock, 2000);
      std::string e;
      if (!mine.Connect(e)) {
        ++nFailed;
        return;
      }
      Decider d(mine, &own.io);
      for (uint16_t id = 1; id <= kSessions; ++id) {
        Decision decision;
        if (!d.TryDecide(Answer(8, uint32_t(100000 * (t + 1) + id), 1000, id, true), decision, e)) ++nFailed;
        else nRight += decision.state == S::Right;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(nFailed.load(), 0);
  EXPECT_EQ(nRight.load(), int(kSessions)) << "each session used up exactly once";
}

// What Redis itself runs for one verification (a 308 that opens a session and its 310): the
// commands inside the two scripts, each script's call not counted.
TEST(RedisStore, AVerificationRunsEightCommandsInsideRedis) {
  ManualClock clock;
  RedisProcess& redis = SharedRedis();
  Loop loop;
  auto store = ConnectedRedisStore(redis, AccountLimits(), clock, loop.io, loop.delayer);
  Decider d(*store, &loop.io);
  redis.Command({"CONFIG", "RESETSTAT"});
  ASSERT_EQ(d.Open(7, {40}), 40);
  ASSERT_EQ(d.Use(7, 40, true).state, S::Right);
  long long nCommands = 0;
  std::string seen;
  for (const auto& [name, value] : Info(redis, "commandstats")) {
    // The scripts' calls and the test's own commands (its login, CONFIG and this INFO).
    if (name == "cmdstat_evalsha" || name == "cmdstat_auth" || name.rfind("cmdstat_config", 0) == 0 ||
        name == "cmdstat_info")
      continue;
    const long long nCalls = std::stoll(value.substr(value.find("calls=") + 6));
    nCommands += nCalls;
    seen += name + " " + std::to_string(nCalls) + "; ";
  }
  EXPECT_EQ(nCommands, 8) << seen;
}

// The calls of one turn of the loop reach Redis in one write, which Redis reads at once; calls
// of turns one after another in a write each.
TEST(RedisStore, TheCallsOfOneTurnLeaveInOneWrite) {
  ManualClock clock;
  RedisProcess redis;  // its counts are this test's alone
  AccountLimits l;
  l.nVerifyLimit = 100;
  Loop loop;
  auto store = ConnectedRedisStore(redis, l, clock, loop.io, loop.delayer);
  Decider d(*store, &loop.io);
  const auto reads = [&] { return std::stoll(Info(redis, "stats")["total_reads_processed"]); };
  // Each look at the count costs reads of its own: its connection's login, its INFO and the
  // close of the one before.
  reads();
  const long long nFirst = reads();
  const long long nOwn = reads() - nFirst;
  enum { kCalls = 10 };
  struct Case {
    const char* pszName;
    bool bOneTurn;
    long long nWrites;
  };
  const Case cases[] = {{"one turn", true, 1}, {"a turn each", false, kCalls}};
  uint32_t nNonce = 0;
  for (const Case& c : cases) {
    const long long nBefore = reads();
    std::vector<std::shared_ptr<Told>> told;
    for (int i = 0; i < kCalls; ++i) {
      ++nNonce;
      told.push_back(d.Start(Ask(7, nNonce, 1000, {uint16_t(nNonce)})));
      if (!c.bOneTurn) d.Wait(*told.back());
    }
    for (const auto& t : told) {
      ASSERT_TRUE(d.Wait(*t));
      EXPECT_EQ(t->result.decision.state, S::Opened) << c.pszName << ": " << t->result.error;
    }
    EXPECT_EQ(reads() - nBefore - nOwn, c.nWrites) << c.pszName;
  }
}

TEST(RedisStore, ARedisThatGoesAwayIsFoundAgain) {
  ManualClock clock;
  RedisProcess redis;
  asio::io_context io;
  HandDelayer delayer(io);  // the store's time-outs, run by hand on the hand-set clock
  RedisStore store(io, delayer, redis.Target(), redis.Key(), AccountLimits(), clock, 300);
  std::string error;
  ASSERT_TRUE(store.Connect(error)) << error;
  Decider decider(store, &io);
  Decision d;
  auto ask = [&](uint32_t nNonce, bool bOpen) { return Ask(7, nNonce, 1000, {uint16_t(nNonce)}, bOpen); };
  auto decide = [&](uint32_t nNonce, bool bOpen = false) {
    return decider.TryDecide(ask(nNonce, bOpen), d, error);
  };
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

  // A Redis that does not answer costs the requests waiting on it one time-out, then no
  // attempt until a second has passed.
  redis.Pause();
  const std::shared_ptr<Told> waiting = decider.Start(ask(5, true));
  delayer.WaitHeld(1);
  clock.AdvanceMs(299);
  delayer.RunNext();
  io.poll();
  EXPECT_FALSE(waiting->bTold) << "within the time-out";
  delayer.WaitHeld(1);
  clock.AdvanceMs(1);
  delayer.RunNext();
  ASSERT_TRUE(decider.Wait(*waiting));
  EXPECT_FALSE(waiting->result.bDecided);
  EXPECT_NE(waiting->result.error.find("did not answer within 300 ms"), std::string::npos)
      << waiting->result.error;
  EXPECT_FALSE(decide(6));
  EXPECT_NE(error.find("did not answer a moment ago"), std::string::npos) << error;
  redis.Resume();
  EXPECT_FALSE(decide(6)) << "within the pause";
  clock.AdvanceSeconds(1);
  ASSERT_TRUE(decide(6)) << error;
  EXPECT_EQ(d.state, S::Refused);
  // The request that timed out did reach Redis: a resend of it gets the reply it was given.
  ASSERT_TRUE(decide(5, true)) << error;
  EXPECT_EQ(d.state, S::Seen);
  EXPECT_EQ(d.reply.ushSourceId, 5);
}

TEST(RedisStore, LogsInAndRefusesARedisThatMayEvict) {
  ManualClock clock;
  RedisProcess& redis = SharedRedis();
  struct Case {
    const char* pszName;
    std::string strUser, strPassword;
    const char* pszError;
  };
  const RedisTarget good = redis.Target();
  const Case cases[] = {
      {"wrong password", good.strUser, "not-the-password",
       "the login of user authsrv was refused (Redis: WRONGPASS"},
      {"unknown user", "nobody", good.strPassword, "the login of user nobody was refused (Redis: WRONGPASS"},
      {"no login", "", "", "NOAUTH"},
  };
  for (const Case& c : cases) {
    RedisTarget t = good;
    t.strUser = c.strUser;
    t.strPassword = c.strPassword;
    Loop loop;
    RedisStore store(loop.io, loop.delayer, t, redis.Key(), AccountLimits(), clock, 2000);
    std::string error;
    EXPECT_FALSE(store.Connect(error)) << c.pszName;
    EXPECT_NE(error.find(c.pszError), std::string::npos) << c.pszName << ": " << error;
    EXPECT_EQ(error.find(good.strPassword), std::string::npos) << "the password shown: " << error;
  }

  // The default user's password (requirepass), given with no user (redis://:PASSWORD@...).
  {
    RedisProcess plain;
    plain.Command({"ACL", "SETUSER", "default", "on", ">the-default-password", "~*", "+@all"});
    RedisTarget t = plain.Target();
    t.strUser.clear();
    t.strPassword = "the-default-password";
    Loop loop;
    RedisStore store(loop.io, loop.delayer, t, plain.Key(), AccountLimits(), clock, 2000);
    std::string error;
    EXPECT_TRUE(store.Connect(error)) << error;
    t.strPassword = "another";
    RedisStore wrong(loop.io, loop.delayer, t, plain.Key(), AccountLimits(), clock, 2000);
    EXPECT_FALSE(wrong.Connect(error));
    EXPECT_NE(error.find("the login with the password was refused"), std::string::npos) << error;
  }

  for (const char* policy : {"allkeys-lru", "volatile-ttl"}) {
    RedisProcess evicting({"--maxmemory-policy", policy});
    Loop loop;
    RedisStore store(loop.io, loop.delayer, evicting.Target(), evicting.Key(), AccountLimits(), clock, 2000);
    std::string error;
    EXPECT_FALSE(store.Connect(error)) << policy;
    EXPECT_NE(error.find(std::string("maxmemory-policy is ") + policy), std::string::npos) << error;
  }
}

// Whoever can write to Redis but holds no store key: every record he writes, changes or moves
// is never answered from, and the request is closed.
TEST(RedisStore, ARecordWrittenWithoutTheKeyIsNeverAnsweredFrom) {
  ManualClock clock;
  RedisProcess& redis = SharedRedis();
  AccountLimits l;
  Loop loop;
  auto store = ConnectedRedisStore(redis, l, clock, loop.io, loop.delayer);
  Decider d(*store, &loop.io);
  const std::string uin = "authsrv:{7}:";
  const auto nonceHex = [](uint32_t n) { return HexDigits(NonceNo(n).data(), kNonceBytes); };
  const auto nonceKey = [&](uint32_t n) { return uin + "n:" + nonceHex(n); };
  ASSERT_EQ(d.Decide(Ask(7, 1, 1000, {11})).state, S::Opened);
  ASSERT_EQ(d.Decide(Answer(7, 2, 1000, 11, true)).state, S::Right);
  // A 308's kept reply is "N REPLY"; a used-up session's "N WHEN NONCE DIGEST REPLY".
  const std::string opened = redis.Command({"GET", nonceKey(1)})[0];
  const std::string decided = redis.Command({"GET", uin + "d:11"})[0];
  char when[32], digest[80];
  int nReply = 0;
  ASSERT_EQ(sscanf(decided.c_str(), "1 %31s %*s %79s %n", when, digest, &nReply), 2) << decided;
  const std::string verified = decided.substr(size_t(nReply));
  const auto decision = [&](uint32_t nNonce, const std::string& reply) {
    return "1 " + std::string(when) + " " + nonceHex(nNonce) + " " + digest + " " + reply;
  };
  ASSERT_EQ(d.Decide(Ask(8, 3, 1000, {12})).state, S::Opened);
  const std::string otherUin = redis.Command({"GET", "authsrv:{8}:n:" + nonceHex(3)})[0];
  std::string changed = verified;
  changed[4] = changed[4] == '1' ? '2' : '1';  // "311 V ...": another verdict

  struct Case {
    const char* pszName;
    std::string strKey;
    std::string strPlanted;
    std::function<Decision()> request;
  };
  const Case cases[] = {
      {"a verdict made up for a refused 310", uin + "d:11",
       decision(10, "311 1 0 11 1 1600000000 " + std::string(64, 'a')),
       [&] { return d.Decide(Answer(7, 10, 1000, 11, false)); }},
      {"a verified 310's record moved to another 310", uin + "d:11", decision(11, verified),
       [&] { return d.Decide(Answer(7, 11, 1000, 11, false)); }},
      {"a 310's record changed", uin + "d:11", decision(2, changed),
       [&] { return d.Decide(Answer(7, 2, 1000, 11, true)); }},
      {"a 308's record moved to another 308", nonceKey(12), opened,
       [&] { return d.Decide(Ask(7, 12, 1000, {13})); }},
      {"another UIN's record", nonceKey(13), otherUin, [&] { return d.Decide(Ask(7, 13, 1000, {14})); }},
      {"a verified record planted for a 308", nonceKey(14), "1 " + verified,
       [&] { return d.Decide(Ask(7, 14, 1000, {15})); }},
  };
  for (const Case& c : cases) {
    redis.Command({"SET", c.strKey, c.strPlanted, "PX", "600000"});
    EXPECT_EQ(c.request().state, S::Forged) << c.pszName;
  }
  redis.Command({"SET", uin + "d:11", decided, "PX", "600000"});

  // A used-up session's decision moved to another session: its answers do not match there.
  ASSERT_EQ(d.Open(7, {20}), 20);
  redis.Command({"SET", uin + "d:20", redis.Command({"GET", uin + "d:11"})[0], "PX", "600000"});
  EXPECT_EQ(d.Use(7, 20, false).state, S::Wrong) << "session 20 was open: its own answer decides";
  redis.Command({"SET", uin + "d:21", redis.Command({"GET", uin + "d:11"})[0], "PX", "600000"});
  EXPECT_EQ(d.Use(7, 21, true).state, S::NotOpen) << "a decision moved to a session never opened";
}
