// The server on a Redis store, as its loop sees it: the requests of many connections wait on
// Redis at once while the loop goes on serving, and a Redis that stops answering delays only
// the requests waiting on it, each for the store time-out (on the hand-set clock).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Loopback.h"
#include "RedisProcess.h"

using namespace authsrv;
using namespace srvtest;

namespace {

const std::chrono::milliseconds kTimeout(500);

// The server's store on the Redis, timing out with the server's housekeeping.
LoopbackServer::MakeStore OnRedis(RedisProcess& redis) {
  return [&redis](asio::io_context& io, Delayer& housekeeping, Clock& clock) -> std::unique_ptr<Store> {
    return ConnectedRedisStore(redis, AccountLimits(), clock, io, housekeeping, uint32_t(kTimeout.count()));
  };
}

}  // namespace

TEST(StoreOnTheLoop, RequestsOfManyConnectionsWaitOnRedisAtOnce) {
  RedisProcess redis;
  LoopbackServer server({}, AccountLimits(), LoopbackServer::Connections(), OnRedis(redis));
  const Login l = SampleLogin10001();
  redis.Pause();
  enum { kClients = 20 };
  std::vector<std::unique_ptr<RawClient>> clients;
  std::vector<Bytes> asks;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawClient>(server.Port()));
    asks.push_back(Ask308(l));
    clients.back()->Send(asks.back());
  }
  // Each was read and handed to the store while Redis answers none of them.
  EXPECT_TRUE(server.WaitPhase(Connection::Phase::Busy, kClients));
  redis.Resume();
  for (int i = 0; i < kClients; ++i)
    EXPECT_EQ(MustRead(clients[i]->ReadPacket(), asks[i], l).ulResult, 1u) << i;
}

TEST(StoreOnTheLoop, APausedRedisDelaysOnlyTheRequestsWaitingOnIt) {
  RedisProcess redis;
  LoopbackServer server({}, AccountLimits(), LoopbackServer::Connections(), OnRedis(redis));
  ASSERT_TRUE(Verify(server.Port()));
  const Login l = SampleLogin10001();
  redis.Pause();
  enum { kWaiting = 3 };
  std::vector<std::unique_ptr<RawClient>> waiting;
  for (int i = 0; i < kWaiting; ++i) {
    waiting.push_back(std::make_unique<RawClient>(server.Port()));
    waiting.back()->Send(Ask308(l));
  }
  ASSERT_TRUE(server.WaitPhase(Connection::Phase::Busy, kWaiting));

  // Requests that need no store are answered (by closing) meanwhile.
  struct Case {
    const char* pszName;
    Bytes request;
    const char* pszLog;
  };
  Login unknown = l;
  unknown.dwUin = 99999;
  const Case cases[] = {
      {"malformed", Bytes{0x00, 0x05, 1, 2, 3}, "malformed request"},
      {"unknown UIN", Ask308(unknown), "unknown UIN 99999, closing"},
  };
  for (const Case& c : cases) {
    RawClient other(server.Port());
    other.Send(c.request);
    EXPECT_TRUE(other.ReadPacket().empty()) << c.pszName;
    EXPECT_TRUE(server.WaitLog(c.pszLog)) << c.pszName;
  }
  for (auto& c : waiting) EXPECT_FALSE(c->ClosedByServer()) << "still waiting on Redis";

  // The store time-out ends them, all three, and nothing else.
  server.Housekeeping().WaitHeldFor(kTimeout);
  server.Clock().AdvanceMs(uint64_t(kTimeout.count()));
  server.Housekeeping().RunNext(kTimeout);
  for (auto& c : waiting) EXPECT_TRUE(c->ReadPacket().empty()) << "closed without a reply";
  EXPECT_TRUE(server.WaitLogCount("store unavailable (Redis at 127.0.0.1:" + std::to_string(redis.Port()) +
                                      " did not answer within 500 ms), closing",
                                  kWaiting))
      << server.LogText();
  // For a second no request waits on it: each is closed at once.
  RawClient next(server.Port());
  next.Send(Ask308(l));
  EXPECT_TRUE(next.ReadPacket().empty());
  EXPECT_TRUE(server.WaitLog("did not answer a moment ago), closing"));

  redis.Resume();
  server.Clock().AdvanceSeconds(1);
  EXPECT_TRUE(Verify(server.Port())) << "served again";
}
