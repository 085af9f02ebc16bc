// Connections cannot starve the server: frame deadlines, the idle limit, caps per address and
// in all with the oldest idle connection making room, buffers that grow with what arrives, and
// accepts that back off when descriptors run out. The attacks are fixtures (Attackers.h); the
// server's clock is set by hand.
#include <dirent.h>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>

#include <arpa/inet.h>

#include "Attackers.h"

using namespace srvtest;
using authsrv::ConnectionLimits;

namespace {

ConnectionLimits With(uint32_t nPeerLimit, uint32_t nConnectionLimit) {
  ConnectionLimits c = LoopbackServer::Connections();
  c.nPeerLimit = nPeerLimit;
  c.nConnectionLimit = nConnectionLimit;
  return c;
}

size_t OpenDescriptors() {
  size_t n = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++n;
  if (dir) closedir(dir);
  return n - 3;  // ".", ".." and the folder's own descriptor
}

}  // namespace

TEST(Starvation, AFrameMustBeWholeWithinTheDeadlineOfItsFirstByte) {
  LoopbackServer server;
  const Login l = SampleLogin10001();
  {  // slow, but whole in time: served
    const Bytes ask = Ask308(l);
    SlowSender slow(server.Port(), ask);
    while (slow.Send(10)) {
      server.Clock().AdvanceMs(500);
      server.CheckDeadlines();
    }
    EXPECT_EQ(MustRead(slow.Client().ReadPacket(), ask, l).ulResult, 1u);
  }
  ASSERT_TRUE(server.WaitLog("closed by the client"));  // its buffer is gone: only the next one's counts
  // A byte a second keeps the frame coming, but not for longer than its deadline: a player's
  // connection, its first request answered, that begins the next one and does not end it.
  SlowSender slowloris(server.Port(), Ask308(l));
  const Bytes first = Ask308(l);
  slowloris.Client().Send(first);
  EXPECT_EQ(MustRead(slowloris.Client().ReadPacket(), first, l).ulResult, 1u);
  server.Clock().AdvanceSeconds(60);
  server.CheckDeadlines();
  slowloris.Send();
  ASSERT_TRUE(server.WaitBuffered(1));
  for (int i = 0; i < 10; ++i) {
    server.Clock().AdvanceSeconds(1);
    server.CheckDeadlines();
    ASSERT_TRUE(slowloris.Send());
  }
  server.Settle();
  EXPECT_FALSE(slowloris.Client().ClosedByServer()) << "10 s after its first byte exactly";
  server.Clock().AdvanceMs(1);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLog("no whole frame within 10 s of its first byte, closing"));
  EXPECT_TRUE(slowloris.Client().ClosedByServer());
}

TEST(Starvation, AConnectionMustDeliverAValidRequestWithinTheFrameDeadlineOfItsAccept) {
  LoopbackServer server;
  const Login l = SampleLogin10001();
  RawClient silent(server.Port()), oneByte(server.Port()), player(server.Port());
  SlowSender dribbler(server.Port(), Ask308(l));
  oneByte.Send(Bytes{0x00});
  const Bytes ask = Ask308(l);
  player.Send(ask);
  EXPECT_EQ(MustRead(player.ReadPacket(), ask, l).ulResult, 1u);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(dribbler.Send());
    server.Clock().AdvanceSeconds(1);
    server.CheckDeadlines();
  }
  server.Settle();
  for (RawClient* c : {&silent, &oneByte, &dribbler.Client(), &player})
    EXPECT_FALSE(c->ClosedByServer()) << "10 s after the accept exactly";
  server.Clock().AdvanceMs(1);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLogCount("no valid request within 10 s of its accept, closing", 3));
  for (RawClient* c : {&silent, &oneByte, &dribbler.Client()}) EXPECT_TRUE(c->ClosedByServer());
  EXPECT_FALSE(player.ClosedByServer()) << "between its questions and its answers";
}

TEST(Starvation, AConnectionWithoutTrafficIsClosedAfterTheIdleLimit) {
  LoopbackServer server;
  const Login l = SampleLogin10001();
  RawClient done(server.Port());  // verified, and kept open without a word
  const Bytes doneAsk = Ask308(l);
  done.Send(doneAsk);
  const Bytes doneAnswer = Answer310(l, MustRead(done.ReadPacket(), doneAsk, l));
  done.Send(doneAnswer);
  EXPECT_EQ(MustRead(done.ReadPacket(), doneAnswer, l).ulResult, 0u);
  RawClient player(server.Port());
  const Bytes ask = Ask308(l);
  player.Send(ask);
  const Reply info = MustRead(player.ReadPacket(), ask, l);
  server.Settle();
  // The player takes nearly all the time his session gives him to answer.
  server.Clock().AdvanceSeconds(599);
  server.CheckDeadlines();
  const Bytes answer = Answer310(l, info);
  player.Send(answer);
  EXPECT_EQ(MustRead(player.ReadPacket(), answer, l).ulResult, 0u);

  server.Clock().AdvanceSeconds(1);
  server.CheckDeadlines();
  server.Settle();
  EXPECT_FALSE(done.ClosedByServer()) << "600 s without a byte exactly";
  server.Clock().AdvanceMs(1);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLog("idle for more than 600 s, closing"));
  EXPECT_TRUE(done.ClosedByServer());
  EXPECT_FALSE(player.ClosedByServer()) << "its last frame was 1 s ago";
}

TEST(Starvation, HalfFramesFromOneAddressCannotCrowdOutOthers) {
  LoopbackServer server({}, authsrv::AccountLimits(), With(20, 1000));
  HalfFrames flood(server.Port(), 20, "127.0.0.2");
  ASSERT_TRUE(server.WaitBuffered(20 * 2));
  // Newcomers from that address push out its oldest connections, none of which has a request.
  HalfFrames more(server.Port(), 10, "127.0.0.2");
  ASSERT_TRUE(
      server.WaitLogCount("closed, the oldest without a valid request, to make room for a new connection (20 "
                          "connections from 127.0.0.2)",
                          10));
  EXPECT_EQ(flood.ClosedByServer(), 10u);
  EXPECT_EQ(more.ClosedByServer(), 0u);
  EXPECT_TRUE(Verify(server.Port())) << "a player from another address is served at once";

  server.Clock().AdvanceSeconds(11);
  server.CheckDeadlines();
  EXPECT_EQ(flood.ClosedByServer() + more.ClosedByServer(), 30u) << "each at the deadline of its accept";
  EXPECT_EQ(server.BufferedBytes(), 0u);
}

TEST(Starvation, AtTheCapConnectionsGiveWayButNeverAPlayerWithAnOpenSession) {
  LoopbackServer server({}, authsrv::AccountLimits(), With(512, 4));
  const Login l = SampleLogin10001();
  // A verification on a connection the test keeps open; up to its reply 309 without answers.
  const auto begin = [&](RawClient& c) {
    const Bytes ask = Ask308(l);
    c.Send(ask);
    return MustRead(c.ReadPacket(), ask, l);
  };
  const auto finish = [&](RawClient& c, const Reply& info) {
    const Bytes answer = Answer310(l, info);
    c.Send(answer);
    return MustRead(c.ReadPacket(), answer, l).ulResult;
  };
  RawClient player(server.Port());
  const Reply info = begin(player);
  RawClient done(server.Port());
  ASSERT_EQ(finish(done, begin(done)), 0u);
  RawClient reading(server.Port());
  reading.Send(Bytes{0x01, 0x00});
  ASSERT_TRUE(server.WaitBuffered(2));
  RawClient silent(server.Port());
  ASSERT_TRUE(server.WaitConnections(4));

  // Those without a valid request first, oldest first, whether inside a frame or not.
  RawClient first(server.Port());
  ASSERT_TRUE(
      server.WaitLog("#3 closed, the oldest without a valid request, to make room for a new connection "
                     "(4 connections in all)"));
  EXPECT_TRUE(reading.ClosedByServer());
  ASSERT_EQ(finish(first, begin(first)), 0u);
  RawClient second(server.Port());
  ASSERT_TRUE(server.WaitLog("#4 closed, the oldest without a valid request"));
  EXPECT_TRUE(silent.ClosedByServer());
  ASSERT_EQ(finish(second, begin(second)), 0u);

  // Then the one idle longest that holds no open session.
  RawClient third(server.Port());
  ASSERT_TRUE(
      server.WaitLog("#2 closed, the oldest idle, to make room for a new connection (4 connections in all)"));
  EXPECT_TRUE(done.ClosedByServer());
  const Reply thirdInfo = begin(third);
  first.Send(Bytes{0x01});  // inside a frame: not idle
  second.Send(Bytes{0x01});
  ASSERT_TRUE(server.WaitBuffered(2));

  // Only players with an open session and connections inside a request are left: a newcomer is
  // refused, and the player is verified.
  RawClient refused(server.Port());
  ASSERT_TRUE(server.WaitLog("refused: 4 connections in all, each with a session or a request under way"));
  EXPECT_TRUE(refused.ClosedByServer());
  EXPECT_EQ(finish(player, info), 0u);
  EXPECT_EQ(finish(third, thirdInfo), 0u);
}

// A player between reply 309 and request 310 while keyless connections press on a small server:
// from seven other addresses and from his own (an internet café).
TEST(Starvation, APlayerBetweenQuestionsAndAnswersOutlastsKeylessPressure) {
  LoopbackServer server({}, authsrv::AccountLimits(), With(12, 60));
  const Login l = SampleLogin10001();
  RawClient player(server.Port());
  const Bytes ask = Ask308(l);
  player.Send(ask);
  const Reply info = MustRead(player.ReadPacket(), ask, l);
  std::vector<std::unique_ptr<HalfFrames>> press;
  for (int wave = 0; wave < 2; ++wave) {
    for (int k = 2; k <= 8; ++k) {
      const std::string from = "127.0.0." + std::to_string(k);
      press.push_back(std::make_unique<HalfFrames>(server.Port(), 6, from.c_str(), Bytes{}));
      press.push_back(std::make_unique<HalfFrames>(server.Port(), 6, from.c_str(), Bytes{0x00}));
    }
    press.push_back(std::make_unique<HalfFrames>(server.Port(), 12, "127.0.0.1", Bytes{}));
  }
  ASSERT_TRUE(server.WaitLogCount("to make room for a new connection", 1));
  server.Settle();
  EXPECT_FALSE(player.ClosedByServer());
  const Bytes answer = Answer310(l, info);
  player.Send(answer);
  EXPECT_EQ(MustRead(player.ReadPacket(), answer, l).ulResult, 0u) << "verified";
  EXPECT_TRUE(Verify(server.Port())) << "a new player from the café gets in too";
}

TEST(Starvation, ConnectionsThatNeverReadDoNotKeepPlayersOut) {
  LoopbackServer server({}, authsrv::AccountLimits(), With(12, 60));
  const Login l = SampleLogin10001();
  const Bytes captured = Ask308(l);
  {
    RawClient owner(server.Port());
    owner.Send(captured);
    EXPECT_EQ(MustRead(owner.ReadPacket(), captured, l).ulResult, 1u);
  }
  std::vector<std::unique_ptr<NonReaders>> crowd;
  for (int k = 2; k <= 6; ++k) {
    const std::string from = "127.0.0." + std::to_string(k);
    crowd.push_back(
        std::make_unique<NonReaders>(server.Port(), 12, from.c_str(), std::vector<Bytes>(50, captured)));
  }
  server.Clock().AdvanceSeconds(11);
  server.CheckDeadlines();
  EXPECT_TRUE(Verify(server.Port())) << "within the frame deadline and a second";
}

// A client that sends its requests and never reads: once the socket holds no more of its
// replies, it has the frame deadline to take them.
TEST(Starvation, AReplyTheClientDoesNotTakeHasTheFrameDeadline) {
  authsrv::AccountLimits many;
  many.nVerifyLimit = 1000000;
  many.nSessionsPerAccount = 1000000;
  LoopbackServer server({}, many);
  const Login l = SampleLogin10001();
  std::vector<Bytes> requests;
  for (int i = 0; i < 8000; ++i) requests.push_back(Ask308(l));
  NonReaders client(server.Port(), 1, "127.0.0.2", requests);
  ASSERT_TRUE(server.WaitPhase(authsrv::Connection::Phase::Sending, 1));
  server.Clock().AdvanceSeconds(10);
  server.CheckDeadlines();
  server.Settle();
  // Reading would take the replies: the log tells.
  EXPECT_EQ(server.LogText().find("reply not taken"), std::string::npos) << "10 s exactly";
  server.Clock().AdvanceMs(1);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLog("reply not taken by the client within 10 s, closing"));
  EXPECT_EQ(client.ClosedByServer(), 1u);
}

TEST(Starvation, AFramesBufferGrowsAsItsBytesArrive) {
  LoopbackServer server;
  // Each announces the largest frame (65535 bytes) and sends ten bytes of it.
  HalfFrames flood(server.Port(), 200, "127.0.0.2", Bytes{0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(server.WaitBuffered(200 * 10));
  EXPECT_LE(server.BufferedBytes(), 200u * 32) << "not the 13 MB the announced lengths would take";
}

TEST(Starvation, AcceptFailuresBackOffAndRecover) {
  using Ms = HandDelayer::Ms;
  LoopbackServer server;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Clients connected while no descriptor is left for the server to take them with.
  const int kClients = 3;
  rlimit tight = saved;
  tight.rlim_cur = OpenDescriptors() + kClients;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Every client descriptor first: the server's first accept must already find none left.
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    if (fd >= 0) clients.push_back(fd);
  }
  for (int fd : clients) EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  const bool bFailed = server.WaitLog("accept failed: Too many open files; trying again with growing pauses");
  // Each retry fails again and waits twice as long.
  for (Ms pause : {Ms(10), Ms(20), Ms(40)}) {
    if (!bFailed || !server.Housekeeping().WaitHeldFor(pause)) break;
    if (pause == Ms(40)) setrlimit(RLIMIT_NOFILE, &saved);
    server.Housekeeping().RunNext(pause);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(bFailed);
  ASSERT_TRUE(server.WaitLog("accept works again after 3 failures"));
  ASSERT_TRUE(server.WaitConnections(kClients));
  const std::string log = server.LogText();
  EXPECT_EQ(log.find("accept failed"), log.rfind("accept failed")) << "one line for the run of failures";
  for (int fd : clients) close(fd);
}

// Traffic that needs no key (connections that send nothing valid, copies of a captured
// request) writes a bounded number of lines however much of it comes; a player's requests are
// all written.
TEST(Starvation, KeylessTrafficCannotGrowTheLog) {
  LoopbackServer server;
  const Login l = SampleLogin10001();
  Login wrongKey = l;
  wrongKey.LoginKey[0] ^= 1;
  const Bytes captured = Ask308(l);
  RawClient owner(server.Port());
  owner.Send(captured);
  EXPECT_EQ(MustRead(owner.ReadPacket(), captured, l).ulResult, 1u);
  server.Settle();
  const std::string before = server.LogText();
  const size_t nBefore = size_t(std::count(before.begin(), before.end(), '\n'));
  const Bytes kinds[] = {captured, Ask308(wrongKey), Bytes{0x00, 0x05, 1, 2, 3}, Bytes{0x00, 0x01}};
  for (int i = 0; i < 400; ++i) {
    RawClient c(server.Port());
    c.Send(kinds[i % 4]);
    c.StopSending();
    c.ReadToEnd();
  }
  server.Settle();
  const std::string flood = server.LogText();
  const size_t nFlood = size_t(std::count(flood.begin(), flood.end(), '\n')) - nBefore;
  EXPECT_LT(nFlood, 150u) << "for 400 connections: " << flood.substr(before.size());
  server.Clock().AdvanceSeconds(1);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLog(" more like it"));

  EXPECT_TRUE(Verify(server.Port()));
  server.Settle();
  const std::string after = server.LogText().substr(flood.size());
  for (const char* line : {"request 308 UIN 10001", "reply 309 UIN 10001: 5 items", "request 310 UIN 10001",
                           "reply 311 UIN 10001: verified"})
    EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
}
