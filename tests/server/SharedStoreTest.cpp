// Three authserverd programs on one Redis, spoken to as a client does: a verification begun on
// one instance ends on another, a resent request gets the same reply from any of them with no
// second effect, a replay is refused by all of them, the failure budget holds on every one, and
// a Redis that stops and comes back is survived.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "ChildProcess.h"
#include "Loopback.h"
#include "RedisProcess.h"

using namespace srvtest;

namespace {

class SharedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedRedis().Command({"FLUSHALL"});
    StartServers(SharedRedis());
  }
  void StartServers(RedisProcess& redis) {
    for (int k = 0; k < 3; ++k) m_lstServers.push_back(std::make_unique<ServerChild>(redis.ServerArgs()));
  }
  ServerChild& Server(int k) { return *m_lstServers[size_t(k)]; }
  // The reply of one instance to one request, on a connection of its own.
  Reply Exchange(int k, const Bytes& request) {
    RawClient c(Server(k).Port());
    c.Send(request);
    return MustRead(c.ReadPacket(), request, m_login);
  }
  // Every instance answers the request with the same reply (the one instance 0 gave).
  Reply SameFromEvery(const Bytes& request) {
    Reply first = Exchange(0, request);
    for (int k = 1; k < 3; ++k) EXPECT_EQ(Exchange(k, request).Plain, first.Plain) << "instance " << k;
    return first;
  }

  const Login m_login = SampleLogin10001();
  std::vector<std::unique_ptr<ServerChild>> m_lstServers;
};

std::vector<Bytes> WrongAnswers() {
  std::vector<Bytes> a = RightAnswers10001();
  a.pop_back();
  return a;
}

}  // namespace

// What the client does when the instance that sent reply 309 stops answering: the same request
// 310 again to the next server of its list.
TEST_F(SharedStore, AVerificationBegunOnOneInstanceEndsOnAnother) {
  RawClient first(Server(0).Port());
  const Bytes ask = Ask308(m_login);
  first.Send(ask);
  const Reply info = MustRead(first.ReadPacket(), ask, m_login);
  Server(0).Signal(SIGSTOP);
  const Bytes answer = Answer310(m_login, info);
  first.Send(answer);  // it waits, unread, at the stopped instance

  const Reply verdict = Exchange(1, answer);
  EXPECT_EQ(verdict.ulResult, 0u);
  EXPECT_EQ(Exchange(2, answer).Plain, verdict.Plain);

  // Woken up, the first instance finds the request answered: the same reply, no second use.
  Server(0).Signal(SIGCONT);
  EXPECT_EQ(MustRead(first.ReadPacket(), answer, m_login).Plain, verdict.Plain);
  EXPECT_TRUE(Server(0).WaitOutput("reply 311 UIN 10001 again for a resent request"));
}

TEST_F(SharedStore, AResentRequestGetsTheSameReplyFromEveryInstance) {
  const Reply info = SameFromEvery(Ask308(m_login));
  EXPECT_EQ(info.ulResult, 1u);
  const Reply verdict = SameFromEvery(Answer310(m_login, info));
  EXPECT_EQ(verdict.ulResult, 0u);
  // Encoded again by the client (a new nonce), for any instance: the session's decision again.
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Exchange(k, Answer310(m_login, info)).Plain, verdict.Plain) << "instance " << k;
  EXPECT_TRUE(Server(1).WaitOutput("again: its session was decided for the same answers"));
  // Not a second use of the session anywhere: other answers for it are refused.
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(
        Exchange(k, Packet(m_login, Body310(10001, info.ushSourceId, info.ushDestinationId, WrongAnswers())))
            .ulResult,
        2u)
        << "instance " << k;
  EXPECT_TRUE(Server(2).WaitOutput("no verification under way for this session"));
}

TEST_F(SharedStore, ReplaysLaterAreRefusedByEveryInstance) {
  const Bytes ask = Ask308(m_login);
  const Reply info = Exchange(0, ask);
  const Bytes answer = Answer310(m_login, info);
  EXPECT_EQ(Exchange(1, answer).ulResult, 0u);

  // Later: the nonces and the session's decision have lapsed (the test drops them, as their
  // expiry would).
  RedisProcess& redis = SharedRedis();
  for (const char* pattern : {"authsrv:{10001}:n:*", "authsrv:{10001}:d:*"})
    for (const std::string& key : redis.Command({"KEYS", pattern})) redis.Command({"DEL", key});
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Exchange(k, answer).ulResult, 2u) << "the session is used up, instance " << k;

  // Once the player has made a later request, the captured 308 is refused by its timestamp.
  for (const std::string& key : redis.Command({"KEYS", "authsrv:{10001}:n:*"})) redis.Command({"DEL", key});
  EXPECT_EQ(Exchange(2, Packet(m_login, WithTimestamp(Body308(10001), 0x5F000000 + 400))).ulResult, 1u);
  EXPECT_EQ(SameFromEvery(ask).ulResult, 5u);
}

TEST_F(SharedStore, TheFailureBudgetHoldsOnEveryInstance) {
  for (int i = 0; i < 5; ++i) {
    const int k = i % 3;
    const Reply info = Exchange(k, Ask308(m_login));
    EXPECT_EQ(
        Exchange(k, Packet(m_login, Body310(10001, info.ushSourceId, info.ushDestinationId, WrongAnswers())))
            .ulResult,
        2u);
  }
  for (int k = 0; k < 3; ++k) {
    const Reply info = Exchange(k, Ask308(m_login));
    EXPECT_EQ(Exchange(k, Answer310(m_login, info)).ulResult, 3u) << "locked on instance " << k;
  }
}

TEST_F(SharedStore, ARedisThatStopsIsSurvivedAndServiceResumes) {
  m_lstServers.clear();
  RedisProcess redis;
  StartServers(redis);
  EXPECT_TRUE(Verify(Server(0).Port()));

  redis.Stop();
  for (int k = 0; k < 3; ++k) {
    RawClient c(Server(k).Port());
    c.Send(Ask308(m_login));
    EXPECT_TRUE(c.ReadPacket().empty()) << "closed without a reply, instance " << k;
    EXPECT_TRUE(Server(k).WaitOutput("store unavailable (Redis"));
    EXPECT_EQ(kill(Server(k).Pid(), 0), 0) << "still running";
  }

  redis.Start();
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Verify(Server(k).Port())) << "instance " << k;
}
